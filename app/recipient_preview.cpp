/*
 * A bar above the letter preview that steps through the recipients of the chosen list, finds one
 * by name or address, and offers printing all letters and matching list columns to entry boxes.
 * Update reads the list only when its path, time or size changed, keeps the same recipient shown
 * where it can, and watches the file so that saves made elsewhere are noticed. Changes of what is
 * shown are reported by shownChanged, and ShownEntries then gives that recipient's texts. With no
 * list chosen the bar hides itself.
 */
#include "app/recipient_preview.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <algorithm>
#include <cstdlib>

#include "app/email_page.h"
#include "app/field_choices_store.h"
#include "app/field_matching_dialog.h"
#include "app/list_recipients.h"
#include "engine/column_synonyms.h"
#include "engine/errors.h"
#include "ui/file_chooser.h"
#include "ui/message_boxes.h"

namespace {

// An action of the bar: its shortcut works while the bar is shown, wherever the focus is
// in the window.
QAction* BarAction(QWidget* bar, const QString& text, const QString& accessibleName, const QString& hint,
                   const QKeySequence& shortcut) {
    // The action belongs to the bar, so its window-wide shortcut works only while the bar is
    // visible; the tool button mirrors the action, enabled state included.
    auto* action = new QAction(text, bar);
    action->setShortcut(shortcut);
    action->setShortcutContext(Qt::WindowShortcut);
    action->setToolTip(hint + " (" + shortcut.toString(QKeySequence::NativeText) + ")");
    bar->addAction(action);
    auto* button = new QToolButton(bar);
    button->setDefaultAction(action);
    button->setAccessibleName(accessibleName);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bar->layout()->addWidget(button);
    return action;
}

}  // namespace

RecipientPreview::RecipientPreview(const LetterSession& session, std::function<QString()> listPath,
                                   std::function<std::vector<quillory::EntryCaption>()> captions,
                                   QWidget* parent)
    : QWidget(parent), session_(session), listPath_(std::move(listPath)), captions_(std::move(captions)) {
    setObjectName("RecipientPreview");
    setAccessibleName("Recipient shown in the preview");
    // The layout is made before any BarAction call, which adds its buttons to it.
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    FirstA = BarAction(this, "First", "First recipient", "Show the letter of the first recipient",
                       QKeySequence(Qt::ALT | Qt::Key_Home));
    PreviousA = BarAction(this, "Previous", "Previous recipient", "Show the letter of the previous recipient",
                          QKeySequence(Qt::ALT | Qt::Key_PageUp));
    NextA = BarAction(this, "Next", "Next recipient", "Show the letter of the next recipient",
                      QKeySequence(Qt::ALT | Qt::Key_PageDown));
    LastA = BarAction(this, "Last", "Last recipient", "Show the letter of the last recipient",
                      QKeySequence(Qt::ALT | Qt::Key_End));
    Position = new QLabel(this);
    Position->setObjectName("RecipientPosition");
    Position->setAccessibleName("Recipient shown");
    Position->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Position->setWordWrap(true);
    layout->addWidget(Position, 1);
    FindEd = new QLineEdit(this);
    FindEd->setObjectName("FindRecipientEd");
    FindEd->setAccessibleName("Find recipient");
    FindEd->setPlaceholderText("Find a name or address");
    FindEd->setClearButtonEnabled(true);
    FindEd->setToolTip("Shows the first recipient whose name or address has what you type; Enter shows the next "
                       "(Ctrl+F)");
    FindEd->setAccessibleDescription(FindEd->toolTip());
    FindEd->setMaximumWidth(FindEd->fontMetrics().averageCharWidth() * 24);
    layout->addWidget(FindEd);
    FindA = new QAction("Find recipient", this);
    FindA->setShortcut(QKeySequence::Find);
    FindA->setShortcutContext(Qt::WindowShortcut);
    addAction(FindA);
    connect(FindA, &QAction::triggered, this, [this] {
        FindEd->setFocus(Qt::ShortcutFocusReason);
        FindEd->selectAll();
    });
    // Typing searches from the first recipient; Enter goes on after the one shown.
    connect(FindEd, &QLineEdit::textEdited, this, [this] { FindFrom(0); });
    connect(FindEd, &QLineEdit::returnPressed, this, [this] { FindFrom(shown_ + 1); });
    PrintAllA = BarAction(this, "Print all letters to PDF...", "Print all letters to PDF",
                          "Write every recipient's letter into one PDF file",
                          QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P));
    connect(FirstA, &QAction::triggered, this, [this] { Show(0); });
    // Steps past the first or last recipient are dropped by Show's range check.
    connect(PreviousA, &QAction::triggered, this, [this] { Show(shown_ - 1); });
    connect(NextA, &QAction::triggered, this, [this] { Show(shown_ + 1); });
    connect(LastA, &QAction::triggered, this, [this] { Show(static_cast<int>(recipients_.size()) - 1); });
    connect(PrintAllA, &QAction::triggered, this, &RecipientPreview::printAllRequested);
    // A save by an editor, in place or by replacing the file.
    watcher_ = new QFileSystemWatcher(this);
    connect(watcher_, &QFileSystemWatcher::fileChanged, this, &RecipientPreview::ListMayHaveChanged);
    // Hidden until Update finds a list.
    hide();
}

RecipientPreview* RecipientPreview::ForEmailPage(const LetterSession& session, EmailPage& email,
                                                 const std::array<EntryPage*, 3>& pages) {
    auto* bar = new RecipientPreview(
        session,
        [&email] { return email.UseRecipientList->isChecked() ? email.RecipListEd->FileName() : QString(); },
        [pages] {
            return EntryCaptionsOf({pages.begin(), pages.end()});
        });
    connect(email.RadioGroup1, &QButtonGroup::idToggled, bar, &RecipientPreview::ListMayHaveChanged);
    connect(email.RecipListEd->Edit(), &QLineEdit::textChanged, bar, &RecipientPreview::ListMayHaveChanged);
    // The page shows the file chosen in its dialog without a signal of the box; it says so
    // once the dialog has closed.
    connect(&email, &EmailPage::listChosen, bar, &RecipientPreview::ListMayHaveChanged);
    connect(email.MatchFieldsBtn, &QPushButton::clicked, bar, [bar] { bar->MatchFields(false); });
    // Queued, so the automatic offer runs after the list has been reread by the direct connection
    // above and the emitter has returned.
    connect(&email, &EmailPage::listChosen, bar, [bar] { bar->MatchFields(true); }, Qt::QueuedConnection);
    return bar;
}

void RecipientPreview::ListMayHaveChanged() {
    if (Update()) emit shownChanged();
}

bool RecipientPreview::Update(bool force) {
    // The chooser shows a pattern such as "*.txt" until a list is chosen.
    QString path = listPath_();
    // Any path with a star is treated as no list.
    if (path.contains('*')) path.clear();
    if (path.isEmpty()) {
        // A change is reported only if a list had been read before.
        const bool wasShown = !readPath_.isEmpty();
        readPath_.clear();
        readSize_ = -1;
        recipients_.clear();
        problem_.clear();
        if (!watcher_->files().isEmpty()) watcher_->removePaths(watcher_->files());
        hide();
        return wasShown;
    }
    // One look at the file's time and size for each refresh; it is read only when they,
    // or the path, changed.
    const QFileInfo info(path);
    const QDateTime time = info.exists() ? info.lastModified() : QDateTime();
    // A missing file gets a null time and size -1; once it appears, its time and size differ and
    // it is read again.
    const qint64 size = info.exists() ? info.size() : -1;
    // force rereads even an unchanged file, as after new field choices.
    if (!force && path == readPath_ && time == readTime_ && size == readSize_) return false;
    Read(path);
    readTime_ = time;
    readSize_ = size;
    ShowState();
    show();
    return true;
}

void RecipientPreview::Read(const QString& path) {
    const int count = static_cast<int>(recipients_.size());
    // The address shown is taken before the list is cleared; the same recipient is looked up by it
    // afterwards.
    const std::string shownAddress = shown_ < count ? recipients_[static_cast<size_t>(shown_)].address : "";
    recipients_.clear();
    problem_.clear();
    const std::vector<quillory::EntryCaption> captions = captions_();
    nameTags_.clear();
    int given = 0, family = 0;
    for (const quillory::EntryCaption& box : captions) {
        // A box judged to be the sender's is never taken as the recipient's name.
        if (quillory::IsSendersBox(box.caption, {})) continue;
        const std::vector<quillory::FieldKind> kinds = quillory::KindsOfBoxName(box.caption);
        // Only a box whose name means exactly one kind counts; a full-name box wins outright, else
        // the first first-name and the first last-name boxes are used, in that order.
        if (kinds == std::vector{quillory::FieldKind::FullName}) {
            nameTags_ = {box.tag};
            break;
        }
        if (kinds == std::vector{quillory::FieldKind::FirstName} && !given) given = box.tag;
        if (kinds == std::vector{quillory::FieldKind::LastName} && !family) family = box.tag;
    }
    if (nameTags_.empty())
        for (int tag : {given, family})
            if (tag) nameTags_.push_back(tag);
    try {
        recipients_ = ReadListRecipients(path, session_, captions).recipients;
        // A readable list with no recipients is also a problem, shown in place of the position.
        if (recipients_.empty()) problem_ = "The recipient list " + path + " has no recipients.";
    } catch (const quillory::FileReadError&) {
        problem_ = "The recipient list " + path + " cannot be read.";
    } catch (const std::exception& error) {
        problem_ = "The recipient list cannot be used. " + QString::fromUtf8(error.what());
    }
    // The same recipient stays shown when the list still has them (the nearest of the same
    // address), else the same place in the list.
    const int last = std::max(0, static_cast<int>(recipients_.size()) - 1);
    // Without the old address, the old index is kept, clamped into the new list; an empty list
    // gives 0.
    int next = std::clamp(shown_, 0, last);
    if (!shownAddress.empty()) {
        int distance = -1;
        // The nearest match wins, ties going to the earlier one: with shown_ 3 and the address at
        // 1 and 6, distances 2 and 3 pick 1.
        for (int i = 0; i <= last && !recipients_.empty(); ++i)
            if (recipients_[static_cast<size_t>(i)].address == shownAddress &&
                (distance < 0 || std::abs(i - shown_) < distance)) {
                distance = std::abs(i - shown_);
                next = i;
            }
    }
    shown_ = next;
    if (readPath_ != path) {
        // A new path drops the old file from the watcher before the new one is added.
        if (!watcher_->files().isEmpty()) watcher_->removePaths(watcher_->files());
        readPath_ = path;
    }
    // A file replaced by a save is a new file to watch.
    if (QFileInfo::exists(path) && !watcher_->files().contains(path)) watcher_->addPath(path);
}

RecipientTexts RecipientPreview::ShownEntries() const {
    // With no recipients the texts are empty.
    if (recipients_.empty()) return {};
    return RecipientTextsOf(recipients_[static_cast<size_t>(shown_)]);
}

FieldMatchingDialog* RecipientPreview::MatchingDialog() const {
    return matching_;
}

void RecipientPreview::MatchFields(bool automatic) {
    QString path = listPath_();
    if (path.contains('*')) path.clear();
    auto tell = [this, automatic](const QString& text) {
        // An automatic call stays silent; only a click on Match fields gets these messages.
        if (!automatic) MessageBoxes::ShowMessage(window(), text);
    };
    if (path.isEmpty()) {
        tell("Choose \"Use recipient list\" and a list with columns first: Match fields chooses which column "
             "of the list fills which entry box.");
        return;
    }
    // A dialog already open is brought forward instead of opening a second.
    if (matching_) {
        matching_->raise();
        matching_->activateWindow();
        return;
    }
    const std::vector<quillory::EntryCaption> captions = captions_();
    quillory::RecipientListContents contents;
    try {
        contents = ReadListRecipients(path, session_, captions);
    } catch (const quillory::FileReadError&) {
        tell("The recipient list " + path + " cannot be read.");
        return;
    } catch (const std::exception& error) {
        tell("The recipient list cannot be used. " + QString::fromUtf8(error.what()));
        return;
    }
    if (!contents.table) {
        tell("The recipient list " + path +
             " has one address a line and no columns, so there are no fields to match.");
        return;
    }
    const QString offer = path + '\n' + session_.CurrentTemplate();
    // The automatic offer comes once per list and template, and not when the person already chose
    // columns or the columns need no decision.
    if (automatic && (contents.columns.chosenByPerson || offered_.contains(offer) ||
                      !quillory::ColumnsNeedDecision(contents.columns)))
        return;
    offered_.insert(offer);
    const SubstitutionModel& substitutions = session_.Substitutions();
    // The dialog gets both the stored columns and a fresh automatic match of the table to the
    // captions.
    const quillory::ColumnMatch automaticMatch = quillory::MatchColumns(
        *contents.table, captions, substitutions.List(), substitutions.FileCharset());
    matching_ = new FieldMatchingDialog(QFileInfo(path).fileName(), *contents.table, captions, contents.columns,
                                        automaticMatch, window());
    matching_->setAttribute(Qt::WA_DeleteOnClose);
    connect(matching_, &QDialog::accepted, this, [this, path, dialog = matching_] {
        const QString problem = StoreFieldChoices(session_, path, dialog->Choices());
        if (!problem.isEmpty()) MessageBoxes::ShowError(window(), problem);
        // Forced, because the list file's time and size may not have changed while the choices
        // did.
        if (Update(true)) emit shownChanged();
    });
    // open shows the dialog without waiting for it, so the result arrives through accepted.
    matching_->open();
}

void RecipientPreview::Show(int index) {
    const int count = static_cast<int>(recipients_.size());
    // An empty list, an index out of range or the one already shown changes nothing and emits
    // nothing.
    if (count == 0 || index < 0 || index >= count || index == shown_) return;
    shown_ = index;
    ShowState();
    emit shownChanged();
}

void RecipientPreview::ShowState() {
    const int count = static_cast<int>(recipients_.size());
    QString text = problem_;
    if (problem_.isEmpty()) {
        // Positions are shown counting from 1, e.g. "3 of 10: Ann Lee <address>".
        text = QString("%1 of %2: %3").arg(shown_ + 1).arg(count).arg(WhoIs(recipients_[static_cast<size_t>(shown_)]));
    }
    Position->setText(text);
    Position->setAccessibleDescription(text);
    // After a read with no recipients shown_ is 0, so all four steps, Find and Print all are
    // disabled.
    FirstA->setEnabled(shown_ > 0);
    PreviousA->setEnabled(shown_ > 0);
    NextA->setEnabled(shown_ + 1 < count);
    LastA->setEnabled(shown_ + 1 < count);
    PrintAllA->setEnabled(count > 0);
    FindEd->setEnabled(count > 0);
}

QString RecipientPreview::NameOf(const quillory::Recipient& recipient) const {
    QStringList parts;
    // Name parts are simplified and empty ones skipped, so "Ann" and "  Lee " give "Ann Lee".
    for (int tag : nameTags_)
        if (auto value = recipient.values.find(tag); value != recipient.values.end())
            if (QString part = QString::fromStdString(value->second).simplified(); !part.isEmpty()) parts << part;
    return parts.join(' ');
}

QString RecipientPreview::WhoIs(const quillory::Recipient& recipient) const {
    const QString name = NameOf(recipient);
    const QString address = QString::fromStdString(recipient.address);
    // A missing name or address each has its own form, so the text is never empty.
    if (name.isEmpty()) return address.isEmpty() ? QString("(no address)") : address;
    return name + (address.isEmpty() ? QString(" (no address)") : " <" + address + ">");
}

void RecipientPreview::FindFrom(int from) {
    const QString wanted = FindEd->text().simplified();
    const int count = static_cast<int>(recipients_.size());
    if (wanted.isEmpty() || count == 0) return;
    for (int step = 0; step < count; ++step) {
        // The search wraps past the end: with 5 recipients and from 5, it looks at 0, 1, 2, 3, 4;
        // a negative start counts as 0.
        const int index = (std::max(from, 0) + step) % count;
        const quillory::Recipient& recipient = recipients_[static_cast<size_t>(index)];
        if (NameOf(recipient).contains(wanted, Qt::CaseInsensitive) ||
            QString::fromStdString(recipient.address).contains(wanted, Qt::CaseInsensitive)) {
            // A hit restores the field's usual description after a failed search changed it.
            FindEd->setAccessibleDescription(FindEd->toolTip());
            Show(index);
            return;
        }
    }
    FindEd->setAccessibleDescription("No recipient's name or address has \"" + wanted + "\".");
    // A miss keeps the recipient shown, and says so to screen readers and with a beep.
    QApplication::beep();
}
