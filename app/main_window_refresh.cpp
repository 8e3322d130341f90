// When the letter is rebuilt while the person types, and printing it.
#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QToolBar>
#include <memory>
#include <QEventLoop>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include "ui/browser_pane.h"
#include "app/email_page.h"
#include "ui/guarded.h"
#include "app/main_window.h"
#include "ui/message_boxes.h"
#include "app/preferences_page.h"
#include "ui/text_codec.h"

namespace {
// Indices of the choices that PreferencesPage::RefreshPolicy returns.
enum RefreshPolicyIndex { kOnTab = 0, kAsYouType = 1, kOnlyOnRefresh = 2 };
}

void TForm1::WireEntryBoxes() {
    for (const EntryBox& box : AllEntryBoxes()) box.edit->installEventFilter(this);
    // The Enter handling in eventFilter applies to any filtered box, whatever its tag. That
    // includes the e-mail boxes.
    for (const EntryBox& box : EmailTab->Boxes()) box.edit->installEventFilter(this);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (!edit) return QMainWindow::eventFilter(watched, event);
    int tag = edit->property("tag").toInt();
    // Tags 1101 to 1112 are page zero's boxes and 1201 to 1212 are page one's. A tag such as 1305
    // falls in neither range.
    bool pageZero = tag >= 1101 && tag <= 1112;
    bool pageZeroOrOne = pageZero || (tag >= 1201 && tag <= 1212);

    switch (event->type()) {
    case QEvent::FocusOut: {
        // Edit1Exit: leaving a box of the first two pages refreshes whatever the policy.
        auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Losing focus because the window deactivates or a popup opens does not refresh. The
        // trigger is queued so it runs after the focus change has been handled.
        if (pageZeroOrOne && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            QTimer::singleShot(0, RefreshA1, &QAction::trigger);
        break;
    }
    case QEvent::KeyRelease: {
        auto* key = static_cast<QKeyEvent*>(event);
        // Only page zero's boxes follow the refresh policy on key release, and auto-repeated
        // releases are ignored.
        if (pageZero && !key->isAutoRepeat()) OnEntryKeyReleased(key->key());
        break;
    }
    case QEvent::KeyPress: {
        // Enter in an entry box works the default button, Refresh.
        auto* key = static_cast<QKeyEvent*>(event);
        bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        bool plain = !(key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier));
        if (enter && plain && RefreshBtn1->isEnabled()) {
            RefreshA1->trigger();
            // Returning true keeps the key press from reaching the box.
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

void TForm1::OnEntryKeyReleased(int key) {
    int policy = PreferencesTab->RefreshPolicy();
    // The as-you-type policy refreshes on every release. The on-tab policy refreshes only on Tab
    // or Shift+Tab (Backtab). Only-on-refresh never refreshes here.
    bool refresh = policy == kAsYouType || (policy == kOnTab && (key == Qt::Key_Tab || key == Qt::Key_Backtab));
    if (refresh) Guarded(this, [this] { RefreshPreview(); });
}

void TForm1::RefreshPreview() {
    // With no template loaded the pane is left unchanged.
    if (!WorkingTemplate) return;
    std::string letter = AssembleCurrentLetter(PreferencesTab->CBPips->isChecked());
    CppWebBrowser1->ShowInBrowser(ToByteArray(letter), TemplateCharset);
}

// Shows the letter without insertion marks and waits until the pane has it.
bool TForm1::ShowPrintableLetter() {
    if (!WorkingTemplate) return false;
    std::string letter = AssembleCurrentLetter(false);
    QEventLoop loop;
    bool loaded = false;
    auto connection = connect(CppWebBrowser1, &QWebEngineView::loadFinished, &loop, [&](bool ok) {
        loaded = ok;
        loop.quit();
    });
    CppWebBrowser1->ShowInBrowser(ToByteArray(letter), TemplateCharset);
    // The nested loop ends on loadFinished or after 30 seconds. A timeout or failed load returns
    // false, and both print commands then stop without a message.
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    loop.exec();
    disconnect(connection);
    return loaded;
}

void TForm1::PrintBtnExecute() {
    Guarded(this, [this] {
        if (!ShowPrintableLetter()) return;
        QPrinterInfo printer = QPrinterInfo::defaultPrinter();
        if (printer.isNull()) {
            MessageBoxes::ShowMessage(this, "No printer is installed. Use Preview to look at the letter "
                                            "and to save it as a PDF file.");
            return;
        }
        // The printer is created on the heap, and PrintLetterTo takes ownership and deletes it
        // once painting ends.
        PrintLetterTo(new QPrinter(printer, QPrinter::HighResolution));
    });
}

void TForm1::PrintPreviewAExecute() {
    Guarded(this, [this] {
        if (!ShowPrintableLetter()) return;
        QPrinter printer(QPrinter::HighResolution);
        QPrintPreviewDialog preview(&printer, this);
        preview.setWindowTitle("Print Preview");
        // The PDF action is added to the first toolbar found in the preview. If there is none, the
        // preview has no PDF button.
        if (auto* toolbar = preview.findChild<QToolBar*>()) {
            QAction* save = toolbar->addAction("Save as PDF...");
            save->setToolTip("Save the letter as a PDF file");
            connect(save, &QAction::triggered, &preview, [this, &preview] {
                QString file = QFileDialog::getSaveFileName(&preview, "Save as PDF", ProgramDir + "/letter.pdf",
                                                            "PDF files (*.pdf)", nullptr,
                                                            QFileDialog::DontUseNativeDialog);
                if (!file.isEmpty() && !SaveLetterAsPdf(file)) MessageBoxes::ShowError(&preview, "Unable to write to " + file);
            });
        }
        // Each time the preview asks for pages, it paints through PaintLetter into its own
        // printer.
        connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* target) {
            PaintLetter(target);
        });
        preview.exec();
    });
}

bool TForm1::SaveLetterAsPdf(const QString& file) {
    QEventLoop loop;
    bool written = false;
    auto connection = connect(CppWebBrowser1->page(), &QWebEnginePage::pdfPrintingFinished, &loop,
                              [&](const QString&, bool ok) {
                                  written = ok;
                                  loop.quit();
                              });
    // Pages are A4 portrait with 15 mm margins on every side.
    CppWebBrowser1->page()->printToPdf(file, QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                                         QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter));
    // Waits up to 60 seconds for the pane's PDF. A timeout leaves written false.
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
    disconnect(connection);
    return written;
}

void TForm1::PaintLetter(QPrinter* printer) {
    // A PDF file gets the pane's own PDF, whose text stays sharp and selectable.
    if (printer->outputFormat() == QPrinter::PdfFormat && !printer->outputFileName().isEmpty()) {
        if (!SaveLetterAsPdf(printer->outputFileName()))
            MessageBoxes::ShowError(this, "Unable to write to " + printer->outputFileName());
        return;
    }
    QEventLoop loop;
    auto connection = connect(CppWebBrowser1, &QWebEngineView::printFinished, &loop, &QEventLoop::quit);
    CppWebBrowser1->print(printer);
    // Waits for printFinished or 60 seconds, whichever comes first.
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
    disconnect(connection);
}

void TForm1::PrintLetterTo(QPrinter* printer) {
    // Owns the printer passed in and deletes it when painting returns.
    std::unique_ptr<QPrinter> owned(printer);
    PaintLetter(printer);
}
