/*
 * Builds the "Match fields" dialog, with one row per shown entry box: a caption label, a combo box
 * of column choices and a sample label. Each combo item carries, as its data, the list of column
 * titles it stands for; "(not filled)" carries an empty list. Choices and ShowSample therefore
 * read the choice from currentData rather than from the displayed text. The constructor keeps only
 * the header and first row in table_, and ShowSample recomputes the first recipient's value from
 * them whenever a combo's index changes. combos_ and samples_ are filled together under the box's
 * tag.
 */
#include "app/field_matching_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The first item of every combo; its empty data list makes Choices record no columns for the box
// and ShowSample show "the box's own text".
constexpr const char* kNotFilled = "(not filled)";

QString Text(const std::string& utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// The combo box's name for columns: "Given Name + Family Name".
QString NameOf(const quillory::RecipientTable& table, const std::vector<size_t>& columns) {
    QStringList titles;
    for (size_t column : columns) titles << Text(table.header[column]);
    return titles.join(" + ");
}

// Same titles as NameOf, but kept as a list for the combo item's data: columns {0,1} of ["Given
// Name","Family Name"] give both titles separately. Every index must be below header.size().
QStringList TitlesOf(const quillory::RecipientTable& table, const std::vector<size_t>& columns) {
    QStringList titles;
    for (size_t column : columns) titles << Text(table.header[column]);
    return titles;
}

}  // namespace

FieldMatchingDialog::FieldMatchingDialog(const QString& listName, const quillory::RecipientTable& table,
                                         const std::vector<quillory::EntryCaption>& captions,
                                         const quillory::ColumnMatch& shown,
                                         const quillory::ColumnMatch& automatic, QWidget* parent)
    : QDialog(parent) {
    // ShowSample only reads row 0, so only the first row is copied; an empty list leaves rows
    // empty.
    table_.layout = table.layout;
    table_.header = table.header;
    table_.addressColumn = table.addressColumn;
    if (!table.rows.empty()) table_.rows.push_back(table.rows.front());
    setObjectName("FieldMatchingDialog");
    setWindowTitle("Match fields");
    auto* intro = new QLabel(
        "Choose the column of " + listName +
            " that fills each entry box. Quillory keeps your choice for this list.",
        this);
    intro->setWordWrap(true);
    // Empty both when the list has no rows and when the first address is blank; either way the "no
    // recipients" sentence is shown.
    const QString first = table.rows.empty() ? QString() : Text(table.Address(0));
    auto* example = new QLabel(first.isEmpty() ? QString("The list has no recipients yet.")
                                               : "Beside each box: what " + first + " gets.",
                               this);
    example->setWordWrap(true);

    auto* boxes = new QWidget;
    auto* grid = new QGridLayout(boxes);
    int row = 0;
    for (const quillory::EntryCaption& box : captions) {
        // A box that IsShownBox rejects gets no row, so ColumnsOf returns nullptr for it and
        // Choices leaves it out.
        if (!quillory::IsShownBox(box)) continue;
        const QString caption = Text(box.caption);
        auto* label = new QLabel(caption, boxes);
        auto* combo = new QComboBox(boxes);
        combo->setObjectName(QString("FieldColumns%1").arg(box.tag));
        // '&' marks the caption's mnemonic for setBuddy, so it is stripped from the names read
        // aloud.
        combo->setAccessibleName(QString(caption).remove('&'));
        combo->setAccessibleDescription("The column of the list that fills the entry box " +
                                        QString(caption).remove('&'));
        label->setBuddy(combo);
        combo->addItem(kNotFilled, QStringList());
        // Columns joined for this box, as matched now and as the program would.
        for (const quillory::ColumnMatch* match : {&shown, &automatic}) {
            auto joined = match->columnsOfBox.find(box.tag);
            // Only joins of two or more columns are added here, because single columns come from
            // the header loop below; findText keeps a join that is in both matches from appearing
            // twice.
            if (joined == match->columnsOfBox.end() || joined->second.size() < 2) continue;
            const QString name = NameOf(table, joined->second);
            if (combo->findText(name, Qt::MatchExactly) < 0) combo->addItem(name, TitlesOf(table, joined->second));
        }
        for (size_t column = 0; column < table.header.size(); ++column) {
            const QString title = Text(table.header[column]);
            // Blank titles are skipped, and a title already listed is added once, so duplicate
            // header titles give one item.
            if (title.trimmed().isEmpty() || combo->findText(title, Qt::MatchExactly) >= 0) continue;
            combo->addItem(title, QStringList{title});
        }
        // Preselects the match in force. If its name is not among the items, findText gives -1 and
        // max turns that into 0, "(not filled)". A box absent from `shown` also stays at 0.
        auto filled = shown.columnsOfBox.find(box.tag);
        if (filled != shown.columnsOfBox.end())
            combo->setCurrentIndex(std::max(0, combo->findText(NameOf(table, filled->second), Qt::MatchExactly)));
        auto* sample = new QLabel(boxes);
        sample->setObjectName(QString("FieldSample%1").arg(box.tag));
        sample->setAccessibleName("What the first recipient gets in " + QString(caption).remove('&'));
        sample->setTextFormat(Qt::PlainText);
        sample->setMinimumWidth(160);
        grid->addWidget(label, row, 0);
        grid->addWidget(combo, row, 1);
        grid->addWidget(sample, row, 2);
        combos_[box.tag] = combo;
        samples_[box.tag] = sample;
        // The tag is captured by value so each combo refreshes its own sample; the call below
        // fills the sample before any change.
        connect(combo, &QComboBox::currentIndexChanged, this, [this, tag = box.tag] { ShowSample(tag); });
        ShowSample(box.tag);
        ++row;
    }
    // The sample column takes the spare width, and the empty row after the last box takes the
    // spare height, keeping rows at the top.
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(row, 1);
    auto* scroll = new QScrollArea(this);
    scroll->setWidget(boxes);
    scroll->setWidgetResizable(true);

    Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    Buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addWidget(example);
    layout->addWidget(scroll, 1);
    layout->addWidget(Buttons);
    resize(640, 520);
    // std::map orders by tag, so focus goes to the lowest tag, not necessarily the top row.
    if (!combos_.empty()) combos_.begin()->second->setFocus();
}

quillory::BoxChoices FieldMatchingDialog::Choices() const {
    quillory::BoxChoices choices;
    for (const auto& [tag, combo] : combos_) {
        // operator[] creates the entry even for "(not filled)", so every shown box appears, with
        // an empty vector when nothing fills it.
        std::vector<std::string>& titles = choices[tag];
        for (const QString& title : combo->currentData().toStringList()) titles.push_back(title.toStdString());
    }
    return choices;
}

QComboBox* FieldMatchingDialog::ColumnsOf(int tag) const {
    auto found = combos_.find(tag);
    return found == combos_.end() ? nullptr : found->second;
}

QLabel* FieldMatchingDialog::SampleOf(int tag) const {
    auto found = samples_.find(tag);
    return found == samples_.end() ? nullptr : found->second;
}

void FieldMatchingDialog::ShowSample(int tag) {
    QLabel* sample = samples_.at(tag);
    const QStringList titles = combos_.at(tag)->currentData().toStringList();
    // With no column chosen the box keeps its own text; with columns but no first row the sample
    // is left blank.
    if (titles.isEmpty() || table_.rows.empty()) {
        sample->setText(titles.isEmpty() ? "the box's own text" : QString());
        return;
    }
    std::vector<size_t> columns;
    // Each title maps to the first header column with that text; a title not in the header is
    // dropped.
    for (const QString& title : titles)
        for (size_t column = 0; column < table_.header.size(); ++column)
            if (Text(table_.header[column]) == title) {
                columns.push_back(column);
                break;
            }
    const QString value = Text(quillory::JoinedValue(table_, 0, columns));
    sample->setText(value.isEmpty() ? QString("(empty)") : value);
}
