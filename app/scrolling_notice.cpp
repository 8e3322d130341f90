/*
 * Draws the lines as one block that climbs the widget: the timer moves a step counter and each
 * paint places the block from that step, so Start, Stop and SetLines only change the step or the
 * lines and ask for a repaint.
 */
#include "app/scrolling_notice.h"

#include <QPainter>

ScrollingNotice::ScrollingNotice(QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor(160, 160, 164));
    colours.setColor(QPalette::WindowText, Qt::black);
    setPalette(colours);
    timer_.setInterval(kIntervalMs);
    // After step 99 the counter wraps to 0, and the next pass starts from below.
    connect(&timer_, &QTimer::timeout, this, [this] {
        step_ = (step_ + 1) % kStepsPerPass;
        update();
    });
}

void ScrollingNotice::SetLines(const QStringList& lines) {
    lines_ = lines;
    setAccessibleDescription(lines.join('\n'));
    update();
}

void ScrollingNotice::Start() {
    step_ = 0;
    timer_.start();
    update();
}

void ScrollingNotice::Stop() {
    timer_.stop();
    step_ = 0;
    update();
}

void ScrollingNotice::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Once the pen's extra right and bottom pixel is counted, the frame sits one pixel in from
    // each edge.
    QRect frame = rect().adjusted(1, 1, -2, -2);
    painter.setPen(palette().color(QPalette::Light));
    painter.drawRect(frame);
    int lineHeight = fontMetrics().height();
    int textHeight = lineHeight * static_cast<int>(lines_.size());
    // One pass moves the block from just below the bottom edge to just above the top.
    int travel = height() + textHeight;
    int top = height() - travel * step_ / kStepsPerPass;
    painter.setPen(palette().color(QPalette::WindowText));
    for (int i = 0; i < lines_.size(); ++i)
        painter.drawText(QRect(0, top + i * lineHeight, width(), lineHeight), Qt::AlignHCenter, lines_[i]);
}
