// Sending a letter to every recipient of a list, without any window: an address list is
// read as it goes, every recipient ends up in the send journal, a send that stopped can
// go on where it stopped or try the failed addresses only, temporary refusals are tried
// again, the messages may be paced and may share one connection. Runs on the thread
// that calls it (a worker thread in the program) and calls its owner back there.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

#include "engine/errors.h"
#include "engine/recipient_fields.h"
#include "mail/recipient_source.h"
#include "mail/send_journal.h"
#include "mail/smtp_transport.h"
#include "mail/temporary_refusal.h"

namespace quillory::mail {

enum class ListStart {
    FromTheTop,  // every line, in a new journal
    Resume,      // the lines the journal never tried
    FailedOnly,  // the lines whose latest entry is a refusal or a failure
};

struct ListSendSettings {
    bool keepConnection = false;  // one connection for the list instead of one per address
    int messagesPerMinute = 0;    // 0: no limit
    RetryRule retry{};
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
    // The message for one recipient (its address in UTF-8, as the list reads). May throw:
    // a SendError or another error counts as this recipient's failure.
    virtual OutgoingLetter LetterFor(const Recipient& recipient) = 0;
    // The recipient numbered `number` in the list, `position` of the `count` that this
    // send tries, is about to be sent.
    virtual void Starting(std::size_t position, std::size_t count, std::size_t number,
                          const Recipient& recipient) {
        (void)position, (void)count, (void)number, (void)recipient;
    }
    // Nothing goes out for `duration`: the pacing, or the pause before a retry.
    virtual void Waiting(std::chrono::milliseconds duration, bool beforeRetry) {
        (void)duration, (void)beforeRetry;
    }
    // A recipient is done and in the journal. `error` is the failure, when it was a SendError.
    virtual void Finished(const JournalEntry& entry, const SendError* error) { (void)entry, (void)error; }
    // A cancel cut the transfer to this recipient: not sent, and still to be sent.
    virtual void CancelledDuringTransfer(const Recipient& recipient, const SendError& error) {
        (void)recipient, (void)error;
    }
    // The journal cannot be written (said once, as a sentence); the letters still go out.
    virtual void JournalLost(const std::string& sentence) { (void)sentence; }
    // Asked between and during messages and while waiting; true stops the list.
    virtual bool CancelRequested() = 0;
    // Passed to each transfer: progress of the message and its cancel.
    virtual TransferObserver& Observer() = 0;
};

class ListChangedError : public EngineError {
public:
    ListChangedError()
        : EngineError(
              "The recipient list has changed since it was last sent, so that send cannot be continued. "
              "Send to the whole list again instead.") {}
};

struct ListSendSummary {
    std::size_t lines = 0;   // recipients in the list
    std::size_t toTry = 0;   // of those, the ones this send was to try
    std::size_t tried = 0;   // recipients this send tried
    std::size_t sent = 0;    // of those, sent
    std::size_t failed = 0;  // of those, refused or failed
    bool cancelled = false;
    // The journal's view once the send ended: all sends of this list together.
    std::size_t sentInAll = 0;
    std::size_t failedInAll = 0;
};

// Whether the journal was written for the list as it is now: every recipient it tried
// still has the address it names. When not, only a send from the top makes sense.
bool JournalFitsList(RecipientSource& list, const JournalState& journal);
bool JournalFitsList(const std::string& listPath, const JournalState& journal);

// Throws ListChangedError for Resume or FailedOnly when the journal does not fit the
// list, FileReadError when the list or the old journal cannot be read; the failures of
// single recipients go to the journal instead. A journal that cannot be written is
// told to the owner, and the send goes on without it. An empty `journalPath` keeps no
// journal.
ListSendSummary SendList(RecipientSource& list, const std::string& journalPath, ListStart start,
                         const SmtpServer& server, const ListSendSettings& settings, ListSendOwner& owner);
// The same for a one-address-a-line list file.
ListSendSummary SendList(const std::string& listPath, const std::string& journalPath, ListStart start,
                         const SmtpServer& server, const ListSendSettings& settings, ListSendOwner& owner);

}  // namespace quillory::mail
