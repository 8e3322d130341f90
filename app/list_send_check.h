// Before a letter goes to a recipient list, one dialog names everything that would go
// wrong (blank, malformed, joined or repeated addresses, fields left empty for some
// recipients, pictures that would not travel, columns that fill nothing), and the person
// chooses to send anyway or to put it right first.
#pragma once

#include <string>
#include <vector>

#include "app/letter_session.h"
#include "engine/recipient_fields.h"
#include "mail/send_check.h"

class QWidget;

// The findings for sending the letter made of `values` to `contents`, naming the entry
// boxes by `captions`.
quillory::mail::SendCheckResult FindListProblems(const LetterSession& session, const LetterValues& values,
                                                 const quillory::RecipientListContents& contents,
                                                 const std::vector<quillory::EntryCaption>& captions);

// True when there is nothing to tell, or when the person chose "Send anyway".
bool ConfirmListSend(QWidget* window, const quillory::mail::SendCheckResult& check);
