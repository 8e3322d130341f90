#include "app/letter_printing.h"

#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QToolBar>

#include "app/letter_session.h"
#include "ui/browser_pane.h"
#include "ui/file_dialogs.h"
#include "ui/message_boxes.h"
#include "ui/signal_wait.h"
#include "ui/text_codec.h"

namespace {
constexpr int kLoadLimitMs = 30000;
constexpr int kPrintLimitMs = 60000;
}  // namespace

LetterPrinting::LetterPrinting(QWidget* window, BrowserPane& pane, LetterSession& session,
                               std::function<LetterValues()> values)
    : QObject(window), window_(window), pane_(pane), session_(session), values_(std::move(values)) {}

bool LetterPrinting::ShowPrintableLetter() {
    if (!session_.HasTemplate()) return false;
    std::string letter = session_.Assemble(values_(), false, LetterReader::Pane);
    auto loaded = WaitForSignal(
        &pane_, &QWebEngineView::loadFinished,
        [&] { pane_.ShowInBrowser(ToByteArray(letter), session_.TemplateCharset()); }, kLoadLimitMs);
    return loaded && std::get<0>(*loaded);
}

void LetterPrinting::Print() {
    if (!ShowPrintableLetter()) return;
    QPrinterInfo printer = QPrinterInfo::defaultPrinter();
    if (printer.isNull()) {
        MessageBoxes::ShowMessage(window_,
                                  "No printer is installed. Use Preview to look at the letter "
                                  "and to save it as a PDF file.");
        return;
    }
    QPrinter target(printer, QPrinter::HighResolution);
    PaintLetter(&target);
}

void LetterPrinting::Preview() {
    if (!ShowPrintableLetter()) return;
    QPrinter printer(QPrinter::HighResolution);
    QPrintPreviewDialog preview(&printer, window_);
    preview.setWindowTitle("Print Preview");
    if (auto* toolbar = preview.findChild<QToolBar*>()) {
        QAction* save = toolbar->addAction("Save as PDF...");
        save->setToolTip("Save the letter as a PDF file");
        connect(save, &QAction::triggered, &preview, [this, &preview] {
            QString file = FileDialogs::ChooseFileToSave(
                &preview, "Save as PDF", session_.ProgramDir() + "/letter.pdf", "PDF files (*.pdf)");
            if (!file.isEmpty() && !SaveLetterAsPdf(file))
                MessageBoxes::ShowError(&preview, "Unable to write to " + file);
        });
    }
    connect(&preview, &QPrintPreviewDialog::paintRequested, this,
            [this](QPrinter* target) { PaintLetter(target); });
    preview.exec();
}

bool LetterPrinting::SaveLetterAsPdf(const QString& file) {
    QPageLayout a4(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(15, 15, 15, 15),
                   QPageLayout::Millimeter);
    auto written = WaitForSignal(
        pane_.page(), &QWebEnginePage::pdfPrintingFinished, [&] { pane_.page()->printToPdf(file, a4); },
        kPrintLimitMs);
    return written && std::get<1>(*written);
}

void LetterPrinting::PaintLetter(QPrinter* printer) {
    // A PDF file gets the pane's own PDF, whose text stays sharp and selectable.
    if (printer->outputFormat() == QPrinter::PdfFormat && !printer->outputFileName().isEmpty()) {
        if (!SaveLetterAsPdf(printer->outputFileName()))
            MessageBoxes::ShowError(window_, "Unable to write to " + printer->outputFileName());
        return;
    }
    WaitForSignal(
        &pane_, &QWebEngineView::printFinished, [&] { pane_.print(printer); }, kPrintLimitMs);
}
