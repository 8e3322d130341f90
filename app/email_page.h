// The "Email" page: server and sender settings, one address or a recipient list, and
// the send button, which drives the letter sender.
#pragma once

#include <QPointer>
#include <QWidget>
#include <optional>
#include <vector>

#include "app/entry_page.h"

class FileChooser;
class LetterSender;
class MailPasswordStore;
class QButtonGroup;
class QPushButton;
class QRadioButton;

class EmailPage : public QWidget {
    Q_OBJECT
public:
    explicit EmailPage(QWidget* parent = nullptr);
    // The sender the Send button drives; recipient lists are chosen from `listFolder`.
    void Attach(LetterSender& sender, const QString& listFolder);

    // Shows the list kept from the last run and whether it is used, without announcing a
    // choice; an empty path leaves the chooser's pattern.
    void ShowList(const QString& path, bool useList);

    // The labelled boxes in page order: 501..506, 509, 510 and 508.
    const std::vector<EntryBox>& Boxes() const { return boxes_; }
    QLineEdit *ServerEd, *UserEd, *PassEd, *PortEd, *FromEd, *ToEd, *SubjectEd;
    // Copies of every letter (509) and blind copies (510), unless a list's row names its own.
    QLineEdit *CcEd, *BccEd;
    QRadioButton* SingleAddress;
    QRadioButton* UseRecipientList;
    QButtonGroup* RadioGroup1;
    FileChooser* RecipListEd;
    // The letter file whose text carries a letter sent as a PDF attachment (511).
    FileChooser* PdfMessageEd;
    QPushButton* RecipEdBtn;
    // Opens "Match fields" for the list chosen: which column fills which entry box.
    QPushButton* MatchFieldsBtn;
    QPushButton* SendMailBtn;
    // Sends the letter the first recipient of the list would get (or the letter of the
    // boxes, without a list) to the From: address.
    QPushButton* SendTestBtn;
    // Keeps the Password box's text in the desktop's secret store.
    MailPasswordStore* PasswordStore;

signals:
    // The person chose a list: in the file dialog, or by typing its path and leaving the box.
    void listChosen();

private:
    void SendMailBtnClick();
    void SendTestBtnClick();
    // The order of the boxes as they stand; nothing when the From: address cannot be used
    // (the person has been told).
    std::optional<struct SendOrder> Order();
    void RadioGroup1Click(int item);
    QLineEdit* AddBox(class QGridLayout* grid, int row, int column, int tag, const QString& name,
                      const QString& caption);
    std::vector<EntryBox> boxes_;
    LetterSender* sender_ = nullptr;
    QString listFolder_;
    QString announcedList_;  // the list last announced as chosen
    QPointer<QWidget> focusBeforeSend_;
};
