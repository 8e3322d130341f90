// The "Information" page: a scrolling notice with short hints. Showing the page puts the
// information page (help/hlp6.htm with the version lines) into the browser pane.
#pragma once

#include <QWidget>

class ScrollingNotice;

class InformationPage : public QWidget {
    Q_OBJECT
public:
    explicit InformationPage(QWidget* parent = nullptr);

    static QStringList NoticeLines();
    // Called when the page becomes, or stops being, the visible page.
    void SetShown(bool shown);
    ScrollingNotice* LMDScrollText1;

signals:
    // TabSheet6Show: the page became visible.
    void showStatus();

private:
    bool shown_ = false;
};
