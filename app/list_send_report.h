// What a list send tells the person: each kind of failure gets its box once, the same
// failure for later addresses is only collected, and at the end one summary box names
// every address that failed and why.
#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

class QWidget;
struct AddressResult;

class ListSendReport {
public:
    explicit ListSendReport(int count) : count_(count) {}

    // Notes an address's outcome. For a failure, `kind` names the box it would open
    // and `reason` goes to the summary; true when this kind has not had its box yet.
    bool Add(const AddressResult& result, const QString& kind, const QString& reason);
    bool HasFailures() const { return !failures_.isEmpty(); }
    // One box with the counts and, as its detail, the failed addresses with their reasons.
    void ShowSummary(QWidget* window) const;

    // "Sent 9,996 of 10,000; 4 failed".
    static QString SummaryText(int sent, int count, int failed);

private:
    int count_;
    int sent_ = 0;
    QStringList failures_;
    QSet<QString> kindsShown_;
};
