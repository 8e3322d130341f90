/*
 * Builds two plain toolbars stacked in this widget's vertical layout, and turns their use into
 * three signals and three window actions for the main window. The Refresh, Print and Preview
 * buttons only trigger their actions, so a click and the action's shortcut reach the same handler.
 * The language buttons form an exclusive group with ids 0, 1 and 2 for English, Spanish and
 * French. A flag shared by the press and click handlers tells a new choice apart from a click on
 * the button already down.
 */
#include "app/main_toolbars.h"

#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QLineEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>
#include <utility>

namespace {

constexpr const char* kSitesPlaceholder = "<Web Translation Sites>";

// Text-only button whose accessible name drops the mnemonic ampersand, so "&Print..." is read out
// as "Print...".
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

// The action's parent is the window and it is added there, so with WindowShortcut its key works
// anywhere inside that window but not in other top-level windows.
QAction* WindowAction(QWidget* window, const QString& name, const QString& text,
                      const QKeySequence& shortcut) {
    auto* action = new QAction(text, window);
    action->setObjectName(name);
    action->setShortcut(shortcut);
    action->setShortcutContext(Qt::WindowShortcut);
    window->addAction(action);
    return action;
}

}  // namespace

MainToolbars::MainToolbars(QWidget* window) {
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
    XLCBox->lineEdit()->setPlaceholderText(kSitesPlaceholder);
    XLCBox->setFixedWidth(228);
    for (QWidget* widget :
         std::initializer_list<QWidget*>{NewBtn1, PrintBtn1, PreviewBtn1, RefreshBtn1, HelpBtn1})
        main->addWidget(widget);
    main->addSeparator();
    main->addWidget(XLCBox);

    RefreshA1 = WindowAction(window, "RefreshA1", "Refresh", QKeySequence(Qt::Key_F5));
    PrintBtn = WindowAction(window, "PrintBtn", "Print...", QKeySequence::Print);
    PrintPreviewA = WindowAction(window, "PrintPreviewA", "Preview", {});
    connect(RefreshBtn1, &QToolButton::clicked, RefreshA1, &QAction::trigger);
    connect(PrintBtn1, &QToolButton::clicked, PrintBtn, &QAction::trigger);
    connect(PreviewBtn1, &QToolButton::clicked, PrintPreviewA, &QAction::trigger);
    // activated gives the chosen row; its text is trimmed, and a blank row or the placeholder text
    // emits nothing.
    connect(XLCBox, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        QString address = XLCBox->itemText(index).trimmed();
        if (!address.isEmpty() && address != QLatin1String(kSitesPlaceholder)) emit siteChosen(address);
    });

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
    // In an exclusive group a click on the checked button cannot uncheck it, so no toggle fires
    // for it; that is why the press and click handlers below are needed.
    LanguageButtons->setExclusive(true);
    // A click on the button already down loads the template again.
    auto pressedWhileDown = std::make_shared<bool>(false);
    connect(LanguageButtons, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        if (checked) emit languageToggled(id);
    });
    // The press comes before the toggle and the click, and records whether the pressed id was
    // already checked. With English down, pressing English sets true and its click emits
    // languageClickedAgain(0). Pressing Spanish sets false, its toggle emits languageToggled(1),
    // and its click emits nothing. std::exchange clears the flag on each click.
    connect(LanguageButtons, &QButtonGroup::idPressed, this,
            [this, pressedWhileDown](int id) { *pressedWhileDown = LanguageButtons->checkedId() == id; });
    connect(LanguageButtons, &QButtonGroup::idClicked, this, [this, pressedWhileDown](int id) {
        if (std::exchange(*pressedWhileDown, false)) emit languageClickedAgain(id);
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(main);
    layout->addWidget(languages);
}

void MainToolbars::SetButtonsEnabled(bool enabled) {
    // These eight buttons are set together. The sites box is left as it is, and the main window's
    // PcChange applies New's own rule afterwards.
    for (QWidget* button : std::initializer_list<QWidget*>{HelpBtn1, NewBtn1, PreviewBtn1, PrintBtn1,
                                                           RefreshBtn1, EngSB, EspanSB, FranSB})
        button->setEnabled(enabled);
}

void MainToolbars::ShowLanguage(int languageIndex) {
    // Checking by program also emits idToggled and so languageToggled. An index outside 0..2 finds
    // no button and changes nothing.
    if (QAbstractButton* button = LanguageButtons->button(languageIndex)) button->setChecked(true);
}

void MainToolbars::SetTranslationSites(const QStringList& addresses) {
    // Settings without a site, or with the placeholder as one, give no entry to choose.
    for (const QString& address : addresses)
        if (!address.trimmed().isEmpty() && address.trimmed() != QLatin1String(kSitesPlaceholder))
            XLCBox->addItem(address, address);
    XLCBox->setPlaceholderText(kSitesPlaceholder);
    // Index -1 leaves no entry chosen, so the edit shows the placeholder.
    XLCBox->setCurrentIndex(-1);
}
