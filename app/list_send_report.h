// What a list send tells the person: each kind of failure gets its box once, the same
// failure for later recipients is only collected, and at the end the report window
// names every recipient that failed and why. The send journal beside the list keeps
// each outcome as it happens (the mail core writes it).
#pragma once

#include <QList>
#include <QSet>
#include <QString>

struct AddressResult;

class ListSendReport {
public:
    struct Failure {
        int number = 0;  // the line of an address list, the row of a table
        QString address;
        QString reason;
    };

    // The journal of a list file.
    static QString JournalPath(const QString& listFile) { return listFile + ".journal"; }

    // Notes a failure; `kind` names the box it would open and `reason` goes to the
    // report. True when this kind has not had its box yet.
    bool Add(const AddressResult& result, const QString& kind, const QString& reason);
    bool HasFailures() const { return !failures_.isEmpty(); }
    const QList<Failure>& Failures() const { return failures_; }

    // "Sent 9,996 of 10,000; 4 failed".
    static QString SummaryText(int sent, int count, int failed);

private:
    QList<Failure> failures_;
    QSet<QString> kindsShown_;
};
