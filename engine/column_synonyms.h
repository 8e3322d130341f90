// The names address books, spreadsheets and templates give the same field: "Given Name",
// "First Name", "Vorname" and "Prénom" are all a first name; "Address 1 - City",
// "Home City" and "Ort privat" a town. Matching a list's columns to entry boxes guesses
// with these when no column carries a box's own caption, tag or field name.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quillory {

enum class FieldKind { None, FullName, FirstName, LastName, Street, Town, Postcode, Region, Country, Company, Department };

// How a header or caption is compared: folded letter case, no surrounding blanks, and a
// typographic apostrophe as a plain one ("Recipient’s name" is "recipient's name").
std::string FieldNameKey(std::string_view utf8);

// What a list's column holds, and how likely it is the one a personal letter wants: 0 for
// a home or plain column ("Home City", "City", "Address 1 - City"), 1 for a business one
// ("Business City", "Ort geschäftlich"), 2 for another one.
struct ColumnKind {
    FieldKind kind = FieldKind::None;
    int rank = 0;
};
ColumnKind KindOfColumn(std::string_view header);

// The kinds an entry box's caption or field name asks for, in its order: "Recipient’s
// name" a full name, "Town and postcode" a town and then a postcode, "Code postal et
// ville" the other way round. Empty when a part is not known.
std::vector<FieldKind> KindsOfBoxName(std::string_view name);

// A box for the sender's own details rather than the recipient's: its caption begins with
// "Your", "Votre", "Su", "Ihr"... or one of its field names with "Sender", "Company",
// "Your", "Our" (SenderStreet, CompanyTown). Such boxes are never filled by a guess.
bool IsSendersBox(std::string_view caption, const std::vector<std::string>& fieldNames);

// Columns that say how a recipient's message goes rather than what the letter says: the
// addresses that get a copy ("Cc", "CC: (Address)", "Copie", "Copia") or a blind copy
// ("Bcc", "CCI", "CCO", "Blindkopie"), and the files that go with it ("Attachment",
// "Attachments", "Anhang", "Pièce jointe", "Adjunto"). Letter case does not count.
enum class MessageColumn { None, Cc, Bcc, Attachment };
MessageColumn MessageColumnOf(std::string_view header);

}  // namespace quillory
