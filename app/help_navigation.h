// What the pane shows besides the letter: the help page of a tab page, a web address or a
// local file, and the information page built from the program's version.
#pragma once

#include <QString>

class BrowserPane;

// The help page of tab page `page` (hlp0.htm for the first).
QString HelpPagePath(const QString& deliveredDir, int page);
// Opens a web address, or a local file given by full path; an empty address clears the pane.
void NavigateBrowser(BrowserPane& pane, const QString& address);
// Builds the information page from hlp6.htm; FileReadError when it cannot be read.
void ShowInformationPage(BrowserPane& pane, const QString& deliveredDir);
