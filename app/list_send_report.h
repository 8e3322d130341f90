// What a list send tells the person: each kind of failure gets its box once, the same
// failure for later recipients is only collected, and at the end the report window
// names every recipient that failed and why, then, apart, those whose outcome is
// unknown and those set aside without a letter. The send journal of the list keeps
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

    // Notes a failure; `kind` names the box it would open and `reason` goes to the
    // report. True when this kind has not had its box yet.
    bool Add(const AddressResult& result, const QString& kind, const QString& reason);
    // Notes a recipient whose outcome is unknown or who was set aside.
    void AddAside(const AddressResult& result);
    // Notes a recipient whose letter went but whose copy is not in the Sent folder.
    void AddNotCopied(const AddressResult& result);
    bool HasFailures() const {
        return !failures_.isEmpty() || !unknown_.isEmpty() || !skipped_.isEmpty() || !notCopied_.isEmpty();
    }
    // The failures, then those whose outcome is unknown, then those set aside, then the
    // letters without a copy in the Sent folder.
    QList<Failure> Failures() const { return failures_ + unknown_ + skipped_ + notCopied_; }

    // "Sent 9,996 of 10,000; 4 failed", with "; 2 unknown" and "; 3 skipped" when there
    // are any. `count` is every recipient the send went through, set aside or not.
    static QString SummaryText(int sent, int count, int failed, int unknown = 0, int skipped = 0);

private:
    QList<Failure> failures_, unknown_, skipped_;
    QList<Failure> notCopied_;
    QSet<QString> kindsShown_;
};
