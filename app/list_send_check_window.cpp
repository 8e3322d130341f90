/*
 * Shows what a list check found. SummaryText gives a bulleted sentence for each finding and the
 * count of letters. FullListModel flattens each finding and its places into one row each. The
 * dialog shows both and offers Save, Send anyway, Cancel and, depending on the result, Leave out
 * and Send for each row. Every text passes through Shown, so control characters and very long
 * findings stay readable. FullListText reuses the model's lines for an answer given in advance and
 * for the saved file.
 */
#include "app/list_send_check_window.h"

#include <QAbstractListModel>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListView>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

#include "engine/file_io.h"
#include "ui/file_dialogs.h"
#include "ui/message_boxes.h"
#include "ui/text_codec.h"

namespace {

// A summary longer than this is cut: a label must stay quick to lay out and to read aloud.
constexpr qsizetype kLongestShownSentence = 2000;

// Control characters as their visible pictures, so that a screen reader gets the whole
// text (a NUL would end it); a very long text cut.
QString Shown(const std::string& text) {
    // At most 8000 bytes are decoded, and each UTF-16 unit from them counts against the 2000-unit
    // limit below.
    QString shown = QString::fromUtf8(text.data(), static_cast<qsizetype>(std::min<size_t>(text.size(), 4 * kLongestShownSentence)));
    for (QChar& c : shown) {
        // Control characters 0 to 31 map to their Control Pictures (a newline becomes U+240A), so
        // each finding stays on one line.
        if (c.unicode() < 0x20) c = QChar(0x2400 + c.unicode());
        else if (c.unicode() == 0x7F) c = QChar(0x2421);
    }
    // A byte cut made above also earns the ellipsis, even when the decoded text is shorter than
    // the limit.
    if (shown.size() > kLongestShownSentence || text.size() > 4 * kLongestShownSentence)
        shown = shown.left(kLongestShownSentence) + QChar(0x2026);
    return shown;
}

QString LettersSentence(size_t letters) {
    if (letters == 0) return "No letter will go out.";
    // English grouping keeps the sentence's number in one style: 1234 letters reads "1,234 letters
    // will go out."
    return letters == 1 ? QString("1 letter will go out.")
                        : QLocale(QLocale::English).toString(static_cast<qulonglong>(letters)) +
                              " letters will go out.";
}

// The full list: each finding's sentence, then every place it is about, indented.
class FullListModel : public QAbstractListModel {
public:
    explicit FullListModel(const quillory::mail::SendCheckResult& check, QObject* parent)
        : QAbstractListModel(parent), check_(check) {
        for (size_t finding = 0; finding < check.findings.size(); ++finding) {
            // Item -1 marks a finding's own sentence. Findings with two places and with none give
            // the rows (0,-1), (0,0), (0,1), (1,-1).
            lines_.push_back({finding, -1});
            for (size_t item = 0; item < check.findings[finding].items.size(); ++item)
                lines_.push_back({finding, static_cast<qsizetype>(item)});
        }
    }
    int rowCount(const QModelIndex& parent) const override {
        // The list is flat, so no row has children.
        return parent.isValid() ? 0 : static_cast<int>(lines_.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        // Screen readers get the same text as the display.
        if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)) return {};
        return Line(static_cast<size_t>(index.row()));
    }
    QString Line(size_t row) const {
        const auto [finding, item] = lines_[row];
        const auto& found = check_.findings[finding];
        return item < 0 ? Shown(found.summary) : "    " + Shown(found.items[static_cast<size_t>(item)]);
    }
    size_t Lines() const { return lines_.size(); }

private:
    // The model refers to the result, which must outlive it; in the dialog this is the check_
    // member.
    const quillory::mail::SendCheckResult& check_;
    std::vector<std::pair<size_t, qsizetype>> lines_;
};

}  // namespace

QString ListSendCheckWindow::SummaryText(const quillory::mail::SendCheckResult& check) {
    QString text = "Before the letter goes to the list, look at what would go wrong:\n";
    for (const auto& finding : check.findings) text += "\n\u2022 " + Shown(finding.summary);
    return text + "\n\n" + LettersSentence(check.letters);
}

QString ListSendCheckWindow::FullListText(const quillory::mail::SendCheckResult& check) {
    // A parentless model built only to reuse Line, so the saved text matches the rows shown.
    FullListModel model(check, nullptr);
    QString text;
    for (size_t row = 0; row < model.Lines(); ++row) text += model.Line(row) + "\n";
    return text;
}

ListSendCheckWindow::ListSendCheckWindow(QWidget* parent, quillory::mail::SendCheckResult check)
    : QDialog(parent), check_(std::move(check)) {
    setWindowTitle(kCaption);
    setAccessibleName(kCaption);
    setModal(true);

    Summary = new QLabel(SummaryText(check_), this);
    Summary->setObjectName("Summary");
    // Plain text keeps a finding that looks like markup from being rendered.
    Summary->setTextFormat(Qt::PlainText);
    Summary->setWordWrap(true);
    Summary->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);

    auto* fullLabel = new QLabel("&Every place the findings are about:", this);
    FullList = new QListView(this);
    FullList->setObjectName("FullList");
    FullList->setUniformItemSizes(true);
    FullList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FullList->setModel(new FullListModel(check_, FullList));
    FullList->setAccessibleName("Every place the findings are about");
    fullLabel->setBuddy(FullList);

    auto* buttons = new QDialogButtonBox(this);
    SaveButton = buttons->addButton("Sa&ve the list...", QDialogButtonBox::ActionRole);
    SendButton = buttons->addButton("Send &anyway", QDialogButtonBox::AcceptRole);
    CancelButton = buttons->addButton(QDialogButtonBox::Cancel);
    LeaveOutButton = nullptr;
    // Three named table rows give the button "&Leave out these 3 rows"; with none, the button is
    // not made and the pointer stays null.
    if (const size_t named = check_.RecipientsToLeaveOut().size(); named > 0) {
        const QString noun = check_.table ? (named == 1 ? "row" : "rows") : (named == 1 ? "line" : "lines");
        LeaveOutButton = buttons->addButton(
            named == 1 ? "&Leave out this " + noun
                       : QString("&Leave out these %1 %2").arg(QLocale(QLocale::English).toString(qulonglong(named)), noun),
            QDialogButtonBox::ActionRole);
        LeaveOutButton->setToolTip("Send to everyone else; the list file stays as it is");
        // Action-role buttons do not close the dialog, so each one ends it with its own result
        // code for AskToSendToList to map.
        connect(LeaveOutButton, &QPushButton::clicked, this, [this] { done(kLeaveOutResult); });
    }
    RepeatsTooButton = nullptr;
    if (check_.repeats > 0) {
        RepeatsTooButton = buttons->addButton(
            QString("Send a letter for &each of their %1").arg(check_.table ? "rows" : "lines"),
            QDialogButtonBox::ActionRole);
        RepeatsTooButton->setToolTip("An address listed more than once gets a letter for each time, each "
                                     "made from its own row, as for a family sharing an address");
        connect(RepeatsTooButton, &QPushButton::clicked, this, [this] { done(kRepeatsTooResult); });
    }
    // The null pointers of buttons that were not made are skipped.
    for (QPushButton* button : {SaveButton, SendButton, CancelButton, LeaveOutButton, RepeatsTooButton}) {
        if (!button) continue;
        // With auto-default off, a focused button does not become the default, so Enter keeps
        // going to Cancel.
        button->setAutoDefault(false);
        // Mnemonic markers are stripped for screen readers: "Send &anyway" is announced as "Send
        // anyway".
        button->setAccessibleName(button->text().remove('&'));
    }
    CancelButton->setDefault(true);
    // Only the accept-role button emits accepted, giving QDialog::Accepted, which maps to Send.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(SaveButton, &QPushButton::clicked, this, &ListSendCheckWindow::SaveFullList);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Summary);
    layout->addWidget(fullLabel);
    layout->addWidget(FullList, 1);
    layout->addWidget(buttons);
    resize(720, 520);
    CancelButton->setFocus();
}

void ListSendCheckWindow::SaveFullList() {
    const QString path = FileDialogs::ChooseFileToSave(this, "Save the findings", {}, "Text files (*.txt)", "txt");
    // A cancelled file dialog gives an empty path and nothing is written.
    if (path.isEmpty()) return;
    // The file holds the summary, a blank line, then every row of the full list, as UTF-8.
    const QByteArray text = (SummaryText(check_) + "\n\n" + FullListText(check_)).toUtf8();
    if (!quillory::WriteFileAtomically(LocalPath(path), std::string_view(text.constData(), static_cast<size_t>(text.size()))))
        MessageBoxes::ShowError(this, QString("The findings could not be saved as %1.").arg(path));
}
