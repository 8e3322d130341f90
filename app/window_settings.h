// qlr.ini: what the main window keeps from one run to the next. The window hands over
// the controls and the session whose state is kept.
#pragma once

#include <QStringList>
#include <array>
#include <functional>

class EmailPage;
class EntryPage;
class LetterSession;
class PreferencesPage;
class QTabWidget;
class TemplatesPage;

struct WindowSettingsParts {
    QTabWidget& pages;
    const std::array<EntryPage*, 3>& entryPages;
    TemplatesPage& templates;
    EmailPage& email;
    PreferencesPage& preferences;
    LetterSession& session;
    // Selects a page without the page-change handling that a person's choice runs.
    std::function<void(int)> selectPage;
};

// Everything goes to the file in one replacement, so a failure leaves it whole.
void SaveWindowSettings(const WindowSettingsParts& parts);
// Returns the web translation sites the file names.
QStringList RestoreWindowSettings(const WindowSettingsParts& parts);
