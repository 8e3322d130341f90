#include "app/main_window.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <functional>
#include <memory>
#include <utility>

#include "ui/browser_pane.h"
#include "app/diagnostics_window.h"
#include "app/email_page.h"
#include "ui/file_chooser.h"
#include "ui/guarded.h"
#include "app/information_page.h"
#include "ui/message_boxes.h"
#include "app/picture_slot.h"
#include "app/preferences_page.h"
#include "app/progress_dialog.h"
#include "app/templates_page.h"
#include "engine/date_text.h"

namespace {

QToolButton* ToolButton(const QString& name, const QString& caption, const QString& hint, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(caption);
    button->setAccessibleName(QString(caption).remove('&'));
    button->setToolTip(hint);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setAutoRaise(false);
    return button;
}

// Runs an action on every double-click a widget receives, on a row or not.
class DoubleClickWatcher : public QObject {
public:
    DoubleClickWatcher(QWidget* watched, std::function<void()> action)
        : QObject(watched), action_(std::move(action)) {
        watched->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonDblClick) action_();
        return false;
    }

private:
    std::function<void()> action_;
};

} // namespace

TForm1::TForm1(const QString& programDir, QWidget* parent) : QMainWindow(parent) {
    setObjectName("TForm1");
    setWindowTitle("Quillory");
    // Restored, the window is 739 x 529 and centred on the desktop.
    resize(739, 529);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    Folders = programDir.isEmpty() ? ProgramFolders::OfThisProgram() : ProgramFolders::Beside(programDir);
    ProgramDir = Folders.data;
    DeliveredDir = Folders.delivered;

    Pc = new QTabWidget;
    Pc->setObjectName("Pc");
    Pc->setAccessibleName("Pages");
    for (int page = 0; page < 3; ++page) {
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
    BuildToolbars(topLayout);

    CppWebBrowser1 = new BrowserPane;
    CppWebBrowser1->setObjectName("CppWebBrowser1");
    CppWebBrowser1->setAccessibleName("Letter preview");
    CppWebBrowser1->SetReadablePaths(ProgramReadablePaths(ProgramDir));
    // The letter shows the pictures of the four slots, wherever the person took them from.
    CppWebBrowser1->SetLetterPictures([this] {
        QStringList paths;
        for (const PictureSlot* slot : TemplatesTab->Images) paths << slot->Path();
        return paths;
    });
    auto* splitter = new QSplitter(Qt::Vertical);
    splitter->addWidget(top);
    splitter->addWidget(CppWebBrowser1);
    splitter->setStretchFactor(1, 1);
    splitter->setChildrenCollapsible(false);
    splitter->setSizes({top->sizeHint().height(), 4 * top->sizeHint().height()});
    setCentralWidget(splitter);
    BuildStatusBar();
    WireEntryBoxes();
    WireEmailPage();

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
    Timer2 = new QTimer(this);
    Timer2->setObjectName("Timer2");
    connect(Timer2, &QTimer::timeout, this, &TForm1::Timer2Timer);

    // The page's own show handling runs first, then the page-change handling, which
    // runs only for the person's choice of a tab.
    connect(Pc, &QTabWidget::currentChanged, this, [this](int index) {
        TabSheet6->SetShown(index == Pc->indexOf(TabSheet6));
        if (!selectingPageByProgram_) PcChange(index);
    });
    connect(TabSheet6, &InformationPage::showStatus, this, [this] { Guarded(this, [this] { ShowStatusExecute(); }); });

    auto* templates = TemplatesTab;
    connect(templates->LoadTemplateBtn, &QPushButton::clicked, this, &TForm1::LoadTemplateBtnClick);
    new DoubleClickWatcher(templates->LMDListBox1->viewport(), [this] { LMDListBox1DblClick(); });
    connect(templates->LMDFileOpenEdit1, &FileChooser::browseRequested, this, &TForm1::LMDFileOpenEdit1Browse);
    connect(templates->LMDFileOpenEdit1, &FileChooser::changed, this, &TForm1::LMDFileOpenEdit1Change);
    connect(templates->LMDListBox1, &QWidget::customContextMenuRequested, this,
            [templates](const QPoint& at) { templates->PopupMenu2->popup(templates->LMDListBox1->viewport()->mapToGlobal(at)); });
    connect(templates->Load1, &QAction::triggered, templates->LoadTemplateBtn, &QPushButton::click);
    connect(templates->ClearSelected1, &QAction::triggered, this, [this] {
        auto* item = TemplatesTab->LMDListBox1->currentItem();
        if (!item || !item->isSelected()) return;
        catalogue_.Remove(static_cast<size_t>(TemplatesTab->LMDListBox1->indexOfTopLevelItem(item)));
        ShowCatalogueRows(std::nullopt);
    });
    connect(templates->ClearList1, &QAction::triggered, this, [this] {
        catalogue_.Clear();
        ShowCatalogueRows(std::nullopt);
    });
    for (PictureSlot* slot : templates->Images)
        connect(slot, &QToolButton::clicked, this, [this, slot] { ImageXExecute(slot); });
    connect(EntryPages[2]->LetterOpenEd, &FileChooser::browseRequested, this, &TForm1::LetterOpenEdBrowse);
    connect(PreferencesTab->Fm3Btn, &QPushButton::clicked, this, [this] {
        if (Form3) Form3->ShowAndRaise();
    });

    // Timer2 starts the program's work once the window is up and the event loop runs.
    Timer2->setInterval(2000);
    Timer2->start();
    SetStatusText(ProgramDir);
}

TForm1::~TForm1() = default;

void TForm1::AttachWindows(TForm3* diagnostics, TLoadDlg* progress, QWidget* recipientEditor, QWidget* letterEditor) {
    Form3 = diagnostics;
    LoadDlg = progress;
    connect(LoadDlg, &TLoadDlg::cancelRequested, this, &TForm1::CancelTransfer);
    Form4 = recipientEditor;
    Form10 = letterEditor;
}

void TForm1::BuildToolbars(QVBoxLayout* layout) {
    auto* main = new QToolBar("Main toolbar");
    main->setObjectName("ToolBar1");
    NewBtn1 = ToolButton("NewBtn1", "&New", "Erase all the entries on this page", main);
    PrintBtn1 = ToolButton("PrintBtn1", "&Print...", "Print the letter on the default printer", main);
    PreviewBtn1 = ToolButton("PreviewBtn1", "Pre&view", "Show the printed letter before printing", main);
    RefreshBtn1 = ToolButton("RefreshBtn1", "&Refresh", "Show the letter with the latest entries (F5)", main);
    HelpBtn1 = ToolButton("HelpBtn1", "&Help", "Help for the page you are on", main);
    XLCBox = new QComboBox(main);
    XLCBox->setObjectName("XLCBox");
    XLCBox->setAccessibleName("Web Translation Sites");
    XLCBox->setToolTip("Open a web translation site in the preview");
    // The person may also type an address; only choosing an entry of the list opens one.
    XLCBox->setEditable(true);
    XLCBox->setInsertPolicy(QComboBox::NoInsert);
    XLCBox->lineEdit()->setPlaceholderText("<Web Translation Sites>");
    XLCBox->setFixedWidth(228);
    for (QWidget* widget : std::initializer_list<QWidget*> {NewBtn1, PrintBtn1, PreviewBtn1, RefreshBtn1, HelpBtn1})
        main->addWidget(widget);
    main->addSeparator();
    main->addWidget(XLCBox);

    RefreshA1 = new QAction("Refresh", this);
    RefreshA1->setObjectName("RefreshA1");
    RefreshA1->setShortcut(QKeySequence(Qt::Key_F5));
    RefreshA1->setShortcutContext(Qt::WindowShortcut);
    addAction(RefreshA1);
    PrintBtn = new QAction("Print...", this);
    PrintBtn->setObjectName("PrintBtn");
    PrintBtn->setShortcut(QKeySequence::Print);
    addAction(PrintBtn);
    PrintPreviewA = new QAction("Preview", this);
    PrintPreviewA->setObjectName("PrintPreviewA");
    addAction(PrintPreviewA);
    connect(RefreshA1, &QAction::triggered, this, [this] { Guarded(this, [this] { RefreshPreview(); }); });
    connect(PrintBtn, &QAction::triggered, this, &TForm1::PrintBtnExecute);
    connect(PrintPreviewA, &QAction::triggered, this, &TForm1::PrintPreviewAExecute);
    connect(RefreshBtn1, &QToolButton::clicked, RefreshA1, &QAction::trigger);
    connect(PrintBtn1, &QToolButton::clicked, PrintBtn, &QAction::trigger);
    connect(PreviewBtn1, &QToolButton::clicked, PrintPreviewA, &QAction::trigger);
    connect(NewBtn1, &QToolButton::clicked, this, &TForm1::NewBtn1Click);
    connect(HelpBtn1, &QToolButton::clicked, this, &TForm1::HelpBtn1Click);
    connect(XLCBox, qOverload<int>(&QComboBox::activated), this, &TForm1::XLCBoxChange);

    auto* languages = new QToolBar("Languages");
    languages->setObjectName("ToolBar2");
    EngSB = ToolButton("EngSB", "English", "Load the English variant of the template", languages);
    EspanSB = ToolButton("EspanSB", "Espanol", "Load the Spanish variant of the template", languages);
    FranSB = ToolButton("FranSB", "Francais", "Load the French variant of the template", languages);
    LanguageButtons = new QButtonGroup(this);
    int index = 0;
    for (QToolButton* button : {EngSB, EspanSB, FranSB}) {
        button->setCheckable(true);
        LanguageButtons->addButton(button, index++);
        languages->addWidget(button);
    }
    LanguageButtons->setExclusive(true);
    // A button pressed down by a click, a key or an accessible Toggle action loads its
    // language; a click on the button already down loads the template again.
    auto pressedWhileDown = std::make_shared<bool>(false);
    connect(LanguageButtons, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        if (checked && id != LanguageIndex) LanguageButtonClick(id);
    });
    connect(LanguageButtons, &QButtonGroup::idPressed, this,
            [this, pressedWhileDown](int id) { *pressedWhileDown = LanguageButtons->checkedId() == id; });
    connect(LanguageButtons, &QButtonGroup::idClicked, this, [this, pressedWhileDown](int id) {
        if (std::exchange(*pressedWhileDown, false)) LanguageButtonClick(id);
    });
    layout->addWidget(main);
    layout->addWidget(languages);
}

void TForm1::BuildStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setObjectName("StatusBar1");
    // Panels 350, 200 and 50 pixels wide; the last one also takes what the window has left.
    const int widths[] = {350, 200, 50};
    for (int i = 0; i < 3; ++i) {
        auto* panel = new QLabel;
        panel->setObjectName(QString("StatusPanel%1").arg(i));
        panel->setAccessibleName(i == 0 ? "Status" : i == 1 ? "Status panel 1" : "Clock");
        if (i < 2)
            panel->setFixedWidth(widths[i]);
        else
            panel->setMinimumWidth(widths[i]);
        panel->setTextInteractionFlags(Qt::TextSelectableByMouse);
        bar->addWidget(panel, i == 2 ? 1 : 0);
        StatusPanels[static_cast<size_t>(i)] = panel;
    }
}

void TForm1::SetStatusText(const QString& text) {
    StatusPanels[0]->setText(text);
    StatusPanels[0]->setAccessibleDescription(text);
    StatusPanels[0]->repaint();
}

void TForm1::LogLine(const QString& text) {
    if (Form3) Form3->LogLine(text);
}

std::vector<EntryBox> TForm1::AllEntryBoxes() const {
    std::vector<EntryBox> boxes;
    for (EntryPage* page : EntryPages) boxes.insert(boxes.end(), page->Boxes().begin(), page->Boxes().end());
    return boxes;
}

EntryBox* TForm1::FindEntryBox(int page, int tag) {
    if (page < 0 || page >= 3) return nullptr;
    for (const EntryBox& box : EntryPages[static_cast<size_t>(page)]->Boxes())
        if (box.tag == tag) return const_cast<EntryBox*>(&box);
    return nullptr;
}

void TForm1::Timer2Timer() {
    Timer2->stop();
    Timer1->start(900);
    Timer1Timer();
    Guarded(this, [this] {
        LoadCatalogue();
        RestoreSettings();
    });
    try {
        LoadTemplate(CurrentTemplate);
    } catch (const std::exception&) {
        MessageBoxes::ShowWarning(this, "Can't find last template.  Please select a new one.");
    }
    SetStatusText(ProgramDir);
}

void TForm1::Timer1Timer() {
    QString now = QString::fromStdString(quillory::DateTextNow());
    StatusPanels[2]->setText(now);
    StatusPanels[2]->setAccessibleDescription(now);
    // The clock also serves a Cancel that a transfer has not seen yet.
    if (LoadDlg && LoadDlg->CancelRequested()) CancelTransfer();
}

void TForm1::SelectPageByProgram(int index) {
    selectingPageByProgram_ = true;
    Pc->setCurrentIndex(index);
    selectingPageByProgram_ = false;
}

void TForm1::NewBtn1Click() {
    int page = Pc->currentIndex();
    if (page < 0 || page > 2) return;
    if (!MessageBoxes::AskOkCancel(this, "Warning", "This will erase all the entries on this page.")) return;
    for (const EntryBox& box : EntryPages[static_cast<size_t>(page)]->Boxes()) box.edit->clear();
}

void TForm1::PcChange(int index) {
    SetToolbarEnabled(true);
    NewBtn1->setEnabled(index >= 0 && index < 3);
}

void TForm1::SetToolbarEnabled(bool enabled) {
    for (QWidget* button : std::initializer_list<QWidget*> {HelpBtn1, NewBtn1, PreviewBtn1, PrintBtn1, RefreshBtn1,
                                                             EngSB, EspanSB, FranSB})
        button->setEnabled(enabled);
}

void TForm1::LanguageButtonClick(int languageIndex) {
    LanguageIndex = languageIndex;
    Guarded(this, [this] { LoadTemplate(TemplatesTab->LMDFileOpenEdit1->FileName()); });
}

void TForm1::closeEvent(QCloseEvent* event) {
    event->ignore();
    if (sending_) {
        // The send stops as Cancel stops it; the window closes once it has.
        closeWhenSendEnds_ = true;
        listCancelled_ = true;
        CancelTransfer();
        return;
    }
    closeWhenSendEnds_ = false;
    // Unsaved text in the letter editor or the recipient list editor brings their question.
    if (AllowQuit && !AllowQuit()) return;
    if (Form4 && !Form4->close()) return;
    // FormCloseQuery: the settings go to qlr.ini. When they cannot, the person decides.
    try {
        SaveSettings();
    } catch (const std::exception& error) {
        QString text = QString::fromUtf8(error.what()) +
                       "\n\nThe settings of this session could not be saved. Close Quillory anyway, or cancel to go "
                       "back?";
        if (!MessageBoxes::AskCloseOrCancel(this, "Error", text)) return;
    }
    for (QWidget* window : std::initializer_list<QWidget*> {Form3, Form4, Form10, LoadDlg})
        if (window) window->hide();
    event->accept();
    emit closedForGood();
}
