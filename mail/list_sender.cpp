#include "mail/list_sender.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <thread>

#include "mail/mail_address.h"
#include "mail/send_pacing.h"

namespace quillory::mail {

namespace {

using Clock = std::chrono::steady_clock;

bool ShouldSend(ListStart start, const JournalState& journal, std::size_t number) {
    switch (start) {
        case ListStart::FromTheTop:
            return true;
        case ListStart::Resume:
            return !journal.Outcome(number);
        case ListStart::FailedOnly: {
            auto outcome = journal.Outcome(number);
            return outcome && *outcome != SendOutcome::Sent;
        }
    }
    return false;
}

// Sleeps in short steps so that a Cancel ends the wait soon; false when it did.
bool WaitUnlessCancelled(Clock::duration duration, ListSendOwner& owner) {
    for (auto end = Clock::now() + duration; Clock::now() < end;) {
        if (owner.CancelRequested()) return false;
        std::this_thread::sleep_for(
            std::min<Clock::duration>(end - Clock::now(), std::chrono::milliseconds(50)));
    }
    return !owner.CancelRequested();
}

std::string ControlCharacterSentence(const std::string& address) {
    return "The recipient address \"" + address +
           "\" contains a line break or another control character, so nothing was sent to it.";
}

// The journal as far as it can be written: once it cannot, the owner hears it and the
// send goes on without one.
class JournalKeeper {
public:
    JournalKeeper(const std::string& path, ListSendOwner& owner) : path_(path), owner_(owner) {
        if (path.empty()) return;
        try {
            journal_ = std::make_unique<SendJournal>(path);
        } catch (const std::exception&) {
            Lost();
        }
    }
    void Record(std::size_t number, SendOutcome outcome, const std::string& address,
                const std::string& detail) {
        if (!journal_) return;
        try {
            journal_->Record(number, outcome, address, detail);
        } catch (const std::exception&) {
            Lost();
        }
    }

private:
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

// Sends one message, paced and with its retries. Throws what the last attempt threw;
// `inTransfer` tells whether that came from a transfer rather than a wait.
void SendPacedWithRetries(const OutgoingLetter& letter, const SmtpServer& server, SmtpSession* session,
                          SendPacing& pacing, const RetryRule& retry, ListSendOwner& owner,
                          bool& inTransfer) {
    auto attempt = [&] {
        inTransfer = false;
        if (auto wait = pacing.WaitBefore(Clock::now()); wait > Clock::duration::zero()) {
            owner.Waiting(std::chrono::ceil<std::chrono::milliseconds>(wait), false);
            if (!WaitUnlessCancelled(wait, owner))
                throw SendError(SendError::Kind::Cancelled, "Sending was cancelled.");
        }
        pacing.Started(Clock::now());
        inTransfer = true;
        if (session)
            session->Transmit(letter.from, letter.to, letter.bytes, owner.Observer());
        else
            TransmitMessage(server, letter.from, letter.to, letter.bytes, owner.Observer());
    };
    SendWithRetries(attempt, retry, [&](std::chrono::milliseconds pause) {
        inTransfer = false;
        owner.Waiting(pause, true);
        return WaitUnlessCancelled(pause, owner);
    });
}

}  // namespace

bool JournalFitsList(RecipientSource& list, const JournalState& journal) {
    if (journal.Empty()) return true;
    list.Restart();
    Recipient recipient;
    std::size_t number = 0, count = 0;
    while (list.Next(recipient, number)) {
        if (!journal.Matches(number, recipient.address)) return false;
        ++count;
    }
    return journal.HighestLine() <= count;
}

bool JournalFitsList(const std::string& listPath, const JournalState& journal) {
    AddressLineSource list(listPath);
    return JournalFitsList(list, journal);
}

ListSendSummary SendList(RecipientSource& list, const std::string& journalPath, ListStart start,
                         const SmtpServer& server, const ListSendSettings& settings, ListSendOwner& owner) {
    JournalState before;
    if (start == ListStart::FromTheTop) {
        if (!journalPath.empty()) std::remove(journalPath.c_str());  // a new journal for a new send
    } else {
        before = JournalState::FromFile(journalPath);
        if (!JournalFitsList(list, before)) throw ListChangedError();
    }
    ListSendSummary summary;
    summary.lines = list.Count();
    for (std::size_t number = 1; number <= summary.lines; ++number)
        summary.toTry += ShouldSend(start, before, number) ? 1 : 0;
    JournalKeeper journal(journalPath, owner);
    SendPacing pacing(settings.messagesPerMinute);
    std::unique_ptr<SmtpSession> session;
    if (settings.keepConnection) session = std::make_unique<SmtpSession>(server);

    list.Restart();
    Recipient recipient;
    for (std::size_t number = 0; list.Next(recipient, number);) {
        if (!ShouldSend(start, before, number)) continue;
        if (owner.CancelRequested()) {
            summary.cancelled = true;
            break;
        }
        const std::string& address = recipient.address;
        owner.Starting(summary.tried + 1, summary.toTry, number, recipient);
        SendOutcome outcome = SendOutcome::Sent;
        std::string detail;
        std::optional<SendError> failure;
        bool inTransfer = false;
        try {
            if (HasControlCharacter(address))
                throw SendError(SendError::Kind::Address, ControlCharacterSentence(address));
            OutgoingLetter letter = owner.LetterFor(recipient);
            SendPacedWithRetries(letter, server, session.get(), pacing, settings.retry, owner, inTransfer);
        } catch (const SendError& error) {
            if (error.kind() == SendError::Kind::Cancelled) {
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
        journal.Record(number, outcome, address, detail);
        ++summary.tried;
        (outcome == SendOutcome::Sent ? summary.sent : summary.failed) += 1;
        owner.Finished({{}, number, outcome, address, detail}, failure ? &*failure : nullptr);
    }
    if (!journalPath.empty()) {
        try {
            JournalState after = JournalState::FromFile(journalPath);
            summary.sentInAll = after.SentCount();
            summary.failedInAll = after.FailedCount();
        } catch (const std::exception&) {
            // A journal that cannot be read back counts nothing beyond this send.
        }
    }
    return summary;
}

ListSendSummary SendList(const std::string& listPath, const std::string& journalPath, ListStart start,
                         const SmtpServer& server, const ListSendSettings& settings, ListSendOwner& owner) {
    AddressLineSource list(listPath);
    return SendList(list, journalPath, start, server, settings, owner);
}

}  // namespace quillory::mail
