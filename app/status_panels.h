// The main window's status bar: the status text, a second panel and the clock, which
// also takes what the window has left.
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

private:
    std::array<QLabel*, 3> panels_{};
};
