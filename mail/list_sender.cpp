#include "mail/list_sender.h"

#include <cstdio>
#include <memory>
#include <thread>

#include "engine/charset.h"
#include "engine/recipient_list_reader.h"
#include "mail/mail_address.h"
#include "mail/send_pacing.h"

namespace quillory::mail {

namespace {

using Clock = std::chrono::steady_clock;

bool ShouldSend(ListStart start, const JournalState& journal, std::size_t line) {
    switch (start) {
    case ListStart::FromTheTop: return true;
    case ListStart::Resume: return !journal.Outcome(line);
    case ListStart::FailedOnly: {
        auto outcome = journal.Outcome(line);
        return outcome && *outcome != SendOutcome::Sent;
    }
    }
    return false;
}

// Sleeps in short steps so that a Cancel ends the wait soon; false when it did.
bool WaitUnlessCancelled(Clock::duration duration, ListSendOwner& owner) {
    for (auto end = Clock::now() + duration; Clock::now() < end;) {
        if (owner.CancelRequested()) return false;
        std::this_thread::sleep_for(std::min<Clock::duration>(end - Clock::now(), std::chrono::milliseconds(50)));
    }
    return !owner.CancelRequested();
}

std::string ControlCharacterSentence(const std::string& address) {
    return "The recipient address \"" + address +
           "\" contains a line break or another control character, so nothing was sent to it.";
}

} // namespace

bool JournalFitsList(const std::string& listPath, const JournalState& journal) {
    if (journal.Empty()) return true;
    Charset charset = SummariseRecipientList(listPath).charset;
    RecipientListReader reader(listPath);
    std::size_t lines = 0;
    for (std::string line; reader.Next(line);) {
        if (!journal.Matches(reader.LineNumber(), ToUtf8(line, charset))) return false;
        ++lines;
    }
    return journal.HighestLine() <= lines;
}

ListSendSummary SendList(const std::string& listPath, const std::string& journalPath, ListStart start,
                         const SmtpServer& server, const ListSendSettings& settings, ListSendOwner& owner) {
    RecipientListSummary list = SummariseRecipientList(listPath);
    if (start == ListStart::FromTheTop) std::remove(journalPath.c_str());  // a new journal for a new send
    JournalState before = JournalState::FromFile(journalPath);
    if (start != ListStart::FromTheTop && !JournalFitsList(listPath, before)) throw ListChangedError();
    SendJournal journal(journalPath);
    RecipientListReader reader(listPath);
    SendPacing pacing(settings.messagesPerMinute);
    std::unique_ptr<SmtpSession> session;
    if (settings.keepConnection) session = std::make_unique<SmtpSession>(server);

    ListSendSummary summary;
    summary.lines = list.lines;
    for (std::string line; reader.Next(line);) {
        std::size_t number = reader.LineNumber();
        if (!ShouldSend(start, before, number)) continue;
        if (owner.CancelRequested()) {
            summary.cancelled = true;
            break;
        }
        std::string address = ToUtf8(line, list.charset);
        owner.Starting(number, list.lines, address);
        SendOutcome outcome = SendOutcome::Sent;
        std::string detail;
        try {
            if (HasControlCharacter(address)) throw SendError(SendError::Kind::Address, ControlCharacterSentence(address));
            OutgoingLetter letter = owner.LetterFor(address);
            auto attempt = [&] {
                if (auto wait = pacing.WaitBefore(Clock::now()); wait > Clock::duration::zero()) {
                    owner.Waiting(std::chrono::ceil<std::chrono::milliseconds>(wait), false);
                    if (!WaitUnlessCancelled(wait, owner)) throw SendError(SendError::Kind::Cancelled, "Sending was cancelled.");
                }
                pacing.Started(Clock::now());
                if (session)
                    session->Transmit(letter.from, letter.to, letter.bytes, owner.Observer());
                else
                    TransmitMessage(server, letter.from, letter.to, letter.bytes, owner.Observer());
            };
            SendWithRetries(attempt, settings.retry, [&](std::chrono::milliseconds pause) {
                owner.Waiting(pause, true);
                return WaitUnlessCancelled(pause, owner);
            });
        } catch (const SendError& error) {
            if (error.kind() == SendError::Kind::Cancelled) {
                // Not sent, and not this address's fault: it stays to be sent.
                summary.cancelled = true;
                break;
            }
            outcome = OutcomeOf(error);
            detail = DetailOf(error);
        } catch (const std::exception& error) {
            outcome = SendOutcome::Failed;
            detail = error.what();
        }
        journal.Record(number, outcome, address, detail);
        ++summary.tried;
        (outcome == SendOutcome::Sent ? summary.sent : summary.failed) += 1;
        owner.Finished({{}, number, outcome, address, detail});
    }
    JournalState after = JournalState::FromFile(journalPath);
    summary.sentInAll = after.SentCount();
    summary.failedInAll = after.Failures().size();
    return summary;
}

} // namespace quillory::mail
