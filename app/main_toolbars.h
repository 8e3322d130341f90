// The main window's two toolbars: New, Print, Preview, Refresh, Help and the web
// translation sites; then the three language buttons. The actions behind Refresh, Print
// and Preview carry the window's shortcuts.
#pragma once

#include <QWidget>

class QAction;
class QButtonGroup;
class QComboBox;
class QToolButton;

class MainToolbars : public QWidget {
    Q_OBJECT
public:
    // The actions are added to `window`, so their shortcuts work wherever the focus is.
    explicit MainToolbars(QWidget* window);

    // SetToolbarEnabled: the buttons, not the translation sites.
    void SetButtonsEnabled(bool enabled);
    // Shows the language of the loaded template as the button down.
    void ShowLanguage(int languageIndex);
    // The sites of the settings file; none is chosen.
    void SetTranslationSites(const QStringList& addresses);

    QToolButton *NewBtn1, *PrintBtn1, *PreviewBtn1, *RefreshBtn1, *HelpBtn1;
    QToolButton *EngSB, *EspanSB, *FranSB;
    QButtonGroup* LanguageButtons;
    QComboBox* XLCBox;
    QAction *RefreshA1, *PrintBtn, *PrintPreviewA;

signals:
    // A language button went down, by a click, a key or an accessible Toggle action.
    void languageToggled(int languageIndex);
    // The button already down was clicked: the template is to be loaded again.
    void languageClickedAgain(int languageIndex);
    // A translation site was chosen from the list.
    void siteChosen(const QString& address);
};
