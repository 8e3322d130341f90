// The main window's status bar: the status text, a second panel and the clock, which
// also takes what the window has left; notices are shown over them for a while.
#pragma once

#include <QString>
#include <array>

class QLabel;
class QStatusBar;

class StatusPanels {
public:
    explicit StatusPanels(QStatusBar& bar);

    // Shows the text at once, also while the window is busy.
    void ShowStatus(const QString& text);
    void ShowClock(const QString& text);
    // A sentence the person should read once, such as what the program could not do in
    // the background; shown over the panels for a while, and kept for screen readers.
    void ShowNotice(const QString& text);

private:
    QStatusBar& bar_;
    std::array<QLabel*, 3> panels_{};
};
