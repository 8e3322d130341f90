// "Match fields": each shown entry box by its caption beside the column of the recipient
// list that fills it, as the program matched them or the person chose them before. A
// combo box per box offers "(not filled)", the columns joined for that box (such as
// "Given Name + Family Name") and every column of the list; beside it stands the value
// the first recipient would get. OK gives the choice, Cancel leaves everything as it was.
#pragma once

#include <QDialog>
#include <map>
#include <vector>

#include "engine/field_choices.h"
#include "engine/recipient_fields.h"

class QComboBox;
class QDialogButtonBox;
class QLabel;

class FieldMatchingDialog : public QDialog {
    Q_OBJECT
public:
    // `shown` is the match in force (the person's earlier choice or the program's guess),
    // `automatic` the program's own, whose joined columns are offered too.
    FieldMatchingDialog(const QString& listName, const quillory::RecipientTable& table,
                        const std::vector<quillory::EntryCaption>& captions, const quillory::ColumnMatch& shown,
                        const quillory::ColumnMatch& automatic, QWidget* parent = nullptr);

    // Every box of the dialog with the titles of the columns chosen for it.
    quillory::BoxChoices Choices() const;
    // The combo box of the box with the tag; nullptr for a box not shown.
    QComboBox* ColumnsOf(int tag) const;
    // The value the first recipient would get in the box.
    QLabel* SampleOf(int tag) const;

    QDialogButtonBox* Buttons;

private:
    void ShowSample(int tag);

    quillory::RecipientTable table_;  // its header and first recipient
    std::map<int, QComboBox*> combos_;
    std::map<int, QLabel*> samples_;
};
