/*
 * Builds the program's main window: the entry pages and the Templates, Email, Preferences and
 * Information tabs with the toolbars above a splitter, the recipient bar and letter preview below
 * it, and a status bar. AttachWindows must hand in the diagnostics and progress windows before
 * Timer2 fires, because the start-up sequence loads the last template under the progress dialog. A
 * template load first stores the entries typed for the template being left, then selects the new
 * one, shows its stored entries and renders its variant. While LetterSender is busy, loads and
 * prints are refused, and a close waits for the cancelled send to end.
 */
#include "app/main_window.h"
#include "app/unfinished_send_offer.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/diagnostics_window.h"
#include "app/email_page.h"
#include "app/entry_page.h"
#include "app/help_navigation.h"
#include "app/information_page.h"
#include "app/letter_printing.h"
#include "app/letter_sender.h"
#include "app/list_recipients.h"
#include "app/main_toolbars.h"
#include "app/preferences_page.h"
#include "app/progress_dialog.h"
#include "app/recipient_preview.h"
#include "app/refresh_triggers.h"
#include "app/scrolling_notice.h"
#include "app/sent_copy_box.h"
#include "app/password_store.h"
#include "app/settings_keeper.h"
#include "app/startup_trace.h"
#include "app/status_panels.h"
#include "app/templates_page.h"
#include "app/window_settings.h"
#include "engine/date_text.h"
#include "engine/entry_layout.h"
#include "engine/errors.h"
#include "mail/letter_pdf.h"
#include "mail/sent_folder.h"
#include "ui/browser_pane.h"
#include "ui/file_chooser.h"
#include "ui/guarded.h"
#include "ui/message_boxes.h"
#include "ui/text_codec.h"

// An empty programDir takes the folders of the running program; any other value places the
// session's folders beside that directory.
TForm1::TForm1(const QString& programDir, QWidget* parent)
    : QMainWindow(parent),
      session_(programDir.isEmpty() ? ProgramFolders::OfThisProgram() : ProgramFolders::Beside(programDir)) {
    setObjectName("TForm1");
    setWindowTitle("Quillory");
    // Restored, the window is 739 x 529 and centred on the desktop.
    resize(739, 529);
    // The window's own centre is moved onto the centre of the screen's available area; without a
    // primary screen the window is not moved.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    Pc = new QTabWidget;
    Pc->setObjectName("Pc");
    Pc->setAccessibleName("Pages");
    // Entry pages take tabs 0 to kEntryPageCount-1 in order, so a tab index below kEntryPageCount
    // is also the page index. NewBtn1Click, PcChange and ApplyCaptions rely on this, and
    // HelpBtn1Click relies on Information being the last tab.
    for (int page = 0; page < quillory::kEntryPageCount; ++page) {
        EntryPages[static_cast<size_t>(page)] = new EntryPage(page);
        Pc->addTab(EntryPages[static_cast<size_t>(page)], QString("Page %1").arg(page + 1));
    }
    TemplatesTab = new TemplatesPage;
    EmailTab = new EmailPage;
    PreferencesTab = new PreferencesPage;
    TabSheet6 = new InformationPage;
    Pc->addTab(TemplatesTab, "Templates");
    Pc->addTab(EmailTab, "Email");
    Pc->addTab(PreferencesTab, "Preferences");
    Pc->addTab(TabSheet6, "Information");

    auto* top = new QWidget;
    auto* topLayout = new QVBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    topLayout->setSpacing(2);
    topLayout->addWidget(Pc);
    Toolbars = new MainToolbars(this);
    topLayout->addWidget(Toolbars);

    CppWebBrowser1 = new BrowserPane;
    CppWebBrowser1->setObjectName("CppWebBrowser1");
    CppWebBrowser1->setAccessibleName("Letter preview");
    CppWebBrowser1->SetReadablePaths(ProgramReadablePaths(session_.ProgramDir()));
    // The letter shows the pictures of the four slots, wherever the person took them from.
    CppWebBrowser1->SetLetterPictures([this] {
        QStringList paths;
        for (const LetterPicture& picture : TemplatesTab->Pictures()) paths << picture.path;
        return paths;
    });
    RecipientBar = RecipientPreview::ForEmailPage(session_, *EmailTab, EntryPages);
    auto* preview = new QWidget;
    auto* previewLayout = new QVBoxLayout(preview);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    previewLayout->addWidget(RecipientBar);
    previewLayout->addWidget(CppWebBrowser1, 1);
    auto* splitter = new QSplitter(Qt::Vertical);
    splitter->addWidget(top);
    splitter->addWidget(preview);
    splitter->setStretchFactor(1, 1);
    splitter->setChildrenCollapsible(false);
    // The preview starts at four times the top part's hinted height, e.g. 200 and 800 pixels, and
    // stretch factor 1 also gives it any later growth.
    splitter->setSizes({top->sizeHint().height(), 4 * top->sizeHint().height()});
    setCentralWidget(splitter);
    Status = std::make_unique<StatusPanels>(*statusBar());
    connect(EmailTab->PasswordStore, &MailPasswordStore::noStoreAnswers, this,
            [this](const QString& sentence) { Status->ShowNotice(sentence); });
    // The printer works on this window's pane. Its second callback updates the recipient bar
    // before handing out the entries the bar shows, so printing never uses entries older than the
    // bar's latest update.
    printing_ = new LetterPrinting(
        this, *CppWebBrowser1, session_, [this] { return CurrentValues(); },
        [this] {
            RecipientBar->Update();
            return RecipientBar->ShownEntries();
        });
    connect(printing_, &LetterPrinting::told, this, [this](const QString& sentence) { Status->ShowStatus(sentence); });

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
    Timer2 = new QTimer(this);
    Timer2->setObjectName("Timer2");
    connect(Timer2, &QTimer::timeout, this, &TForm1::Timer2Timer);
    WireControls();

    // Timer2 starts the program's work once the window is up and the event loop runs.
    Timer2->setInterval(startup_trace::WithoutWait() ? 0 : 2000);
    Timer2->start();
    startup_trace::Mark("start-up timer set");
    Status->ShowStatus(session_.ProgramDir());
}

TForm1::~TForm1() = default;

void TForm1::WireControls() {
    // Every edit box on the entry pages and the Email page is watched. Whatever RefreshTriggers
    // decides, the refresh runs through Guarded like the other handlers here.
    auto* refresh = new RefreshTriggers(this, *Toolbars->RefreshA1, *Toolbars->RefreshBtn1, *PreferencesTab,
                                        [this] { Guarded(this, [this] { RefreshPreview(); }); });
    for (const EntryPage* page : EntryPages)
        for (const EntryBox& box : page->Boxes()) refresh->Watch(box.edit);
    for (const EntryBox& box : EmailTab->Boxes()) refresh->Watch(box.edit);
    // The page's own show handling runs first, then the page-change handling, which
    // runs only for the person's choice of a tab.
    connect(Pc, &QTabWidget::currentChanged, this, [this](int index) {
        TabSheet6->SetShown(index == Pc->indexOf(TabSheet6));
        if (!selectingPageByProgram_) PcChange(index);
    });
    connect(TabSheet6, &InformationPage::showStatus, this,
            [this] { Guarded(this, [this] { ShowStatusExecute(); }); });
    // A template chosen on the Templates page goes straight to LoadTemplate, which itself refuses
    // during a send.
    TemplatesTab->Attach(session_, [this](const QString& path) { LoadTemplate(path); });
    connect(PreferencesTab->Fm3Btn, &QPushButton::clicked, this, [this] {
        if (Form3) Form3->ShowAndRaise();
    });
    // The Sent folder's server box shows the server it stands for while it is empty.
    connect(EmailTab->ServerEd, &QLineEdit::textChanged, this, [this](const QString& smtp) {
        PreferencesTab->SentCopy->ShowDefaultServer(
            QString::fromStdString(quillory::mail::ImapHostFor(smtp.toStdString())));
    });
    connect(Toolbars->RefreshA1, &QAction::triggered, this,
            [this] { Guarded(this, [this] { RefreshPreview(); }); });
    connect(RecipientBar, &RecipientPreview::shownChanged, this,
            [this] { Guarded(this, [this] { RefreshPreview(); }); });
    connect(RecipientBar, &RecipientPreview::printAllRequested, this,
            [this] { PrintExecute([this] { printing_->PrintAllToPdf(RecipientBar->Recipients(), EmailTab->RecipListEd->FileName()); }); });
    connect(Toolbars->PrintBtn, &QAction::triggered, this, &TForm1::PrintBtnExecute);
    connect(Toolbars->PrintPreviewA, &QAction::triggered, this, &TForm1::PrintPreviewAExecute);
    connect(Toolbars->NewBtn1, &QToolButton::clicked, this, &TForm1::NewBtn1Click);
    connect(Toolbars->HelpBtn1, &QToolButton::clicked, this, &TForm1::HelpBtn1Click);
    connect(Toolbars, &MainToolbars::siteChosen, this, &TForm1::NavigateTo);
    // ShowLanguage checks a button by program, and that also arrives here. Comparing with the
    // session's index keeps such a check from loading the template a second time.
    connect(Toolbars, &MainToolbars::languageToggled, this, [this](int id) {
        if (id != session_.LanguageIndex()) LanguageButtonClick(id);
    });
    connect(Toolbars, &MainToolbars::languageClickedAgain, this, &TForm1::LanguageButtonClick);
    // The keeper writes the window settings and shows its notices in the status bar.
    // WatchWindowSettings reports each change to it, and Timer2Timer's keeper_->Start is where
    // keeping begins.
    keeper_ = new SettingsKeeper([this] { KeepWindowSettings(SettingsParts()); },
                                 [this](const QString& text) { Status->ShowNotice(text); }, this);
    WatchWindowSettings(SettingsParts(), keeper_, [this] { keeper_->Changed(); });
}

void TForm1::AttachWindows(TForm3* diagnostics, TLoadDlg* progress, QWidget* recipientEditor,
                           QWidget* letterEditor) {
    // diagnostics and progress are dereferenced here, and LoadDlg is used again in every template
    // load. Both must therefore be non-null, and this call must come before Timer2 fires. The
    // other two windows may be null, which closeEvent checks.
    Form3 = diagnostics;
    LoadDlg = progress;
    Form4 = recipientEditor;
    Form10 = letterEditor;
    Form3->ShowSession(session_);
    sender_ = new LetterSender(
        this, session_, *LoadDlg, *PreferencesTab, [this] { return CurrentValues(); },
        [this] { return EntryCaptionsOf({EntryPages.begin(), EntryPages.end()}); });
    EmailTab->Attach(*sender_, session_.ProgramDir() + "/db");
    connect(LoadDlg, &TLoadDlg::cancelRequested, sender_, [this] { sender_->Cancel(); });
    // Letters sent as PDF attachments are printed as Print all letters to PDF prints them.
    sender_->SetLetterPdfMaker([this](const std::vector<quillory::Recipient>& recipients, const QString& folder) {
        return printing_->WriteEachLetterAsPdf(
            recipients, folder,
            [](const quillory::Recipient& recipient) {
                return QString::fromStdString(quillory::mail::LetterPdfFile(recipient));
            },
            "Printing the letters to send");
    });
    connect(sender_, &LetterSender::told, this, [this](const QString& sentence) { Status->ShowStatus(sentence); });
    // A close asked for during a send happens once the send has stopped.
    connect(sender_, &LetterSender::finished, this, [this] {
        // singleShot(0) makes close run again from the event loop, after the sender's finished
        // handling has returned.
        if (closeWhenSendEnds_) QTimer::singleShot(0, this, &QWidget::close);
    });
}

void TForm1::LogLine(const QString& text) {
    if (Form3) Form3->LogLine(text);
}

void TForm1::Timer2Timer() {
    startup_trace::Mark("start-up sequence begins");
    // Stopping first makes the start-up sequence run only once. The clock then ticks every 900 ms
    // and is drawn at once, without waiting for its first tick.
    Timer2->stop();
    Timer1->start(900);
    Timer1Timer();
    Guarded(this, [this] {
        TemplatesTab->LoadCatalogue();
        startup_trace::Mark("catalogue loaded");
        Toolbars->SetTranslationSites(RestoreWindowSettings(SettingsParts()));
        startup_trace::Mark("settings read");
    });
    // Only a std::exception from this load is taken as a missing last template; after it, the
    // status and keeper steps below still run.
    try {
        LoadTemplate(session_.CurrentTemplate());
        startup_trace::Mark("template loaded");
    } catch (const std::exception&) {
        MessageBoxes::ShowWarning(this, "Can't find last template.  Please select a new one.");
    }
    Status->ShowStatus(session_.ProgramDir());
    keeper_->Start();  // what was kept is back: from now on changes are kept
}

void TForm1::Timer1Timer() {
    Status->ShowClock(QString::fromStdString(quillory::DateTextNow()));
}

void TForm1::SelectPageByProgram(int index) {
    // currentChanged is emitted during setCurrentIndex, so the flag set around the call tells the
    // tab handler that the change came from the program, and PcChange is skipped.
    selectingPageByProgram_ = true;
    Pc->setCurrentIndex(index);
    selectingPageByProgram_ = false;
}

WindowSettingsParts TForm1::SettingsParts() {
    // The parts are built anew on each call. The page selector they carry goes through
    // SelectPageByProgram, so tabs restored from settings do not count as the person's choice.
    return {*this, *Pc, EntryPages, *TemplatesTab, *EmailTab, *PreferencesTab, session_, [this](int index) {
                SelectPageByProgram(index);
            }};
}

void TForm1::NewBtn1Click() {
    int page = Pc->currentIndex();
    // Only entry pages have entries to erase: the Templates, Email, Preferences and Information
    // tabs return at once, and so does no tab (-1).
    if (page < 0 || page >= quillory::kEntryPageCount) return;
    if (!MessageBoxes::AskOkCancel(this, "Warning", "This will erase all the entries on this page.")) return;
    EntryPages[static_cast<size_t>(page)]->Clear();
}

void TForm1::PcChange(int index) {
    // ShowStatusExecute disables every toolbar button; a tab chosen by the person enables them
    // again, except New, which works only on entry pages.
    Toolbars->SetButtonsEnabled(true);
    Toolbars->NewBtn1->setEnabled(index >= 0 && index < quillory::kEntryPageCount);
}

void TForm1::LanguageButtonClick(int languageIndex) {
    if (RefusedWhileSending("A template cannot be loaded while the letter is being sent.")) {
        // On refusal, the toggled button goes back to the session's language, and the
        // languageToggled guard then ignores that toggle.
        Toolbars->ShowLanguage(session_.LanguageIndex());
        return;
    }
    // The language is stored first because the load that follows reads it back from the session,
    // for SelectTemplate and for ShowLanguage.
    session_.SetLanguageIndex(languageIndex);
    Guarded(this, [this] { LoadTemplate(TemplatesTab->TemplateFileName()); });
}

// The letter must not change under a send, so loading and printing wait for its end.
bool TForm1::RefusedWhileSending(const QString& sentence) {
    if (!sender_ || !sender_->Busy()) return false;
    MessageBoxes::ShowMessage(this, sentence + " Wait until sending has ended, or press Cancel to stop it.");
    return true;
}

void TForm1::LoadTemplate(const QString& path) {
    if (RefusedWhileSending("A template cannot be loaded while the letter is being sent.")) return;
    Status->ShowStatus(session_.ProgramDir());
    TemplatesTab->ShowTemplatePath(path);
    try {
        // The entries on the pages still belong to the template being left, so they are stored
        // before SelectTemplate switches templates; only a FileError is caught here.
        session_.StoreEntries(CurrentValues().entries);
    } catch (const quillory::FileError& error) {
        // A companion file that cannot be read or written must not keep every other
        // template from loading: say what was not kept and go on.
        MessageBoxes::ShowWarning(
            this, QString::fromUtf8(error.what()) + "\nThe entries typed for that template were not saved.");
    }
    // The path SelectTemplate returns is the one LoadVariant reads; the companion file and its
    // stored entries are loaded and shown before that.
    const QString variantPath = session_.SelectTemplate(path);
    Toolbars->ShowLanguage(session_.LanguageIndex());
    session_.LoadCompanion();
    const EntryTexts stored = session_.StoredEntries();
    for (EntryPage* page : EntryPages) page->ShowTexts(stored);

    LoadDlg->ShowProgressText("Loading template", variantPath);
    LoadDlg->SetProgress(0, 0);
    LoadDlg->ReportProgress(2, 0);
    try {
        LoadVariant(variantPath);
    } catch (...) {
        LoadDlg->hide();  // a step that failed leaves no progress window behind
        throw;
    }
    // Only a load that threw nothing is added to the catalogue.
    TemplatesTab->AddCatalogueEntry();
}

// The steps of a load after the companion file has been read, under the progress dialog.
void TForm1::LoadVariant(const QString& variantPath) {
    if (!session_.ReadTemplate(variantPath)) {
        LoadDlg->hide();
        MessageBoxes::ShowMessage(this, variantPath);
    }
    LoadDlg->SetProgress(0, 0);
    LoadDlg->ReportProgress(13, 0);
    if (PreferencesTab->CBDiagnostic->isChecked() && Form3) Form3->ShowAndRaise();
    LoadDlg->ReportProgress(20, 0);
    TemplatesTab->LoadTemplatePictures([this](const QString& line) { LogLine(line); });
    setWindowTitle("Quillory Template [" + QFileInfo(variantPath).fileName() + "]");
    LoadDlg->ReportProgress(20, 0);
    ApplyCaptions();
    RecipientBar->Update(true);  // the list's columns are matched to the new captions
    std::string letter = PaneLetter();
    LoadDlg->ReportProgress(20, 0);
    ShowLetter(letter);
    LoadDlg->ReportProgress(20, 0);
    LoadDlg->hide();
}

void TForm1::ApplyCaptions() {
    const SubstitutionModel& subs = session_.Substitutions();
    for (EntryPage* page : EntryPages) {
        LogLine(QString("Changing captions on page %1").arg(page->PageIndex()));
        page->ApplyCaptions(subs);
    }
    // Tab captions come from substitution keys equal to the page number times 100: page 1 looks up
    // "100" for tab 0, and page 3 looks up "300" for tab 2. A missing key keeps the old caption.
    for (int i = 1; i <= quillory::kEntryPageCount; ++i) {
        QString key = QString::number(i * 100);
        if (subs.HasKey(key)) Pc->setTabText(i - 1, subs.Lookup(key));
    }
    for (EntryPage* page : EntryPages) {
        page->ApplyFieldVisibility();
        // A hidden page is also disabled, so Ctrl+Tab and assistive technology skip it.
        bool used = !Pc->tabText(page->PageIndex()).contains("Unused");
        Pc->setTabVisible(page->PageIndex(), used);
        Pc->setTabEnabled(page->PageIndex(), used);
    }
}

LetterValues TForm1::CurrentValues() const {
    LetterValues values;
    for (const EntryPage* page : EntryPages) page->ReadTexts(values.entries);
    // The letter body file is the one chosen on the third entry page (index 2).
    values.letterBodyPath = EntryPages[2]->LetterOpenEd->FileName();
    values.pictures = TemplatesTab->Pictures();
    return values;
}

void TForm1::ShowLetter(const std::string& letter) {
    CppWebBrowser1->ShowInBrowser(ToByteArray(letter), session_.TemplateCharset());
}

std::string TForm1::PaneLetter() {
    RecipientBar->Update();
    // Update runs first so the shown entries passed to Assemble match what the recipient bar
    // displays.
    return session_.Assemble(CurrentValues(), PreferencesTab->CBPips->isChecked(), LetterReader::Pane,
                             RecipientBar->ShownEntries());
}

void TForm1::RefreshPreview() {
    // LetterPrinting was given this same pane, so a refresh during a print-all would put the
    // preview letter in the middle of its work. Without a template, nothing is assembled.
    if (session_.HasTemplate() && !printing_->PrintingAll()) ShowLetter(PaneLetter());
}

void TForm1::PrintExecute(const std::function<void()>& print) {
    // Every print path passes through here: it is refused during a send, and otherwise runs
    // through Guarded.
    if (!RefusedWhileSending("The letter cannot be printed while it is being sent.")) Guarded(this, print);
}

void TForm1::PrintBtnExecute() {
    PrintExecute([this] { printing_->Print(); });
}

void TForm1::PrintPreviewAExecute() {
    PrintExecute([this] { printing_->Preview(); });
}

void TForm1::HelpBtn1Click() {
    Guarded(this, [this] {
        int page = Pc->currentIndex();
        // The last tab is Information, whose page is shown from the delivered folder; any other
        // tab opens the help page for its index.
        if (page + 1 == Pc->count()) return ShowInformationPage(*CppWebBrowser1, session_.DeliveredDir());
        NavigateTo(HelpPagePath(session_.DeliveredDir(), page));
    });
}

void TForm1::NavigateTo(const QString& address) {
    NavigateBrowser(*CppWebBrowser1, address);
    Status->ShowStatus(address);
}

void TForm1::ShowStatusExecute() {
    // The buttons stay disabled until the person changes tab, when PcChange enables them again.
    Toolbars->SetButtonsEnabled(false);
    ShowInformationPage(*CppWebBrowser1, session_.DeliveredDir());
    TabSheet6->LMDScrollText1->Start();
}

void TForm1::closeEvent(QCloseEvent* event) {
    // The event stays ignored until every check below has passed. Only then is it accepted and
    // closedForGood emitted, which main connects to quitting.
    event->ignore();
    if (sender_ && sender_->Busy()) {
        // The send stops as Cancel stops it, without reports; the window closes once it has.
        closeWhenSendEnds_ = true;
        sender_->Cancel(true);
        return;
    }
    // Cleared here so that a close the person backs out of below is not repeated when a later send
    // finishes.
    closeWhenSendEnds_ = false;
    // Unsaved text in the letter editor or the recipient list editor brings their question.
    if (AllowQuit && !AllowQuit()) return;
    if (Form4 && !Form4->close()) return;
    // FormCloseQuery: the settings go to qlr.ini. When they cannot, the person decides.
    // A close before the start-up sequence has shown them writes nothing: the window
    // holds none of them yet, and writing it would wipe what the last session kept.
    try {
        if (!Timer2->isActive()) SaveWindowSettings(SettingsParts());
    } catch (const std::exception& error) {
        QString text =
            QString::fromUtf8(error.what()) +
            "\n\nThe settings of this session could not be saved. Close Quillory anyway, or cancel to go "
            "back?";
        if (!MessageBoxes::AskCloseOrCancel(this, "Error", text)) return;
    }
    // Windows that AttachWindows never supplied are still null and are skipped.
    for (QWidget* window : std::initializer_list<QWidget*>{Form3, Form4, Form10, LoadDlg})
        if (window) window->hide();
    keeper_->Stop();
    event->accept();
    emit closedForGood();
}

void TForm1::OfferUnfinishedSends() {
    // Does nothing until AttachWindows has made the sender. The call goes to the free function,
    // not back to this method; main calls this 200 ms after Timer2's timeout.
    if (sender_) ::OfferUnfinishedSends(this, session_, *sender_, *EmailTab);
}
