/*
 * Builds an entry page's labelled boxes and keeps them in boxes_ in the order they were built. The
 * caller can then set captions from a template's substitutions, hide boxes, and move texts in and
 * out by tag. EntryTagOfLabel turns a label number into a box's tag, and LabelTagOfEntry turns it
 * back when captions are looked up. ApplyFieldVisibility reads the captions, so it gives the
 * intended result only after ApplyCaptions.
 */
#include "app/entry_page.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <limits>

#include "app/substitution_model.h"
#include "engine/entry_layout.h"
#include "ui/file_chooser.h"

EntryPage::EntryPage(int pageIndex, QWidget* parent) : QWidget(parent), pageIndex_(pageIndex) {
    auto* outer = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    outer->addLayout(grid);

    if (pageIndex < 2) {
        // Four rows: four boxes, two wide boxes, four boxes, two wide boxes.
        const int perRow[] = {4, 2, 4, 2};
        int number = 1;
        for (int row = 0; row < 4; ++row) {
            for (int i = 0; i < perRow[row]; ++i, ++number) {
                // Label numbers count up from the page's hundred: page index 1, box 3 gives label
                // 203. The widget is named Edit15 from editNumber, while its first caption is
                // Edit3.
                int tag = quillory::EntryTagOfLabel((pageIndex + 1) * 100 + number);
                int editNumber = pageIndex * 12 + number;
                EntryBox box = AddBox(tag, QString("Edit%1").arg(editNumber), QString("Edit%1").arg(number));
                // Rows of four boxes span one grid column each and rows of two span two columns,
                // so every row fills the same four columns.
                int span = 4 / perRow[row];
                grid->addWidget(box.label, row * 2, i * span, 1, span);
                grid->addWidget(box.edit, row * 2 + 1, i * span, 1, span);
            }
        }
    } else {
        const char* captions[] = {"sal", "sign", "name"};
        for (int i = 0; i < 3; ++i) {
            EntryBox box =
                AddBox(quillory::EntryTagOfLabel(301 + i), QString("LabeledEdit%1").arg(i + 1), captions[i]);
            grid->addWidget(box.label, 0, i);
            grid->addWidget(box.edit, 1, i);
        }
        AddLetterChooser(outer);
    }
    outer->addStretch();
}

EntryBox EntryPage::AddBox(int tag, const QString& name, const QString& caption) {
    EntryBox box;
    box.tag = tag;
    box.label = new QLabel(this);
    box.label->setObjectName(name + "Label");
    box.label->setTextFormat(Qt::PlainText);  // a caption's "<b>" is text, not markup
    box.edit = new QLineEdit(this);
    box.edit->setMaxLength(std::numeric_limits<int>::max());  // stored texts are never cut
    box.edit->setObjectName(name);
    box.edit->setProperty("tag", tag);
    box.label->setBuddy(box.edit);
    SetCaption(box, caption);
    boxes_.push_back(box);
    return box;
}

void EntryPage::SetCaption(const EntryBox& box, const QString& caption) {
    box.label->setText(caption);
    box.edit->setAccessibleName(caption);
}

void EntryPage::ApplyCaptions(const SubstitutionModel& substitutions) {
    for (const EntryBox& box : boxes_) {
        // The key is the label number in decimal, such as "203"; a box whose key is absent keeps
        // its current caption.
        QString key = QString::number(quillory::LabelTagOfEntry(box.tag));
        if (substitutions.HasKey(key)) SetCaption(box, substitutions.Lookup(key));
    }
}

void EntryPage::ApplyFieldVisibility() {
    for (const EntryBox& box : boxes_) {
        // The test is case-sensitive and runs on the caption as it stands, so a box whose caption
        // no longer holds HIDE is shown again.
        bool visible = !box.label->text().contains("HIDE");
        box.label->setVisible(visible);
        box.edit->setVisible(visible);
    }
}

void EntryPage::ReadTexts(std::map<int, QString>& texts) const {
    // An entry already stored under the same tag is overwritten.
    for (const EntryBox& box : boxes_) texts[box.tag] = box.edit->text();
}

void EntryPage::ShowTexts(const std::map<int, QString>& texts) {
    for (const EntryBox& box : boxes_)
        if (auto text = texts.find(box.tag); text != texts.end()) box.edit->setText(text->second);
}

void EntryPage::Clear() {
    for (const EntryBox& box : boxes_) box.edit->clear();
}

void EntryPage::AddLetterChooser(QVBoxLayout* layout) {
    auto* label = new QLabel("Choose a letter or create a new one:", this);
    label->setObjectName("Label1");
    LetterOpenEd = new FileChooser("Letter", this);
    LetterOpenEd->setObjectName("LetterOpenEd");
    label->setBuddy(LetterOpenEd->Edit());
    BitBtn1 = new QPushButton("&Edit", this);
    BitBtn1->setObjectName("BitBtn1");
    BitBtn1->setAccessibleName("Edit");
    BitBtn1->setToolTip("Edit the chosen letter in the letter editor");
    auto* note = new QPlainTextEdit(this);
    note->setObjectName("Memo1");
    note->setAccessibleName("Note");
    note->setReadOnly(true);
    // Read-only, unfocusable, frameless and drawn on the window background, the note reads as
    // plain text rather than as an edit box.
    note->setFocusPolicy(Qt::NoFocus);
    note->setFrameShape(QFrame::NoFrame);
    note->setBackgroundRole(QPalette::Window);
    note->viewport()->setAutoFillBackground(false);
    note->setPlainText(
        "You may create a new letter by \nclicking \"Edit.\"  A simple HTML editor \n"
        "will appear, allowing you to create \nletters with some basic formatting \ncapabilities.");
    note->setMaximumHeight(90);

    auto* row = new QHBoxLayout;
    row->addWidget(LetterOpenEd, 1);
    row->addWidget(BitBtn1);
    layout->addSpacing(12);
    layout->addWidget(label);
    layout->addLayout(row);
    layout->addWidget(note);
}
