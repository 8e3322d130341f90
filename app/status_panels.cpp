/*
 * Lays out three labels in a status bar (the status, a second panel and a clock) and writes text
 * into them, also giving each text to screen readers as a description.
 */
#include "app/status_panels.h"

#include <QLabel>
#include <QStatusBar>

StatusPanels::StatusPanels(QStatusBar& bar) : bar_(bar) {
    bar.setObjectName("StatusBar1");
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
        // Stretch 1 lets the clock panel take the width the other two leave.
        bar.addWidget(panel, i == 2 ? 1 : 0);
        panels_[static_cast<size_t>(i)] = panel;
    }
}

void StatusPanels::ShowStatus(const QString& text) {
    panels_[0]->setText(text);
    panels_[0]->setAccessibleDescription(text);
    // repaint paints at once, so the text shows even before control returns to the event loop.
    panels_[0]->repaint();
}

void StatusPanels::ShowClock(const QString& text) {
    panels_[2]->setText(text);
    panels_[2]->setAccessibleDescription(text);
}

void StatusPanels::ShowNotice(const QString& text) {
    constexpr int kNoticeMs = 30000;
    // A temporary message lasting 30 s, which may cover the panels while it shows.
    bar_.showMessage(text, kNoticeMs);
    bar_.setAccessibleDescription(text);
}
