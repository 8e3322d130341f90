/*
 * Builds the dialog shown at the end of a list send: a selectable summary, a read-only table with
 * one row per failure in the order given, and buttons that copy the table, open the journal's
 * folder and close the window. The dialog deletes itself when closed, so a caller must not use its
 * pointer afterwards. FailuresAsText reads its text back from the table, so the copied text
 * matches what is shown.
 */
#include "app/list_send_report_window.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>

#include "ui/message_boxes.h"
#include "ui/url_opener.h"

ListSendReportWindow::ListSendReportWindow(QWidget* parent, const QString& summary,
                                           const QList<ListSendReport::Failure>& failures,
                                           const QString& numberCaption, const QString& journalPath)
    : QDialog(parent), journalPath_(journalPath) {
    setObjectName("ListSendReportWindow");
    setWindowTitle("Send report");
    setAccessibleName("Send report");
    // The window is freed when it closes.
    setAttribute(Qt::WA_DeleteOnClose);
    Summary = new QLabel(summary, this);
    Summary->setObjectName("Summary");
    Summary->setTextInteractionFlags(Qt::TextSelectableByMouse);

    // The row count is fixed from the failures up front, and the three columns match the three
    // header labels set below.
    Failures = new QTableWidget(static_cast<int>(failures.size()), 3, this);
    Failures->setObjectName("Failures");
    Failures->setAccessibleName("Failed recipients");
    Failures->setHorizontalHeaderLabels({numberCaption, "Address", "Reason"});
    Failures->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Failures->setSelectionBehavior(QAbstractItemView::SelectRows);
    Failures->verticalHeader()->hide();
    Failures->horizontalHeader()->setStretchLastSection(true);
    for (int row = 0; row < failures.size(); ++row) {
        const ListSendReport::Failure& failure = failures[row];
        // The first column shows the failure's line or row in the list, not its position in this
        // table.
        Failures->setItem(row, 0, new QTableWidgetItem(QString::number(failure.number)));
        Failures->setItem(row, 1, new QTableWidgetItem(failure.address));
        Failures->setItem(row, 2, new QTableWidgetItem(failure.reason));
    }
    // Only the number and address columns are sized to their contents; the reason column takes the
    // remaining width.
    Failures->resizeColumnToContents(0);
    Failures->resizeColumnToContents(1);
    // After a send where nothing failed the summary says it all.
    Failures->setVisible(!failures.isEmpty());

    CopyBtn = new QPushButton("&Copy the list", this);
    CopyBtn->setObjectName("CopyBtn");
    CopyBtn->setAccessibleName("Copy the list");
    CopyBtn->setToolTip("Copy the failed recipients as text, one a line");
    JournalFolderBtn = new QPushButton("Open the &journal's folder", this);
    JournalFolderBtn->setObjectName("JournalFolderBtn");
    JournalFolderBtn->setAccessibleName("Open the journal's folder");
    JournalFolderBtn->setToolTip(journalPath);
    CloseBtn = new QPushButton("Close", this);
    CloseBtn->setObjectName("CloseBtn");
    CloseBtn->setAccessibleName("Close");
    // Close is the default button, so Enter closes the window.
    CloseBtn->setDefault(true);
    // Copy is hidden together with the table when nothing failed, but the journal button always
    // stays.
    CopyBtn->setVisible(!failures.isEmpty());
    connect(CopyBtn, &QPushButton::clicked, this,
            [this] { QApplication::clipboard()->setText(FailuresAsText()); });
    connect(JournalFolderBtn, &QPushButton::clicked, this, &ListSendReportWindow::OpenJournalFolder);
    connect(CloseBtn, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(CopyBtn);
    buttons->addWidget(JournalFolderBtn);
    buttons->addStretch();
    buttons->addWidget(CloseBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Summary);
    layout->addWidget(Failures);
    layout->addLayout(buttons);
    resize(640, 360);
}

void ListSendReportWindow::OpenJournalFolder() {
    const QString folder = QFileInfo(journalPath_).absolutePath();
    // Returns as soon as the opener succeeds. Otherwise the message names the journal file and its
    // folder, so the person can find them by hand.
    if (UrlOpener::Open(QUrl::fromLocalFile(folder))) return;
    MessageBoxes::ShowMessage(
        this, QString("No program that opens folders was found on this computer (such as xdg-open, which comes "
                      "with the xdg-utils package), so the folder cannot be opened from here. The send journal "
                      "is \"%1\" in the folder \"%2\".")
                  .arg(QFileInfo(journalPath_).fileName(), folder));
}

// Expects an item in every cell, which the constructor sets for each row and column. With no
// failures the text is only the caption line, for example "Line\tAddress\tReason\n".
QString ListSendReportWindow::FailuresAsText() const {
    QStringList lines;
    QStringList captions;
    for (int column = 0; column < Failures->columnCount(); ++column)
        captions << Failures->horizontalHeaderItem(column)->text();
    lines << captions.join('\t');
    for (int row = 0; row < Failures->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < Failures->columnCount(); ++column)
            cells << Failures->item(row, column)->text();
        lines << cells.join('\t');
    }
    return lines.join('\n') + '\n';
}
