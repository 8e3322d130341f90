// What would go wrong if a recipient list were sent now, found before anything is sent:
// blank or malformed addresses, the same address twice, fields the template uses that
// some recipients' letters would leave empty, pictures that cannot be read, and columns
// of the list that fill nothing. Each finding is a plain sentence for the person.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/charset.h"
#include "engine/letter_sources.h"
#include "engine/recipient_fields.h"
#include "engine/recipient_table.h"
#include "engine/substitution_list.h"
#include "mail/letter_message.h"

namespace quillory::mail {

struct SendCheckRequest {
    const std::vector<Recipient>& recipients;
    std::string_view workingTemplate;
    const SubstitutionList& substitutions;
    const LetterSources& boxes;  // the entry boxes, letter body and picture slots
    Charset templateCharset;
    // For a table: its rows are checked for more fields than the header has columns,
    // and `columns` tells which columns fill no box. Null for a one-address-a-line list.
    const RecipientTable* table = nullptr;
    const ColumnMatch* columns = nullptr;
    // Which pictures the letters may send, as the send itself is told.
    PicturePolicy pictures;
};

// A usable address: a mailbox with a bare address of the form local@domain, neither
// part empty, without blanks or control characters.
bool IsUsableAddress(std::string_view text);

// The findings, in this order: addresses, duplicates, empty fields, pictures, the
// table's rows and columns. Empty when nothing would go wrong.
std::vector<std::string> CheckBeforeSending(const SendCheckRequest& request);

}  // namespace quillory::mail
