/*
 * Sends a letter to each row of a recipient list and records each outcome in a send journal.
 * SendList first reads the whole list through ReviewJournal to index addresses and read the
 * earlier journal, then decides one Step per row. It opens the journal, carrying the old outcomes
 * over when a new one takes over, and reads the list a second time. For each row it either records
 * a skip, or has the owner build the letter and sends it paced and with retries, over one kept
 * session or a connection per message, then records the outcome and optionally files a sent copy.
 * The owner hears progress, waits, cancels and each result, and its cancel is checked before each
 * row and during every wait. At the end the journal is read back for totals across all sends.
 */
#include "mail/list_sender.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "mail/mail_address.h"
#include "mail/send_pacing.h"
#include "mail/sent_copy.h"

namespace quillory::mail {

namespace {

using Clock = std::chrono::steady_clock;

// What a send does with one recipient.
enum class Step { Send, Leave, NoAddress, Repeat, LeftOut };

// `first` is the first row with this row's address, and 0 when the row has none. From the top, row
// 5 repeating row 2's address is a Repeat, or a Send when repeats are allowed. The outcome is read
// at `first`, so a repeat that is allowed follows what the journal says of the first row. Resume
// sends only rows with no recorded outcome, FailedOnly only Refused or Failed ones, and
// FailedAndUnknown any recorded outcome other than Sent.
Step StepFor(ListStart start, const JournalReview& review, std::size_t number, bool repeatsToo) {
    const std::size_t first = review.addresses.FirstWithAddressOf(number);
    const bool fresh = start == ListStart::FromTheTop;
    // Rows without an address and repeated addresses are set aside by the sends that
    // go through the whole list; the others only look at the addresses they retry.
    const bool wholeList = fresh || start == ListStart::Resume;
    if (first == 0) return wholeList ? Step::NoAddress : Step::Leave;
    if (first != number && !repeatsToo) return wholeList ? Step::Repeat : Step::Leave;
    if (fresh) return Step::Send;
    const std::optional<SendOutcome> outcome = review.journal.OutcomeAt(first);
    switch (start) {
        case ListStart::Resume:
            return outcome ? Step::Leave : Step::Send;
        case ListStart::FailedOnly:
            return outcome == SendOutcome::Refused || outcome == SendOutcome::Failed ? Step::Send : Step::Leave;
        case ListStart::FailedAndUnknown:
            return outcome && *outcome != SendOutcome::Sent ? Step::Send : Step::Leave;
        case ListStart::FromTheTop:
            break;
    }
    return Step::Send;
}

// Sleeps in short steps so that a Cancel ends the wait soon; false when it did.
bool WaitUnlessCancelled(Clock::duration duration, ListSendOwner& owner) {
    // Cancel is checked at least every 50 ms. A zero duration returns at once, and a cancel raised
    // by the end of the wait still counts.
    for (auto end = Clock::now() + duration; Clock::now() < end;) {
        if (owner.CancelRequested()) return false;
        std::this_thread::sleep_for(
            std::min<Clock::duration>(end - Clock::now(), std::chrono::milliseconds(50)));
    }
    return !owner.CancelRequested();
}

// The journal as far as it can be written: once it cannot, the owner hears it and the
// send goes on without one.
class JournalKeeper {
public:
    // Without a list path there is no journal, no warning and an empty Path. path_ starts as the
    // intended place so that a failure to open is reported with that path, and the owner is told
    // when the journal actually opened elsewhere.
    JournalKeeper(const JournalPlaces& places, bool fresh, ListSendOwner& owner,
                  const std::function<void(SendJournal&)>& carryOver)
        : path_(places.beside), owner_(owner) {
        if (places.beside.empty()) return;
        try {
            journal_ = std::make_unique<SendJournal>(OpenJournalForSend(places, fresh, carryOver));
            path_ = journal_->Path();
            if (path_ != places.beside) owner_.JournalMoved(path_);
        } catch (const std::exception&) {
            Lost();
        }
    }
    void Record(std::size_t number, SendOutcome outcome, const std::string& address, const std::string& detail,
                std::uint64_t row, const std::string& copies = {}) {
        if (!journal_) return;
        try {
            journal_->Record(number, outcome, address, detail, std::time(nullptr), row, copies);
        } catch (const std::exception&) {
            Lost();
        }
    }
    void RecordNotCopied(std::size_t number, const std::string& address, const std::string& detail,
                         std::uint64_t row) {
        if (!journal_) return;
        try {
            journal_->RecordNotCopied(number, address, detail, std::time(nullptr), row);
        } catch (const std::exception&) {
            Lost();
        }
    }
    // Where the journal is, while it can be written.
    std::string Path() const { return journal_ ? path_ : std::string(); }

private:
    // After the reset every later Record returns early, so the owner hears of the loss only once
    // and the send goes on.
    void Lost() {
        journal_.reset();
        owner_.JournalLost(
            "The send journal \"" + path_ +
            "\" cannot be written, so this send is not recorded in it. The letters still go out.");
    }
    std::string path_;
    ListSendOwner& owner_;
    std::unique_ptr<SendJournal> journal_;
};

// Hands a copy only the cancel of the owner's observer: the progress shown is the letter's.
class CancelOnly : public TransferObserver {
public:
    explicit CancelOnly(TransferObserver& observer) : observer_(observer) {}
    bool CancelRequested() override { return observer_.CancelRequested(); }
    void CancelAvailable(std::function<void()> cancelNow) override { observer_.CancelAvailable(std::move(cancelNow)); }

private:
    TransferObserver& observer_;
};

// Sends one message, paced and with its retries. Throws what the last attempt threw;
// `inTransfer` tells whether that came from a transfer rather than a wait.
void SendPacedWithRetries(const OutgoingLetter& letter, const SmtpServer& server, SmtpSession* session,
                          SendPacing& pacing, const RetryRule& retry, ListSendOwner& owner,
                          bool& inTransfer) {
    // inTransfer stays false during the pacing wait, so a cancel thrown from the wait is not taken
    // for one cut mid-transfer; it turns true only just before transmitting.
    auto attempt = [&] {
        inTransfer = false;
        if (auto wait = pacing.WaitBefore(Clock::now()); wait > Clock::duration::zero()) {
            owner.Waiting(std::chrono::ceil<std::chrono::milliseconds>(wait), false);
            if (!WaitUnlessCancelled(wait, owner))
                throw SendError(SendError::Kind::Cancelled, "Sending was cancelled.");
        }
        // Pacing counts from the moment each transfer starts, after any wait.
        pacing.Started(Clock::now());
        inTransfer = true;
        // A kept session carries every message of the send; without one, TransmitMessage is used
        // for each message. The envelope gets the copies as well as the main address.
        if (session)
            session->Transmit(letter.from, letter.to, letter.bytes, owner.Observer(), letter.Copies());
        else
            TransmitMessage(server, letter.from, letter.to, letter.bytes, owner.Observer(), letter.Copies());
    };
    // Between retries the owner is told of the pause, flagged as a retry wait, and a cancel during
    // the pause makes this return false.
    SendWithRetries(attempt, retry, [&](std::chrono::milliseconds pause) {
        inTransfer = false;
        owner.Waiting(pause, true);
        return WaitUnlessCancelled(pause, owner);
    });
}

}  // namespace

// Cc addresses first, then Bcc, with duplicates kept as they are.
std::vector<std::string> OutgoingLetter::Copies() const {
    std::vector<std::string> copies = cc;
    copies.insert(copies.end(), bcc.begin(), bcc.end());
    return copies;
}

// Cc {a, b} with Bcc {c} gives "Cc: a, b; Bcc: c"; Bcc alone gives "Bcc: c"; no copies give an
// empty string.
std::string CopiesText(const OutgoingLetter& letter) {
    auto joined = [](const std::vector<std::string>& addresses) {
        std::string text;
        for (const std::string& address : addresses) text += (text.empty() ? "" : ", ") + address;
        return text;
    };
    std::string text;
    if (!letter.cc.empty()) text = "Cc: " + joined(letter.cc);
    if (!letter.bcc.empty()) text += (text.empty() ? "Bcc: " : "; Bcc: ") + joined(letter.bcc);
    return text;
}

// The list is read to its end once. The address index must be sealed before FirstWithAddressOf is
// asked and before the journal is read against it.
JournalReview ReviewJournal(RecipientSource& list, const std::string& journalPath) {
    JournalReview review;
    list.Restart();
    Recipient recipient;
    std::vector<std::uint64_t> rows;  // RowPrint by number - 1
    for (std::size_t number = 0; list.Next(recipient, number);) {
        review.addresses.Add(recipient.address);
        rows.push_back(RowPrint(recipient));
    }
    review.addresses.Seal();
    if (!journalPath.empty()) review.journal = JournalState::FromFile(journalPath, review.addresses);
    // Each row falls into exactly one count: no address, repeat, not tried, sent, unknown, or
    // failed, and failed takes every other recorded outcome. Mended counts only among untried
    // rows.
    review.recipients = review.addresses.Count();
    for (std::size_t number = 1; number <= review.recipients; ++number) {
        const std::size_t first = review.addresses.FirstWithAddressOf(number);
        if (first == 0) {
            ++review.noAddress;
            continue;
        }
        if (first != number) {
            ++review.repeats;
            continue;
        }
        const std::optional<SendOutcome> outcome = review.journal.OutcomeAt(first);
        if (!outcome) {
            ++review.notTried;
            if (review.journal.Mended(number, rows[number - 1])) ++review.mended;
        }
        else if (*outcome == SendOutcome::Sent)
            ++review.haveLetter;
        else if (*outcome == SendOutcome::Unknown)
            ++review.unknown;
        else
            ++review.failed;
    }
    return review;
}

ListSendSummary SendList(RecipientSource& list, const std::string& listPath, ListStart start,
                         const SmtpServer& server, const ListSendSettings& settings, ListSendOwner& owner) {
    const JournalPlaces places = listPath.empty() ? JournalPlaces {} : JournalPlacesFor(listPath);
    const bool fresh = start == ListStart::FromTheTop;
    // A send from the top reads no old journal, so every first row that has an address is sent.
    JournalReview review = ReviewJournal(list, fresh ? std::string() : places.Current());
    ListSendSummary summary;
    summary.lines = review.recipients;
    // Keeping a Step byte per row, rather than the rows themselves, lets the list be read again as
    // the send goes.
    std::vector<std::uint8_t> steps(summary.lines);  // a byte a recipient: the list is read as it goes
    for (std::size_t number = 1; number <= summary.lines; ++number) {
        Step step = StepFor(start, review, number, settings.repeatsToo);
        // The binary search needs leaveOut sorted, and only rows that would be sent can become
        // LeftOut.
        if (step == Step::Send && std::binary_search(settings.leaveOut.begin(), settings.leaveOut.end(), number))
            step = Step::LeftOut;
        steps[number - 1] = static_cast<std::uint8_t>(step);
        // toTry is the total shown in progress as "n of toTry".
        summary.toTry += step == Step::Send ? 1 : 0;
    }
    // What the old journal knew, for a new one that takes over from it.
    auto carryOver = [&](SendJournal& journal) {
        list.Restart();
        Recipient recipient;
        for (std::size_t number = 0; list.Next(recipient, number);) {
            if (review.addresses.FirstWithAddressOf(number) != number) continue;
            if (auto outcome = review.journal.OutcomeAt(number); outcome == SendOutcome::Sent)
                journal.Record(number, *outcome, recipient.address, "", std::time(nullptr), RowPrint(recipient));
        }
        for (const auto& entries : {review.journal.Failures(), review.journal.Unknowns()})
            for (const JournalEntry& entry : entries)
                journal.Record(entry.line, entry.outcome, entry.address, entry.detail, std::time(nullptr), entry.row);
    };
    JournalKeeper journal(places, fresh, owner, carryOver);
    summary.journalPath = journal.Path();
    SendPacing pacing(settings.messagesPerMinute);
    std::unique_ptr<SmtpSession> session;
    if (settings.keepConnection) session = std::make_unique<SmtpSession>(server);
    std::unique_ptr<SentCopies> copies;
    if (settings.sentCopy) copies = std::make_unique<SentCopies>(*settings.sentCopy);

    // Restart is needed because the review, and possibly carryOver, have read the list to its end.
    list.Restart();
    Recipient recipient;
    for (std::size_t number = 0; list.Next(recipient, number);) {
        // A row beyond those counted in the review, as when the list grew between reads, is left
        // alone.
        const Step step = number <= steps.size() ? static_cast<Step>(steps[number - 1]) : Step::Leave;
        if (step == Step::Leave) continue;
        // Cancel is checked only before a row that is recorded; rows that are left are passed over
        // without a check.
        if (owner.CancelRequested()) {
            summary.cancelled = true;
            break;
        }
        const std::string& address = recipient.address;
        if (step != Step::Send) {
            const std::string detail =
                step == Step::NoAddress ? std::string("no address, so no letter")
                : step == Step::LeftOut ? std::string("left out at the check before sending")
                                        : "the same address as line " +
                                              std::to_string(review.addresses.FirstWithAddressOf(number)) +
                                              ", which gets the one letter";
            journal.Record(number, SendOutcome::Skipped, address, detail, RowPrint(recipient));
            ++summary.skipped;
            owner.Finished({{}, number, SendOutcome::Skipped, address, detail}, nullptr);
            continue;
        }
        // The first argument is this letter's 1-based place among the toTry letters, the third its
        // row number.
        owner.Starting(summary.tried + 1, summary.toTry, number, recipient);
        SendOutcome outcome = SendOutcome::Sent;
        std::string detail;
        std::optional<SendError> failure;
        bool inTransfer = false;
        OutgoingLetter letter;
        std::string envelopeCopies;  // the envelope's other addresses, for the journal
        try {
            // An address with a control character fails as an address error before any letter is
            // built, and is recorded like any other failure.
            if (HasControlCharacter(address))
                throw SendError(SendError::Kind::Address, ControlCharacterSentence(address));
            letter = owner.LetterFor(recipient);
            envelopeCopies = CopiesText(letter);
            SendPacedWithRetries(letter, server, session.get(), pacing, settings.retry, owner, inTransfer);
        } catch (const SendError& error) {
            // A cancel confirmed before the message went stops the list with nothing recorded, so
            // a later Resume sends this row.
            if (error.kind() == SendError::Kind::Cancelled && !error.unconfirmed()) {
                // Not sent, and not this recipient's fault: it stays to be sent.
                if (inTransfer) owner.CancelledDuringTransfer(recipient, error);
                summary.cancelled = true;
                break;
            }
            outcome = OutcomeOf(error);
            detail = DetailOf(error);
            failure = error;
        } catch (const std::exception& error) {
            outcome = SendOutcome::Failed;
            detail = error.what();
        }
        // envelopeCopies is empty when the failure came before the letter was built.
        journal.Record(number, outcome, address, detail, RowPrint(recipient), envelopeCopies);
        // The letter went and is in the journal; its copy comes after, and whatever
        // becomes of the copy, the letter is not sent again.
        if (outcome == SendOutcome::Sent && copies) {
            CancelOnly cancel(owner.Observer());
            // A copy that fails is recorded, counted and reported to the owner, but the letter's
            // outcome stays Sent.
            if (std::optional<SendError> notCopied = copies->Copy(letter.bytes, cancel)) {
                journal.RecordNotCopied(number, address, notCopied->what(), RowPrint(recipient));
                ++summary.notCopied;
                owner.NotCopied({{}, number, SendOutcome::Sent, address, notCopied->what()}, *notCopied);
            }
        }
        // Each tried row adds one to exactly one of sent, unknown or failed; refused letters count
        // as failed here.
        ++summary.tried;
        (outcome == SendOutcome::Sent      ? summary.sent
         : outcome == SendOutcome::Unknown ? summary.unknown
                                           : summary.failed) += 1;
        owner.Finished({{}, number, outcome, address, detail}, failure ? &*failure : nullptr);
        if (failure && failure->kind() == SendError::Kind::Cancelled) {
            // Cut after the whole message had gone: recorded as unknown, and the list stops.
            summary.cancelled = true;
            break;
        }
    }
    // The totals across all sends come from reading the journal back; if that fails, they keep
    // their defaults.
    if (!summary.journalPath.empty()) {
        try {
            JournalState after = JournalState::FromFile(summary.journalPath, review.addresses);
            summary.sentInAll = after.SentCount();
            summary.failedInAll = after.FailedCount();
            summary.unknownInAll = after.UnknownCount();
        } catch (const std::exception&) {
            // A journal that cannot be read back counts nothing beyond this send.
        }
    }
    return summary;
}

// The rows come from the address lines of the file at listPath, which also places the journal.
ListSendSummary SendList(const std::string& listPath, ListStart start, const SmtpServer& server,
                         const ListSendSettings& settings, ListSendOwner& owner) {
    AddressLineSource list(listPath);
    return SendList(list, listPath, start, server, settings, owner);
}

}  // namespace quillory::mail
