// A notice whose centred lines move slowly from the bottom to the top, one step every
// 80 ms, 100 steps to a pass, starting over after each pass.
#pragma once

#include <QStringList>
#include <QTimer>
#include <QWidget>

class ScrollingNotice : public QWidget {
    Q_OBJECT
public:
    explicit ScrollingNotice(QWidget* parent = nullptr);

    void SetLines(const QStringList& lines);
    void Start();  // from the first step
    void Stop();   // and back to the first step
    int Step() const { return step_; }
    bool IsRunning() const { return timer_.isActive(); }

    static constexpr int kIntervalMs = 80;
    static constexpr int kStepsPerPass = 100;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QStringList lines_;
    QTimer timer_;
    int step_ = 0;
};
