// The main window: the entry pages, templates, e-mail and preferences pages above the
// toolbars and the browser pane that shows the letter. It owns the state the template
// engine works on.
#pragma once

#include <QMainWindow>
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/entry_page.h"
#include "app/program_folders.h"
#include "engine/assemble.h"
#include "engine/catalogue.h"
#include "engine/charset.h"

class BrowserPane;
class EmailPage;
class InformationPage;
class PictureSlot;
class PreferencesPage;
class QAction;
class QButtonGroup;
class QComboBox;
class QLabel;
class QTabWidget;
class QTimer;
class QToolButton;
class TForm3;
class TLoadDlg;
class TemplatesPage;
namespace quillory::mail {
struct LetterMessage;
struct LeftOutPicture;
}

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    // The running program's folders (ProgramFolders) unless a program folder is given.
    explicit TForm1(const QString& programDir = {}, QWidget* parent = nullptr);
    ~TForm1() override;
    // The other windows, created after this one.
    void AttachWindows(TForm3* diagnostics, TLoadDlg* progress, QWidget* recipientEditor, QWidget* letterEditor);

    // State the engine works on.
    ProgramFolders Folders;
    QString ProgramDir;   // the person's templates, letters and recipient lists
    QString DeliveredDir; // help pages and handshake.jpg, read only
    QString CurrentTemplate;
    QString CompanionFile;
    int LanguageIndex = 0;
    std::optional<std::string> WorkingTemplate;
    quillory::Charset TemplateCharset = quillory::Charset::Utf8;
    quillory::PictureMaxima Maxima;

    void LoadTemplate(const QString& path);
    void RefreshPreview();
    // The letter as it stands now, bytes in the template's charset. For the pane, picture
    // paths are written as the URL paths they are read as there ("a#b.jpg" as "a%23b.jpg").
    std::string AssembleCurrentLetter(bool insertionMarks, bool forPane = true);
    void SetStatusText(const QString& text);
    void LogLine(const QString& text);
    void SaveSettings();
    void RestoreSettings();
    void SetToolbarEnabled(bool enabled);
    // Selects a page without the page-change handling that a person's choice runs.
    void SelectPageByProgram(int index);
    void ShowStatusExecute();
    void ShowInformationPage();
    // Opens a web address, or a local file given by full path, in the pane.
    void NavigateBrowser(const QString& address);
    QString TemplatesFolder() const { return ProgramDir + "/templates/"; }
    QString SettingsFile() const { return Folders.settingsFile; }
    QString MailLetterFile() const { return Folders.mailLetterFile; }

    // Controls, named as the rest of the program knows them.
    QTabWidget* Pc;
    std::array<EntryPage*, 3> EntryPages {};
    TemplatesPage* TemplatesTab;
    EmailPage* EmailTab;
    PreferencesPage* PreferencesTab;
    InformationPage* TabSheet6;
    BrowserPane* CppWebBrowser1;
    QToolButton *NewBtn1, *PrintBtn1, *PreviewBtn1, *RefreshBtn1, *HelpBtn1;
    QToolButton *EngSB, *EspanSB, *FranSB;
    QButtonGroup* LanguageButtons;
    QComboBox* XLCBox;
    QAction *RefreshA1, *PrintBtn, *PrintPreviewA;
    std::array<QLabel*, 3> StatusPanels {};
    QTimer* Timer1;
    QTimer* Timer2;
    TForm3* Form3 = nullptr;
    TLoadDlg* LoadDlg = nullptr;
    QWidget* Form4 = nullptr;
    QWidget* Form10 = nullptr;
    // Asked before the program ends, after a send has stopped; false keeps it running.
    std::function<bool()> AllowQuit;

    std::vector<EntryBox> AllEntryBoxes() const;
    EntryBox* FindEntryBox(int page, int tag);

public slots:
    void Timer2Timer();
    void Timer1Timer();
    void LoadTemplateBtnClick();
    void NewBtn1Click();
    void PcChange(int index);
    void PrintBtnExecute();
    void PrintPreviewAExecute();
    void HelpBtn1Click();
    void LanguageButtonClick(int languageIndex);
    void LMDListBox1DblClick();
    void LMDFileOpenEdit1Change(const QString& path);
    void LMDFileOpenEdit1Browse();
    void ImageXExecute(PictureSlot* slot);
    void XLCBoxChange(int index);
    void LetterOpenEdBrowse();
    void SendMailBtnClick();
    void RadioGroup1Click(int item);
    // Stops the transfer in progress, if any (the progress dialog's Cancel).
    void CancelTransfer();

signals:
    // The window has closed for good: the program ends.
    void closedForGood();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildToolbars(class QVBoxLayout* layout);
    void BuildStatusBar();
    void WireEntryBoxes();
    // The steps of a load after the companion file has been read, under the progress dialog.
    void LoadVariant(const QString& variantPath);
    void LoadTemplatePictures();
    void ApplyCaptions();
    void ApplyFieldVisibility();
    void SaveTemplateFields(const QString& companion);
    void RestoreTemplateFields(const QString& companion);
    void AddCatalogueEntry();
    void LoadCatalogue();
    void SaveCatalogue();
    void ShowCatalogueRows(std::optional<size_t> select);
    void WireEmailPage();
    void SendToRecipientList();
    void SendLetterTo(const QString& address);
    void TransmitMessage(const quillory::mail::LetterMessage& message);
    void ReportLeftOutPictures(const std::vector<quillory::mail::LeftOutPicture>& leftOut);
    std::vector<int> CurrentColumnWidths() const;
    void PaintLetter(class QPrinter* printer);
    void PrintLetterTo(class QPrinter* printer);

public:
    // Shows the letter without insertion marks and waits until the pane has it.
    bool ShowPrintableLetter();
    // Writes the letter shown in the pane as a PDF with real text.
    bool SaveLetterAsPdf(const QString& file);

private:
    void OnEntryKeyReleased(int key);

    bool selectingPageByProgram_ = false;
    bool sending_ = false;
    bool listCancelled_ = false;
    QStringList reportedLeftOut_;  // pictures left out of the messages of the current send
    bool closeWhenSendEnds_ = false;
    class TransferThread* activeTransfer_ = nullptr;
    quillory::Charset companionCharset_ = quillory::Charset::Utf8;
    quillory::CatalogueRows catalogue_;
    std::vector<int> columnWidths_;
};
