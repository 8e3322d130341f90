// Sending a letter to every line of a recipient list, without any window: the list is
// read as it goes, every address ends up in the send journal, a send that stopped can
// go on where it stopped or try the failed addresses only, temporary refusals are tried
// again, the messages may be paced and may share one connection. Runs on the thread
// that calls it (a worker thread in the program) and calls its owner back there.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

#include "engine/errors.h"
#include "mail/send_journal.h"
#include "mail/smtp_transport.h"
#include "mail/temporary_refusal.h"

namespace quillory::mail {

enum class ListStart {
    FromTheTop,   // every line, in a new journal
    Resume,       // the lines the journal never tried
    FailedOnly,   // the lines whose latest entry is a refusal or a failure
};

struct ListSendSettings {
    bool keepConnection = false;  // one connection for the list instead of one per address
    int messagesPerMinute = 0;    // 0: no limit
    RetryRule retry {};
};

// One message, ready to go.
struct OutgoingLetter {
    std::string from;   // envelope sender
    std::string to;     // envelope recipient
    std::string bytes;  // as WriteMessage makes it
};

class ListSendOwner {
public:
    virtual ~ListSendOwner() = default;
    // The message for one address (UTF-8, as the list line reads). May throw: a
    // SendError or another error counts as this address's failure.
    virtual OutgoingLetter LetterFor(const std::string& address) = 0;
    // Line `line` of `total` is about to be sent.
    virtual void Starting(std::size_t line, std::size_t total, const std::string& address) {
        (void)line, (void)total, (void)address;
    }
    // Nothing goes out for `duration`: the pacing, or the pause before a retry.
    virtual void Waiting(std::chrono::milliseconds duration, bool beforeRetry) { (void)duration, (void)beforeRetry; }
    // An address is done and in the journal.
    virtual void Finished(const JournalEntry& entry) { (void)entry; }
    // Asked between and during messages and while waiting; true stops the list.
    virtual bool CancelRequested() = 0;
    // Passed to each transfer: progress of the message and its cancel.
    virtual TransferObserver& Observer() = 0;
};

class ListChangedError : public EngineError {
public:
    ListChangedError()
        : EngineError("The recipient list has changed since it was last sent, so that send cannot be continued. "
                      "Send to the whole list again instead.") {}
};

struct ListSendSummary {
    std::size_t lines = 0;    // in the list
    std::size_t tried = 0;    // addresses this send tried
    std::size_t sent = 0;     // of those, sent
    std::size_t failed = 0;   // of those, refused or failed
    bool cancelled = false;
    // The journal's view once the send ended: all sends of this list together.
    std::size_t sentInAll = 0;
    std::size_t failedInAll = 0;
};

// Whether the journal was written for the list as it is now: every line it tried still
// holds the address it names. When not, only a send from the top makes sense.
bool JournalFitsList(const std::string& listPath, const JournalState& journal);

// Throws FileReadError for a list that cannot be read, FileError for a journal that
// cannot be written, ListChangedError for Resume or FailedOnly when the journal does
// not fit the list; the failures of single addresses go to the journal instead.
ListSendSummary SendList(const std::string& listPath, const std::string& journalPath, ListStart start,
                         const SmtpServer& server, const ListSendSettings& settings, ListSendOwner& owner);

} // namespace quillory::mail
