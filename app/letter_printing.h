// Printing the letter on the default printer, its print preview, and the letter as a PDF
// file; for a recipient list also every recipient's letter into one PDF file. The pane
// prints what it shows, so a letter is first shown without insertion marks.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/letter_session.h"

class BrowserPane;
class PdfPages;
class QPrinter;
class QWidget;
namespace quillory {
struct Recipient;
}

class LetterPrinting : public QObject {
    Q_OBJECT
public:
    // `values` gives the boxes' values, `shownRecipient` the texts of the recipient
    // whose letter the pane shows (none outside list mode).
    LetterPrinting(QWidget* window, BrowserPane& pane, LetterSession& session,
                   std::function<LetterValues()> values, std::function<RecipientTexts()> shownRecipient);

    // Shows the letter without insertion marks and waits until the pane has it; false
    // without a template or when the pane did not load it.
    bool ShowPrintableLetter();
    // Writes the letter shown in the pane as a PDF with real text.
    bool SaveLetterAsPdf(const QString& file);
    void Print();
    void Preview();
    // Asks for a file and writes every recipient's letter into it, in list order, each
    // starting on a new page; a progress window lets the person cancel.
    // The file proposed lies beside the list and is named after the template and the list
    // ("ENBirthday - friends.pdf"), which also make the PDF's title.
    void PrintAllToPdf(std::vector<quillory::Recipient> recipients, const QString& listPath);
    // Prints each recipient's letter to a PDF file of its own in `folder`, named by
    // `fileOf`, with a progress window titled `title` that lets the person cancel. False
    // when the person cancelled; throws with a sentence when a letter or a file could not
    // be made. The pane shows the letter of the recipient shown again afterwards.
    bool WriteEachLetterAsPdf(const std::vector<quillory::Recipient>& recipients, const QString& folder,
                              const std::function<QString(const quillory::Recipient&)>& fileOf,
                              const QString& title);
    // While the letters are printed one after another, the pane is not to show another.
    bool PrintingAll() const { return printingAll_; }

signals:
    // What printing did, in a sentence for the status bar, such as "30 letters written to
    // friends.pdf".
    void told(const QString& sentence);

private:
    void PaintLetter(QPrinter* printer);
    bool ShowInPane(const std::string& letter);
    // The letter shown in the pane as a PDF; nothing when the pane gave none.
    std::optional<QByteArray> PaneAsPdf();
    // Prints the letters one after another and hands each PDF to `take`, under a
    // progress window; false when the person cancelled. Throws with a sentence.
    bool EachLetter(const std::vector<quillory::Recipient>& recipients, const QString& title,
                    const std::function<void(const quillory::Recipient&, const QByteArray&)>& take);
    void TellWritten(const QString& file, int letters);

    QWidget* window_;
    BrowserPane& pane_;
    LetterSession& session_;
    std::function<LetterValues()> values_;
    std::function<RecipientTexts()> shownRecipient_;
    bool printingAll_ = false;
};
