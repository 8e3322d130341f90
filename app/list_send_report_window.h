// The window at the end of a list send: the summary line and, when there were failures,
// unknown outcomes or recipients set aside, a table of those recipients (line or row, address,
// reason), a button that copies that table as text and one that opens the folder of the
// send journal (or says where it is, when no program can open folders).
#pragma once

#include <QDialog>

#include "app/list_send_report.h"

class QLabel;
class QPushButton;
class QTableWidget;

class ListSendReportWindow : public QDialog {
    Q_OBJECT
public:
    // `numberCaption`: "Line" for an address list, "Row" for a table.
    ListSendReportWindow(QWidget* parent, const QString& summary,
                         const QList<ListSendReport::Failure>& failures, const QString& numberCaption,
                         const QString& journalPath);

    // The failures as tab-separated lines, with the column captions first.
    QString FailuresAsText() const;

    QLabel* Summary;
    QTableWidget* Failures;
    QPushButton* CopyBtn;
    QPushButton* JournalFolderBtn;
    QPushButton* CloseBtn;

private:
    void OpenJournalFolder();
    QString journalPath_;
};
