/*
 * Shows a small non-modal progress window for long work that does not return to the event loop:
 * two text lines, a Cancel button and two bars, one for the current step and one for the whole
 * job. ShowProgressText, SetProgress and ReportProgress repaint at once through RepaintNow, which
 * on the first paint after showing waits for the window to be mapped; ShowState only sets values
 * and leaves painting to the event loop. Cancel and Escape only emit cancelRequested, and closing
 * from the frame is ignored, so hiding is left to code. Hiding resets the captions, the size and
 * the first-paint wait, so each showing starts alike.
 */
#include "app/progress_dialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <tuple>

QString AllLettersCaption(int done, int count, std::chrono::steady_clock::duration elapsed) {
    const QString all = QString("All %1 letters").arg(count);
    // No estimate before the first letter is done or once all are; done <= 0 also keeps the
    // division below from dividing by zero.
    if (done <= 0 || done >= count) return all;
    // Remaining time is elapsed × remaining / done in whole seconds: 120 s for 10 of 50 letters
    // gives 120 × 40 / 10 = 480 s.
    const long long seconds = std::chrono::duration_cast<std::chrono::seconds>(elapsed).count() * (count - done) / done;
    // Under a minute shows at least 1 s, so an estimate of 0 reads "about 1 s".
    if (seconds < 60) return all + QString(", about %1 s left").arg(std::max(seconds, 1LL));
    // Up to 99 minutes, rounded up: 480 s gives 8 min, 61 s gives 2 min.
    if (seconds < 100 * 60) return all + QString(", about %1 min left").arg((seconds + 59) / 60);
    // From 100 minutes on, hours and truncated minutes: 6000 s gives 1 h 40 min.
    return all + QString(", about %1 h %2 min left").arg(seconds / 3600).arg(seconds % 3600 / 60);
}

TLoadDlg::TLoadDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint) {
    setObjectName("TLoadDlg");
    setWindowTitle("Progress");
    setAccessibleName("Progress");
    setModal(false);
    // Showing the dialog leaves the keyboard with the window the person works in.
    setAttribute(Qt::WA_ShowWithoutActivating);
    auto* layout = new QVBoxLayout(this);
    Edit1 = new QLineEdit("Loading new template", this);
    Edit2 = new QLineEdit(this);
    for (auto* line : {Edit1, Edit2}) {
        line->setReadOnly(true);
        // The lines never take the keyboard, so showing texts does not move the focus.
        line->setFocusPolicy(Qt::NoFocus);
    }
    Edit1->setObjectName("Edit1");
    Edit1->setAccessibleName("Step");
    Edit2->setObjectName("Edit2");
    Edit2->setAccessibleName("Detail");
    Button1 = new QPushButton("Cancel", this);
    Button1->setObjectName("Button1");
    Button1->setAccessibleName("Cancel");
    // Not auto-default, so Enter pressed while the Cancel button has focus does not cancel.
    Button1->setAutoDefault(false);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar2 = new QProgressBar(this);
    ProgressBar1->setObjectName("ProgressBar1");
    ProgressBar1->setAccessibleName("Progress of this step");
    ProgressBar2->setObjectName("ProgressBar2");
    ProgressBar2->setAccessibleName("Overall progress");
    for (auto* bar : {ProgressBar1, ProgressBar2}) {
        bar->setRange(0, 100);
        bar->setValue(0);
    }
    Bar1Caption = new QLabel("This step", this);
    Bar1Caption->setObjectName("Bar1Caption");
    Bar2Caption = new QLabel("Overall", this);
    Bar2Caption->setObjectName("Bar2Caption");
    Bar1Caption->setBuddy(ProgressBar1);
    Bar2Caption->setBuddy(ProgressBar2);
    auto* bars = new QGridLayout;
    bars->setHorizontalSpacing(6);
    bars->setVerticalSpacing(2);
    bars->addWidget(Bar1Caption, 0, 0);
    bars->addWidget(ProgressBar1, 0, 1);
    bars->addWidget(Bar2Caption, 1, 0);
    bars->addWidget(ProgressBar2, 1, 1);
    bars->setColumnStretch(1, 1);
    layout->addWidget(Edit1);
    layout->addWidget(Edit2);
    layout->addWidget(Button1, 0, Qt::AlignHCenter);
    layout->addLayout(bars);
    // A small window of at least 323 x 130 pixels, lines without frames and thin bars; it
    // grows for a longer line.
    layout->setContentsMargins(8, 4, 8, 4);
    layout->setSpacing(2);
    for (auto* line : {Edit1, Edit2}) line->setFrame(false);
    for (auto* bar : {ProgressBar1, ProgressBar2}) {
        bar->setTextVisible(false);
        bar->setFixedHeight(12);
        bar->setAccessibleDescription(bar == ProgressBar1 ? Bar1Caption->text() : Bar2Caption->text());
    }
    // Larger fonts can make the layout's own minimum exceed 323 x 130, so the bigger of the two
    // wins.
    setMinimumSize(std::max(323, minimumSizeHint().width()), std::max(130, minimumSizeHint().height()));
    resize(minimumSize());
    connect(Button1, &QPushButton::clicked, this, &TLoadDlg::Button1Click);
}

void TLoadDlg::Button1Click() { emit cancelRequested(); }

void TLoadDlg::ShowProgressText(const QString& step, const QString& detail) {
    if (!isVisible()) show();
    if (!step.isEmpty()) Edit1->setText(step);
    if (!detail.isEmpty()) Edit2->setText(detail);
    FitTexts();
    ProgressBar1->setFocus();
    RepaintNow();
}

namespace {

// Moves the bar; true when it shows another position.
bool MoveBar(QProgressBar* bar, int position) {
    position = std::min(position, 100);
    // False when the bar already shows this position, so callers skip the repaint; at 100, a
    // further step moves nothing.
    if (bar->value() == position) return false;
    bar->setValue(position);
    return true;
}

} // namespace

void TLoadDlg::SetProgress(int position1, int position2) {
    // A negative position leaves that bar as it is.
    if (position1 >= 0 && MoveBar(ProgressBar1, position1)) RepaintNow(ProgressBar1);
    if (position2 >= 0 && MoveBar(ProgressBar2, position2)) RepaintNow(ProgressBar2);
}

void TLoadDlg::ReportProgress(int step1, int step2) {
    // Steps add to the current value and stop at 100: 40 plus 15 gives 55, 95 plus 10 gives 100.
    if (step1 > 0 && MoveBar(ProgressBar1, ProgressBar1->value() + step1)) RepaintNow(ProgressBar1);
    if (step2 > 0 && MoveBar(ProgressBar2, ProgressBar2->value() + step2)) RepaintNow(ProgressBar2);
}

void TLoadDlg::ShowState(const QString& step, const QString& detail, int position1, int position2) {
    if (!isVisible()) show();
    if (!step.isEmpty() && Edit1->text() != step) Edit1->setText(step);
    if (!detail.isEmpty() && Edit2->text() != detail) Edit2->setText(detail);
    FitTexts();
    if (position1 >= 0) MoveBar(ProgressBar1, position1);
    if (position2 >= 0) MoveBar(ProgressBar2, position2);
}

void TLoadDlg::SetBarCaptions(const QString& first, const QString& second) {
    // An empty text keeps that caption; the bar's accessible description follows its caption.
    for (auto [caption, bar, text] : {std::tuple{Bar1Caption, ProgressBar1, first}, {Bar2Caption, ProgressBar2, second}})
        if (!text.isEmpty() && caption->text() != text) {
            caption->setText(text);
            bar->setAccessibleDescription(text);
        }
    FitTexts();
}

void TLoadDlg::FitTexts() {
    int wanted = 0;
    for (QLineEdit* line : {Edit1, Edit2}) {
        const QMargins margins = line->textMargins();
        // The wider of the two texts, plus the line's text margins and two average characters of
        // room.
        wanted = std::max(wanted, line->fontMetrics().horizontalAdvance(line->text()) + margins.left() +
                                      margins.right() + 2 * line->fontMetrics().averageCharWidth());
    }
    const QMargins margins = layout()->contentsMargins();
    wanted += margins.left() + margins.right();
    wanted = std::max(wanted, layout()->minimumSize().width());
    // Without a screen, a 1024 x 768 area is assumed.
    const QRect screenArea = screen() ? screen()->availableGeometry() : QRect(0, 0, 1024, 768);
    // Never wider than nine tenths of the screen: 1920 pixels allow 1728.
    wanted = std::min(wanted, screenArea.width() * 9 / 10);
    // The dialog only grows here; hideEvent shrinks it back to its minimum.
    if (wanted > width()) resize(wanted, height());
    // A line longer than the screen allows shows its beginning.
    for (QLineEdit* line : {Edit1, Edit2}) line->setCursorPosition(0);
}

void TLoadDlg::RepaintNow(QWidget* part) {
    if (!isVisible()) return;
    // A window just shown is painted only once the display has mapped it; the work
    // between progress calls does not return to the event loop, so wait for that once.
    // Where mapping the dialog took the activation, the main window gets it back first.
    const bool firstPaint = !exposureAwaited_;
    if (firstPaint) {
        exposureAwaited_ = true;
        // Stops once the window is exposed and not active, or after 2 seconds; user input stays
        // excluded, so no click or key is handled in the middle of the work.
        QDeadlineTimer limit(2000);
        for (;;) {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            if (QApplication::activeWindow() == this) {
                GiveActivationBack();
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            }
            bool exposed = windowHandle() && windowHandle()->isExposed();
            if ((exposed && QApplication::activeWindow() != this) || limit.hasExpired()) break;
            QEventLoop wait;  // the display has not answered yet
            QTimer::singleShot(5, &wait, &QEventLoop::quit);
            // Waits 5 ms in a nested loop before asking again.
            wait.exec(QEventLoop::ExcludeUserInputEvents);
        }
    }
    if (firstPaint || !part) {
        repaint();  // the first paint after showing covers the whole dialog
    } else {
        // Later updates repaint only the bar that moved.
        part->repaint();
    }
}

void TLoadDlg::hideEvent(QHideEvent* event) {
    exposureAwaited_ = false;
    // Restores the default captions so the next showing starts with them.
    SetBarCaptions("This step", "Overall");
    resize(minimumSize());
    GiveActivationBack();
    QDialog::hideEvent(event);
}

// Closing from the frame or the keyboard is ignored.
void TLoadDlg::closeEvent(QCloseEvent* event) { event->ignore(); }

void TLoadDlg::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        Button1Click();  // Escape works like Cancel and does not close the dialog
        return;
    }
    QDialog::keyPressEvent(event);
}

void TLoadDlg::GiveActivationBack() {
    // Acts only when this dialog holds the activation and has a parent, whose top-level window
    // receives it.
    if (QApplication::activeWindow() == this && parentWidget()) parentWidget()->window()->activateWindow();
}

bool TLoadDlg::event(QEvent* event) {
    // The dialog's own handling runs first, then the activation is handed back.
    bool handled = QDialog::event(event);
    // Where showing the dialog took the activation (some platforms ignore the request not
    // to), a hidden dialog gives it back to the window the person works in.
    if (event->type() == QEvent::WindowActivate && !isVisible()) GiveActivationBack();
    return handled;
}
