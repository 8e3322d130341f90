/*
 * Drives printing through the browser pane. Each route first assembles the letter without
 * insertion marks and waits, up to a time limit, until the pane has loaded it, then prints what
 * the pane shows. Print and Preview paint to a QPrinter, and output to a PDF file goes to the
 * pane's own PDF writer instead. The list routines go through EachLetter, which loads each
 * recipient's letter into the pane and captures its PDF in memory. printingAll_ stays set for the
 * whole list run, and afterwards the shown recipient's letter is loaded back.
 */
#include "app/letter_printing.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressDialog>
#include <QSaveFile>
#include <QToolBar>
#include <memory>
#include <stdexcept>

#include "app/list_recipients.h"
#include "app/pdf_pages.h"
#include "ui/browser_pane.h"
#include "ui/file_dialogs.h"
#include "ui/message_boxes.h"
#include "ui/signal_wait.h"
#include "ui/text_codec.h"
#include "ui/url_opener.h"

namespace {
// Waits on the pane end after 30 s for a page load and 60 s for a print or PDF.
constexpr int kLoadLimitMs = 30000;
constexpr int kPrintLimitMs = 60000;

// Every PDF made here is A4 portrait with 15 mm margins on each side.
QPageLayout A4Layout() {
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(15, 15, 15, 15),
                       QPageLayout::Millimeter);
}
}  // namespace

LetterPrinting::LetterPrinting(QWidget* window, BrowserPane& pane, LetterSession& session,
                               std::function<LetterValues()> values,
                               std::function<RecipientTexts()> shownRecipient)
    : QObject(window),
      window_(window),
      pane_(pane),
      session_(session),
      values_(std::move(values)),
      shownRecipient_(std::move(shownRecipient)) {}

bool LetterPrinting::ShowPrintableLetter() {
    if (!session_.HasTemplate()) return false;
    return ShowInPane(session_.Assemble(values_(), false, LetterReader::Pane, shownRecipient_()));
}

bool LetterPrinting::ShowInPane(const std::string& letter) {
    auto loaded = WaitForSignal(
        &pane_, &QWebEngineView::loadFinished,
        [&] { pane_.ShowInBrowser(ToByteArray(letter), session_.TemplateCharset()); }, kLoadLimitMs);
    // loadFinished's first argument is its success flag; a wait that ran out gives no value and
    // counts as failure.
    return loaded && std::get<0>(*loaded);
}

void LetterPrinting::Print() {
    if (!ShowPrintableLetter()) return;
    QPrinterInfo printer = QPrinterInfo::defaultPrinter();
    // A null QPrinterInfo means no default printer exists, so the person is pointed to Preview
    // instead.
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
    // The save action goes on the first QToolBar found inside the preview; without one the preview
    // works without it.
    if (auto* toolbar = preview.findChild<QToolBar*>()) {
        QAction* save = toolbar->addAction("Save as PDF...");
        save->setToolTip("Save the letter as a PDF file");
        // The preview is the connection's context object, so the action cannot fire after preview
        // leaves scope.
        connect(save, &QAction::triggered, &preview, [this, &preview] {
            QString file = FileDialogs::ChooseFileToSave(
                &preview, "Save as PDF", session_.ProgramDir() + "/letter.pdf", "PDF files (*.pdf)");
            // An empty name means the file dialog was cancelled, which is not an error.
            if (!file.isEmpty() && !SaveLetterAsPdf(file))
                MessageBoxes::ShowError(&preview, "Unable to write to " + file);
        });
    }
    connect(&preview, &QPrintPreviewDialog::paintRequested, this,
            [this](QPrinter* target) { PaintLetter(target); });
    preview.exec();
}

bool LetterPrinting::SaveLetterAsPdf(const QString& file) {
    auto written = WaitForSignal(
        pane_.page(), &QWebEnginePage::pdfPrintingFinished,
        [&] { pane_.page()->printToPdf(file, A4Layout()); }, kPrintLimitMs);
    // pdfPrintingFinished carries (filePath, success); index 1 is the success flag, and a timeout
    // counts as failure.
    return written && std::get<1>(*written);
}

void LetterPrinting::PaintLetter(QPrinter* printer) {
    // A PDF file gets the pane's own PDF, whose text stays sharp and selectable.
    if (printer->outputFormat() == QPrinter::PdfFormat && !printer->outputFileName().isEmpty()) {
        if (!SaveLetterAsPdf(printer->outputFileName()))
            MessageBoxes::ShowError(window_, "Unable to write to " + printer->outputFileName());
        return;
    }
    // The result is not checked: a print that fails or exceeds 60 s ends without a message.
    WaitForSignal(
        &pane_, &QWebEngineView::printFinished, [&] { pane_.print(printer); }, kPrintLimitMs);
}

std::optional<QByteArray> LetterPrinting::PaneAsPdf() {
    // The answer may come after the wait gave up; it then lands in state the callback owns.
    struct Answer {
        std::optional<QByteArray> pdf;
        QEventLoop loop;
    };
    // Only this function holds the shared_ptr and the callback holds a weak_ptr, so a callback
    // after return finds lock() failing and does nothing.
    auto answer = std::make_shared<Answer>();
    pane_.page()->printToPdf(
        [weak = std::weak_ptr<Answer>(answer)](const QByteArray& pdf) {
            if (auto waiting = weak.lock()) {
                waiting->pdf = pdf;
                waiting->loop.quit();
            }
        },
        A4Layout());
    // Ends the wait after 60 s without an answer; the timer's context is the loop, so it goes when
    // the Answer does.
    QTimer::singleShot(kPrintLimitMs, &answer->loop, &QEventLoop::quit);
    answer->loop.exec();
    // An empty byte array counts as failure, the same as no answer.
    if (!answer->pdf || answer->pdf->isEmpty()) return std::nullopt;
    return answer->pdf;
}

bool LetterPrinting::EachLetter(const std::vector<quillory::Recipient>& recipients, const QString& title,
                                const std::function<void(const quillory::Recipient&, const QByteArray&)>& take) {
    const int count = static_cast<int>(recipients.size());
    QProgressDialog progress("Printing the letters to PDF...", "Cancel", 0, count, window_);
    progress.setWindowTitle(title);
    // Wide enough for its title in the window's title bar, whose font is often larger and
    // bold, beside the title bar's buttons.
    progress.setMinimumWidth(progress.fontMetrics().horizontalAdvance(progress.windowTitle()) * 3 / 2 + 160);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    // The values are read once, so every letter uses the same box values even if the boxes change
    // while the dialog processes events.
    const LetterValues values = values_();
    for (int i = 0; i < count; ++i) {
        progress.setLabelText(QString("Printing letter %1 of %2 to PDF...").arg(i + 1).arg(count));
        // A window-modal progress dialog processes events in setValue, where Cancel clicks arrive;
        // wasCanceled is checked before and after each slow letter.
        progress.setValue(i);
        if (progress.wasCanceled()) return false;
        const quillory::Recipient& recipient = recipients[static_cast<size_t>(i)];
        std::string letter =
            session_.Assemble(values, false, LetterReader::Pane, RecipientTextsOf(recipient));
        // A letter the pane failed to load skips PaneAsPdf and is treated like a missing PDF.
        std::optional<QByteArray> pdf = ShowInPane(letter) ? PaneAsPdf() : std::nullopt;
        if (progress.wasCanceled()) return false;
        if (!pdf)
            throw std::runtime_error(
                QString("The letter of %1 (%2) could not be printed.")
                    .arg(QString::fromStdString(recipient.address), QString::fromStdString(recipient.where))
                    .toStdString());
        // Exceptions thrown by take pass straight out of EachLetter.
        take(recipient, *pdf);
    }
    progress.setValue(count);
    return true;
}

bool LetterPrinting::WriteEachLetterAsPdf(const std::vector<quillory::Recipient>& recipients,
                                          const QString& folder,
                                          const std::function<QString(const quillory::Recipient&)>& fileOf,
                                          const QString& title) {
    printingAll_ = true;
    struct Shown {  // whatever happens, the pane shows the shown recipient's letter again
        LetterPrinting& printing;
        ~Shown() {
            printing.printingAll_ = false;
            // Runs from the destructor, so the shown letter comes back on a normal return, a
            // cancel and an exception alike.
            printing.ShowPrintableLetter();
        }
    } shown{*this};
    return EachLetter(recipients, title, [&](const quillory::Recipient& recipient, const QByteArray& pdf) {
        QSaveFile file(QDir(folder).filePath(fileOf(recipient)));
        // QSaveFile replaces the target only on commit, and a short write also fails, so an
        // existing file of that name stays intact on any failure.
        if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size() || !file.commit())
            throw std::runtime_error(QString("The letter of %1 could not be written to \"%2\" as a PDF: %3.")
                                         .arg(QString::fromStdString(recipient.address), file.fileName(),
                                              file.errorString())
                                         .toStdString());
    });
}

// The recipients are a copy: the list may be read again while the letters are printed.
void LetterPrinting::PrintAllToPdf(std::vector<quillory::Recipient> recipients, const QString& listPath) {
    // Without a template or recipients nothing happens, not even the file dialog.
    if (!session_.HasTemplate() || recipients.empty()) return;
    const QFileInfo list(listPath);
    const QString title = QFileInfo(session_.CurrentTemplate()).completeBaseName() +
                          (listPath.isEmpty() ? QString() : " - " + list.completeBaseName());
    // The proposed folder is the list's folder, or the program folder when there is no list path
    // or its folder does not exist.
    const QString folder = listPath.isEmpty() || !list.dir().exists() ? session_.ProgramDir() : list.absolutePath();
    QString file = FileDialogs::ChooseFileToSave(window_, "Print all letters to PDF", folder + "/" + title + ".pdf",
                                                 "PDF files (*.pdf)", "pdf");
    if (file.isEmpty()) return;
    // The letters go into a file beside the chosen one as they are printed; a file that
    // is there stays as it was unless the whole new one could be written.
    QSaveFile target(file);
    const auto cannotWrite = [this, &file](const QString& reason) {
        MessageBoxes::ShowError(window_, "The letters could not be written to " + file + ": " + reason + ".");
    };
    if (!target.open(QIODevice::WriteOnly)) {
        cannotWrite(target.errorString());
        return;
    }
    bool done = false;
    printingAll_ = true;
    try {
        // PdfPages appends each letter's pages to the target as they come; Finish, given the
        // title, runs only when every letter went in.
        PdfPages pages(target);
        done = EachLetter(recipients, "Print all letters to PDF",
                          [&pages](const quillory::Recipient&, const QByteArray& pdf) { pages.Append(pdf); });
        if (done) pages.Finish(title);
    } catch (const PdfWriteError& error) {
        // Either failure leads to cancelWriting below, leaving any existing file unchanged.
        done = false;
        cannotWrite(QString::fromUtf8(error.what()));
    } catch (const std::exception& error) {
        done = false;
        MessageBoxes::ShowError(window_, QString::fromUtf8(error.what()) + " No PDF file was written.");
    }
    // Cleared before ShowPrintableLetter so that the pane is free to load the shown letter again.
    printingAll_ = false;
    // The pane shows the letter of the recipient shown again.
    ShowPrintableLetter();
    if (!done) {
        target.cancelWriting();
        return;
    }
    if (!target.commit()) {
        cannotWrite(target.errorString());
        return;
    }
    // done is true only when EachLetter went through the whole loop, so every recipient's letter
    // is in the file.
    TellWritten(file, static_cast<int>(recipients.size()));
}

// "30 letters written to friends.pdf", with a button that opens the file.
void LetterPrinting::TellWritten(const QString& file, int letters) {
    const QLocale english(QLocale::English, QLocale::UnitedStates);  // the program speaks English
    const QString sentence = QString("%1 written to %2")
                                 .arg(letters == 1 ? QString("1 letter") : english.toString(letters) + " letters",
                                      QFileInfo(file).fileName());
    emit told(sentence);
    const auto answer = MessageBoxes::AskChoice(window_, "Print all letters to PDF", sentence + ".",
                                                {{QMessageBox::Open, "&Open it"}, {QMessageBox::Close, "Close"}});
    // Returns quietly unless the person chose Open and no program opened the file.
    if (answer != QMessageBox::Open || UrlOpener::Open(QUrl::fromLocalFile(file))) return;
    MessageBoxes::ShowMessage(window_, QString("No program that opens PDF files was found on this computer, so the "
                                               "file cannot be opened from here. It is \"%1\" in the folder \"%2\".")
                                           .arg(QFileInfo(file).fileName(), QFileInfo(file).absolutePath()));
}
