// The small "Progress" window: a step line, a detail line, a Cancel button and two bars,
// each with a caption saying what it measures. It grows to show its lines whole, stays on
// top, cannot be closed by the user and does not block the main window.
#pragma once

#include <QDialog>
#include <chrono>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

// The caption of a list send's overall bar: "All 30 letters", and once letters are done
// the time the rest will take at the pace so far ("All 30 letters, about 4 min left").
QString AllLettersCaption(int done, int count, std::chrono::steady_clock::duration elapsed);

class TLoadDlg : public QDialog {
    Q_OBJECT
public:
    explicit TLoadDlg(QWidget* parent = nullptr);

    // Shows the dialog if hidden; an empty text leaves its line as it was.
    void ShowProgressText(const QString& step, const QString& detail);
    // A position of 0 or more becomes the bar's position; a negative one changes nothing.
    void SetProgress(int position1, int position2);
    // A step above 0 is added to the bar's position (which stops at 100).
    void ReportProgress(int step1, int step2);
    // Work running beside the event loop: the lines and bars as they stand now (an empty
    // text or a negative position leaves that part as it is), painted with the next
    // frame rather than at once. Shows the dialog if hidden.
    void ShowState(const QString& step, const QString& detail, int position1, int position2);
    // What the bars measure, as their captions say; an empty text leaves a caption as it is.
    // Hiding the dialog brings back the captions "This step" and "Overall".
    void SetBarCaptions(const QString& first, const QString& second);

    QLineEdit* Edit1;
    QLineEdit* Edit2;
    QPushButton* Button1;
    QProgressBar* ProgressBar1;
    QProgressBar* ProgressBar2;
    QLabel* Bar1Caption;
    QLabel* Bar2Caption;

public slots:
    void Button1Click();

signals:
    void cancelRequested();

protected:
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    // Paints the dialog, or only the part that changed, before returning.
    void RepaintNow(QWidget* part = nullptr);
    void GiveActivationBack();
    // Wide enough for the lines and captions as they read now, within the screen.
    void FitTexts();
    bool exposureAwaited_ = false;
};
