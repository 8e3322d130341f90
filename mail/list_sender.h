// Sending a letter to every recipient of a list, without any window: an address list is
// read as it goes, every recipient ends up in the send journal, a send that stopped can
// go on with the addresses not yet sent or try the failed ones only, each address gets
// one letter, temporary refusals are tried again, the messages may be paced and may
// share one connection. Runs on the thread
// that calls it (a worker thread in the program) and calls its owner back there.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "engine/errors.h"
#include "engine/recipient_fields.h"
#include "mail/imap_append.h"
#include "mail/recipient_source.h"
#include "mail/send_journal.h"
#include "mail/send_journal_place.h"
#include "mail/smtp_transport.h"
#include "mail/temporary_refusal.h"

namespace quillory::mail {

enum class ListStart {
    FromTheTop,        // every recipient, in a new journal
    Resume,            // the addresses the journal never tried
    FailedOnly,        // the addresses whose latest entry is a refusal or a failure
    FailedAndUnknown,  // those, and the ones whose message may or may not have arrived
};

struct ListSendSettings {
    bool keepConnection = false;  // one connection for the list instead of one per address
    int messagesPerMinute = 0;    // 0: no limit
    RetryRule retry{};
    // The numbers of the recipients the person chose to leave out at the check before
    // sending, ascending: they are set aside ("skipped") like rows without an address.
    std::vector<std::size_t> leaveOut = {};
    // A recipient whose address an earlier one has gets a letter of their own too (a
    // family sharing an address), instead of being set aside; the journal still knows
    // the address as one.
    bool repeatsToo = false;
    // Each message the server took is copied to this mailbox's Sent folder; nothing: no copies.
    std::optional<ImapAccount> sentCopy = std::nullopt;
};

// One message, ready to go.
struct OutgoingLetter {
    std::string from;   // envelope sender
    std::string to;     // envelope recipient
    std::string bytes;  // as WriteMessage makes it
    // The envelope addresses of the copies: named in the message's Cc: header, or
    // blind (in no header). Each gets the message as a further RCPT TO.
    std::vector<std::string> cc = {};
    std::vector<std::string> bcc = {};

    // Every copy's address, Cc before Bcc.
    std::vector<std::string> Copies() const;
};

// The copies of a letter as its journal line keeps them: "Cc: a@example.org,
// b@example.org; Bcc: c@example.org"; empty without copies.
std::string CopiesText(const OutgoingLetter& letter);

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
    // The letter to this recipient went, but no copy of it is in the Sent folder: `error`
    // says why. In the journal as a "not copied" line; nothing is sent again for it.
    virtual void NotCopied(const JournalEntry& entry, const SendError& error) { (void)entry, (void)error; }
    // A cancel cut the transfer to this recipient: not sent, and still to be sent.
    virtual void CancelledDuringTransfer(const Recipient& recipient, const SendError& error) {
        (void)recipient, (void)error;
    }
    // The journal cannot be written (said once, as a sentence); the letters still go out.
    virtual void JournalLost(const std::string& sentence) { (void)sentence; }
    // The journal could not stay beside the list and is kept at `path` instead.
    virtual void JournalMoved(const std::string& path) { (void)path; }
    // Asked between and during messages and while waiting; true stops the list.
    virtual bool CancelRequested() = 0;
    // Passed to each transfer: progress of the message and its cancel.
    virtual TransferObserver& Observer() = 0;
};

// A list and its journal side by side: who already has the letter, who is still to go,
// and what in the journal the list does not explain. Read once before a send asks where
// to begin, and again as the send begins.
struct JournalReview {
    ListAddresses addresses;
    JournalState journal;
    std::size_t recipients = 0;
    std::size_t noAddress = 0;   // recipients without an address: they get no letter
    std::size_t repeats = 0;     // recipients whose address an earlier one has: one letter
    std::size_t haveLetter = 0;  // addresses of the list the journal says were sent
    std::size_t notTried = 0;    // addresses the journal never tried
    std::size_t mended = 0;      // of those, rows whose address was mended since (JournalState::Mended)
    std::size_t failed = 0;      // addresses whose latest entry is a refusal or a failure
    std::size_t unknown = 0;     // addresses whose message may or may not have arrived
};

// Reads the list through once and the journal at `journalPath` against it (a missing
// journal is an empty one). Throws FileReadError when either cannot be read.
JournalReview ReviewJournal(RecipientSource& list, const std::string& journalPath);

struct ListSendSummary {
    std::size_t lines = 0;    // recipients in the list
    std::size_t toTry = 0;    // of those, the ones this send was to try at the server
    std::size_t tried = 0;    // recipients this send tried
    std::size_t sent = 0;     // of those, sent
    std::size_t failed = 0;   // of those, refused or failed
    std::size_t unknown = 0;  // of those, the message reached the server but no answer came
    std::size_t skipped = 0;  // recipients this send set aside: no address, or a repeated one
    std::size_t notCopied = 0;  // of those sent, the ones without a copy in the Sent folder
    bool cancelled = false;
    // The journal's view once the send ended: all sends of this list together.
    std::size_t sentInAll = 0;
    std::size_t failedInAll = 0;
    std::size_t unknownInAll = 0;
    std::string journalPath;  // where the journal was kept; empty without one
};

// Sends the letter to the recipients `start` chooses, each address once; a recipient
// without an address is set aside ("skipped") and never tried at the server. The
// journal is the list's (JournalPlacesFor(listPath)); an empty `listPath` keeps none.
// Throws FileReadError when the list or the old journal cannot be read; the failures
// of single recipients go to the journal instead. A journal that cannot be written is
// told to the owner, and the send goes on without it.
ListSendSummary SendList(RecipientSource& list, const std::string& listPath, ListStart start,
                         const SmtpServer& server, const ListSendSettings& settings, ListSendOwner& owner);
// The same for a one-address-a-line list file.
ListSendSummary SendList(const std::string& listPath, ListStart start, const SmtpServer& server,
                         const ListSendSettings& settings, ListSendOwner& owner);

}  // namespace quillory::mail
