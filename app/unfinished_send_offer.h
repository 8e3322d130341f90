// The offer at start: a list send that stopped before everyone had the letter (its record
// is there and its journal leaves someone not yet tried, failed or unknown) is offered
// once the window is shown: Resume sends the letter as it was when the send began, Show
// previews it for the first recipient still to go, Discard forgets the record (the journal
// stays). Closing the box decides later: the offer comes again at the next start.
#pragma once

#include <QString>
#include <ctime>
#include <optional>

#include "app/list_send_record.h"
#include "mail/list_sender.h"

class EmailPage;
class LetterSender;
class LetterSession;
class QWidget;

// "The letter "Birthday" to friends.csv stopped 12 minutes ago after 12 of 30."
QString UnfinishedSendSentence(const quillory::mail::SendRecord& record,
                               const quillory::mail::JournalReview& review,
                               std::optional<std::time_t> stopped, std::time_t now = std::time(nullptr));

// Offers each unfinished send in turn; a send that is resumed ends the offers.
void OfferUnfinishedSends(QWidget* window, LetterSession& session, LetterSender& sender, EmailPage& email);
