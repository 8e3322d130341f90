// The recipient list chosen on the Email page as sending, the preview and the check
// before sending read it: a one-address-a-line list, or a table whose columns fill the
// entry boxes of the loaded template, matched by the boxes' tags and captions as the
// person sees them now, or as the person chose in Match fields for this list.
#pragma once

#include <QString>
#include <vector>

#include "app/letter_session.h"
#include "engine/recipient_fields.h"

class EntryPage;

// The entry boxes of the pages with their current captions.
std::vector<quillory::EntryCaption> EntryCaptionsOf(const std::vector<EntryPage*>& pages);

// Reads the list file. Throws FileReadError when it cannot be read and RecipientListError
// for a table that cannot be read as one. The addresses of a one-address-a-line list are
// UTF-8, like a table's. A table's columns fill the boxes the person chose for this list
// and template (Match fields), the other boxes as MatchColumns guesses.
quillory::RecipientListContents ReadListRecipients(const QString& path, const LetterSession& session,
                                                   const std::vector<quillory::EntryCaption>& captions);

// One recipient's values as the entry texts they replace in that recipient's letter, with
// their cells for the column titles written as fields.
RecipientTexts RecipientTextsOf(const quillory::Recipient& recipient);
