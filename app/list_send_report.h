// What a list send tells the person: each kind of failure gets its box once, the same
// failure for later addresses is only collected, and at the end one summary box names
// every address that failed and why. Each address also goes into the send journal
// beside the list, at once, so that a crash or a kill loses nothing.
#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <utility>

class QWidget;
struct AddressResult;
namespace quillory::mail {
class SendJournal;
}

class ListSendReport {
public:
    // Starts a new journal at `journalPath`, replacing an older one, or, when not
    // `fresh`, goes on with the one there.
    ListSendReport(int count, const QString& journalPath, bool fresh = true);
    ~ListSendReport();

    // The journal of a list file.
    static QString JournalPath(const QString& listFile) { return listFile + ".journal"; }
    // Why the journal cannot be written, once; empty when it can.
    QString TakeJournalProblem() { return std::exchange(journalProblem_, QString()); }

    // Notes an address's outcome, in the journal too. For a failure, `kind` names the box it would open
    // and `reason` goes to the summary; true when this kind has not had its box yet.
    // `line` is the address's line in the list.
    bool Add(const AddressResult& result, int line, const QString& kind, const QString& reason);
    bool HasFailures() const { return !failures_.isEmpty(); }
    // One box with the counts and, as its detail, the failed addresses with their reasons.
    void ShowSummary(QWidget* window) const;

    // "Sent 9,996 of 10,000; 4 failed".
    static QString SummaryText(int sent, int count, int failed);

private:
    void Journal(const AddressResult& result, int line, const QString& reason);
    void JournalLost();

    int count_;
    int sent_ = 0;
    QStringList failures_;
    QSet<QString> kindsShown_;
    QString journalPath_;
    std::unique_ptr<quillory::mail::SendJournal> journal_;
    QString journalProblem_;
};
