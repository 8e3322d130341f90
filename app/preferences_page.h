// The "Preferences" page: insertion marks, when the preview refreshes, and the
// diagnostics options.
#pragma once

#include <QWidget>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QPushButton;

class PreferencesPage : public QWidget {
    Q_OBJECT
public:
    explicit PreferencesPage(QWidget* parent = nullptr);

    // The refresh policy: 0 on TAB, 1 as you type, 2 only on Refresh, -1 none chosen.
    int RefreshPolicy() const;
    void SetRefreshPolicy(int index);

    QCheckBox* CBPips;
    QGroupBox* RefreshRadios;
    QButtonGroup* RefreshGroup;
    QCheckBox* CBDiagnostic;
    QPushButton* Fm3Btn;
};
