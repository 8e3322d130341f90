// qlr.ini: what the main window keeps from one run to the next. The window hands over
// the controls and the session whose state is kept. The entry texts also go to the
// loaded template's companion file, which keeps them per template.
#pragma once

#include <QStringList>
#include <array>
#include <functional>

class EmailPage;
class EntryPage;
class LetterSession;
class PreferencesPage;
class QObject;
class QTabWidget;
class QWidget;
class TemplatesPage;

struct WindowSettingsParts {
    QWidget& window;
    QTabWidget& pages;
    const std::array<EntryPage*, 3>& entryPages;
    TemplatesPage& templates;
    EmailPage& email;
    PreferencesPage& preferences;
    LetterSession& session;
    // Selects a page without the page-change handling that a person's choice runs.
    std::function<void(int)> selectPage;
};

// At close: everything, the password where the secret store decides, and one more run.
// Each file goes in one replacement, so a failure leaves it whole; both files are tried
// and the first failure is thrown.
void SaveWindowSettings(const WindowSettingsParts& parts);
// While the person works: what they typed and chose, without the password (it goes to
// the secret store at close) and without counting a run. Nothing is written to a file
// whose values are already there. Throws as SaveWindowSettings.
void KeepWindowSettings(const WindowSettingsParts& parts);
// Returns the web translation sites the file names.
QStringList RestoreWindowSettings(const WindowSettingsParts& parts);
// Calls `changed` on every change of what the two functions above keep, for as long as
// `context` lives.
void WatchWindowSettings(const WindowSettingsParts& parts, QObject* context, const std::function<void()>& changed);
