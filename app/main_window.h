// The main window: the entry pages, templates, e-mail and preferences pages above the
// toolbars and the browser pane that shows the letter. It is the spine that joins them:
// the letter's state lives in the LetterSession, the pages own their behaviour, sending
// runs in the LetterSender and printing in LetterPrinting.
#pragma once

#include <QMainWindow>
#include <array>
#include <functional>
#include <memory>

#include "app/letter_session.h"

class BrowserPane;
class EmailPage;
class EntryPage;
class InformationPage;
class LetterPrinting;
class LetterSender;
class MainToolbars;
class PreferencesPage;
class QLabel;
class RecipientPreview;
class SettingsKeeper;
class StatusPanels;
class QTabWidget;
class QTimer;
class TForm3;
class TLoadDlg;
class TemplatesPage;
struct WindowSettingsParts;

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    // The running program's folders (ProgramFolders) unless a program folder is given.
    explicit TForm1(const QString& programDir = {}, QWidget* parent = nullptr);
    ~TForm1() override;
    // The other windows, created after this one.
    void AttachWindows(TForm3* diagnostics, TLoadDlg* progress, QWidget* recipientEditor,
                       QWidget* letterEditor);

    // Loads a template and shows its letter; the errors of a step that fails are thrown.
    void LoadTemplate(const QString& path);
    void RefreshPreview();
    // Selects a page without the page-change handling that a person's choice runs.
    void SelectPageByProgram(int index);
    // Offers a list send that stopped before everyone had the letter (once the window is shown).
    void OfferUnfinishedSends();

public slots:
    void Timer2Timer();
    void Timer1Timer();
    void NewBtn1Click();
    void PcChange(int index);
    void PrintBtnExecute();
    void PrintPreviewAExecute();
    void HelpBtn1Click();
    void LanguageButtonClick(int languageIndex);

signals:
    // The window has closed for good: the program ends.
    void closedForGood();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    friend class ProgramWindows;  // joins the letter editor and recipient list editor to the pages

    void WireControls();
    void LoadVariant(const QString& variantPath);
    void ApplyCaptions();
    LetterValues CurrentValues() const;
    void ShowLetter(const std::string& letter);
    // The letter the pane shows: the boxes' values, for the recipient shown in list mode.
    std::string PaneLetter();
    // Printing waits for the end of a send.
    void PrintExecute(const std::function<void()>& print);
    void NavigateTo(const QString& address);
    void ShowStatusExecute();
    bool RefusedWhileSending(const QString& sentence);
    WindowSettingsParts SettingsParts();
    void LogLine(const QString& text);

    LetterSession session_;
    QTabWidget* Pc;
    std::array<EntryPage*, 3> EntryPages{};
    TemplatesPage* TemplatesTab;
    EmailPage* EmailTab;
    PreferencesPage* PreferencesTab;
    InformationPage* TabSheet6;
    MainToolbars* Toolbars;
    BrowserPane* CppWebBrowser1;
    RecipientPreview* RecipientBar;
    std::unique_ptr<StatusPanels> Status;
    QTimer* Timer1;
    QTimer* Timer2;
    TForm3* Form3 = nullptr;
    TLoadDlg* LoadDlg = nullptr;
    QWidget* Form4 = nullptr;
    QWidget* Form10 = nullptr;
    LetterPrinting* printing_ = nullptr;
    LetterSender* sender_ = nullptr;
    // Asked before the program ends, after a send has stopped; false keeps it running.
    std::function<bool()> AllowQuit;
    // Saves what the person types and chooses while they work.
    SettingsKeeper* keeper_ = nullptr;
    bool selectingPageByProgram_ = false;
    bool closeWhenSendEnds_ = false;
};
