// Contact files (.vcf) as recipient lists: the vCards that address books export (versions
// 2.1, 3.0 and 4.0) read into the same table a CSV list gives, one row per card. A row
// holds the card's preferred e-mail address, its formatted name, the parts of its name,
// its company and its preferred postal address. A card without an e-mail address keeps
// its row with an empty address.
#pragma once

#include <string_view>

#include "engine/recipient_table.h"

namespace quillory {

// The column titles of a contact file's table, in order: Email, RecipientName, Title,
// First Name, Middle Name, Last Name, Suffix, Company, Street, Town, State, Postal Code,
// Country. The name column carries the field name the templates give the recipient's
// name, so that it fills that box; the town is "Town" rather than the templates' field
// name City, so that the postcode joins it in a "Town and postcode" box. Columns that are
// empty on every card are left out, except these two.
inline constexpr std::string_view kVCardAddressTitle = "Email";
inline constexpr std::string_view kVCardNameTitle = "RecipientName";

// Whether the bytes are a contact file: after a byte-order mark and blank lines, the first
// line is BEGIN:VCARD (in any letter case).
bool IsVCard(std::string_view bytes);

// Whether the file name ends in ".vcf" (in any letter case).
bool IsVCardFileName(std::string_view path);

// Throws RecipientListError when a file named *.vcf is not a contact file, so that it is
// not taken for a list of another kind.
void CheckContactFileName(std::string_view path, std::string_view bytes);

// Reads every card between BEGIN:VCARD and END:VCARD (a card cut short by the end of the
// file counts too): folded lines, escapes, property groups (item1.EMAIL), quoted-printable
// and base64 values with CHARSET (UTF-8, ISO-8859-1, Windows-1252 and what iconv knows);
// values without CHARSET are UTF-8 when the file is, otherwise Windows-1252. The preferred
// address is the one marked PREF=1 (the lowest PREF) or TYPE=pref, else the first.
// The table's layout has the format VCard, which WriteRecipientTable refuses. Throws
// RecipientListError when the bytes hold no card at all.
RecipientTable ReadVCardTable(std::string_view bytes);

}  // namespace quillory
