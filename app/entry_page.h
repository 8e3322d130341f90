// One of the three entry pages: labelled one-line entry boxes whose captions the loaded
// template sets. Page 0 and 1 hold twelve boxes in four rows (4, 2 wide, 4, 2 wide);
// page 2 holds salutation, signature and name in one row, then the letter chooser.
#pragma once

#include <QWidget>
#include <map>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class FileChooser;
class SubstitutionModel;

struct EntryBox {
    int tag = 0;  // label tag + 1000
    QLabel* label = nullptr;
    QLineEdit* edit = nullptr;
};

class EntryPage : public QWidget {
    Q_OBJECT
public:
    EntryPage(int pageIndex, QWidget* parent = nullptr);

    int PageIndex() const { return pageIndex_; }
    const std::vector<EntryBox>& Boxes() const { return boxes_; }
    // Sets a label's caption and the box's accessible name with it.
    static void SetCaption(const EntryBox& box, const QString& caption);

    // The captions a template's companion file gives, under the label tags of the boxes.
    void ApplyCaptions(const SubstitutionModel& substitutions);
    // A box whose caption holds "HIDE" is hidden with its label.
    void ApplyFieldVisibility();
    // The texts of the boxes by tag, added to `texts`.
    void ReadTexts(std::map<int, QString>& texts) const;
    // Sets the boxes found in `texts`; the others stay.
    void ShowTexts(const std::map<int, QString>& texts);
    void Clear();

    // Page 2 only: the letter chooser and its Edit button.
    FileChooser* LetterOpenEd = nullptr;
    QPushButton* BitBtn1 = nullptr;

private:
    EntryBox AddBox(int tag, const QString& name, const QString& caption);
    void AddLetterChooser(class QVBoxLayout* layout);

    int pageIndex_;
    std::vector<EntryBox> boxes_;
};
