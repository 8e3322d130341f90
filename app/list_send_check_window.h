// The window of the check before a list send: how many letters would go out, a short
// summary of each kind of problem (its first few places and how many more), and the full
// list of every place in a scrolling view that can be saved as a text file. Cancel is
// the default button: Enter never sends. When findings name recipients whose letters
// can be left out, a button sends to the others.
#pragma once

#include <QDialog>
#include <QString>

#include "mail/send_check.h"

class QLabel;
class QListView;
class QPushButton;

class ListSendCheckWindow : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* kCaption = "Check before sending";
    // The window's result when the person chose to leave out the recipients named.
    static constexpr int kLeaveOutResult = 2;
    static constexpr int kRepeatsTooResult = 3;

    ListSendCheckWindow(QWidget* parent, quillory::mail::SendCheckResult check);

    // What the window tells first: the findings' summaries and the letters that would go.
    static QString SummaryText(const quillory::mail::SendCheckResult& check);
    // Every line of the full list, as saved.
    static QString FullListText(const quillory::mail::SendCheckResult& check);

    QLabel* Summary;
    QListView* FullList;
    QPushButton* SaveButton;
    QPushButton* SendButton;
    QPushButton* LeaveOutButton;  // null when no finding names a recipient to leave out
    QPushButton* RepeatsTooButton;  // null when no address is listed more than once
    QPushButton* CancelButton;

private:
    void SaveFullList();

    quillory::mail::SendCheckResult check_;
};
