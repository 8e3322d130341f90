// The bar above the letter pane while a recipient list is chosen for sending: it steps
// through the list's recipients (First, Previous, Next, Last), finds one by a part of the
// name or address typed into its find box, and says who is shown (name and address), so
// the pane shows exactly the letter that recipient will receive. The list is read once
// for each change of mode, path or file, never for a refresh; a list that cannot be read
// is said in the bar, and the pane then shows the boxes' own texts. It also opens "Match
// fields" for the list, which keeps the person's choice of columns for the list; the
// preview, the check before sending, printing and sending all read the list with it.
#pragma once

#include <QDateTime>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <array>
#include <functional>
#include <vector>

#include "app/letter_session.h"
#include "engine/recipient_fields.h"

class EmailPage;
class EntryPage;
class FieldMatchingDialog;
class QAction;
class QFileSystemWatcher;
class QLabel;
class QLineEdit;
class QToolButton;

class RecipientPreview : public QWidget {
    Q_OBJECT
public:
    // `listPath` gives the list file while list mode is chosen and an empty text otherwise;
    // `captions` gives the entry boxes with their current captions.
    RecipientPreview(const LetterSession& session, std::function<QString()> listPath,
                     std::function<std::vector<quillory::EntryCaption>()> captions,
                     QWidget* parent = nullptr);

    // The bar for the list chosen on the Email page, matched to the captions of the entry
    // pages; it follows the page's choice of mode and list file, and its Match fields
    // button and choice of a list open Match fields.
    static RecipientPreview* ForEmailPage(const LetterSession& session, EmailPage& email,
                                          const std::array<EntryPage*, 3>& pages);

    // Reads the list again when the mode, the path or the file changed since it was last
    // read, or always with `force` (the boxes' captions changed). True when it read.
    bool Update(bool force = false);
    // The texts of the recipient shown; none outside list mode or without a list.
    RecipientTexts ShownEntries() const;
    // The recipients of the list read, in list order; none outside list mode.
    const std::vector<quillory::Recipient>& Recipients() const { return recipients_; }
    int ShownIndex() const { return shown_; }

    QAction *FirstA, *PreviousA, *NextA, *LastA, *PrintAllA;
    QLabel* Position;
    // "Find recipient" (Ctrl+F): typing shows the first recipient whose name or address
    // has the text; Enter shows the next one.
    QLineEdit* FindEd;
    QAction* FindA;

signals:
    // Another recipient is shown, or the list was read again: the letter is to be rebuilt.
    void shownChanged();
    // "Print all letters to PDF..." was chosen.
    void printAllRequested();

public slots:
    // Reads the list if it changed and announces it (the chooser, the mode or the file).
    void ListMayHaveChanged();
    // Opens Match fields for the list chosen. `automatic` (a list was just chosen) opens it
    // only the first time for a list and template whose columns need the person's look
    // (ColumnsNeedDecision) and says nothing otherwise; the person's own request says why
    // there is nothing to match. OK keeps the choice and the letter is rebuilt.
    void MatchFields(bool automatic);

public:
    // The Match fields dialog while it is open.
    FieldMatchingDialog* MatchingDialog() const;

private:
    void Show(int index);
    void ShowState();
    void Read(const QString& path);
    // The recipient's name, as the list fills the template's box for the recipient's name.
    QString NameOf(const quillory::Recipient& recipient) const;
    // "Anna Miller <anna@example.org>", or whichever of the two there is.
    QString WhoIs(const quillory::Recipient& recipient) const;
    // Shows the first recipient from `from` on (and then from the start) whose name or
    // address has the find box's text.
    void FindFrom(int from);

    const LetterSession& session_;
    std::function<QString()> listPath_;
    std::function<std::vector<quillory::EntryCaption>()> captions_;
    QFileSystemWatcher* watcher_;
    // What was read: the path and the file's time and size then.
    QString readPath_;
    QDateTime readTime_;
    qint64 readSize_ = -1;
    std::vector<quillory::Recipient> recipients_;
    QString problem_;
    std::vector<int> nameTags_;  // the boxes of the recipient's name: whole, or given and family
    int shown_ = 0;
    QPointer<FieldMatchingDialog> matching_;
    QSet<QString> offered_;  // list and template for which Match fields opened by itself
};
