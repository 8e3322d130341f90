// Where a list send begins. When the list's journal tells of an earlier send of the same
// list, the person chooses: go on where it stopped, send to the failed ones only, or
// start again from the top.
#pragma once

#include <QList>
#include <QString>

class QWidget;

struct ListSendStart {
    bool go = true;     // false: the person cancelled
    bool fresh = true;  // a new journal; otherwise the old one goes on
    QList<int> lines;   // the list lines to send, from 1
};

ListSendStart ChooseListSendStart(QWidget* window, const QString& listFile, int lineCount);
