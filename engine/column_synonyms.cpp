/*
 * Recognises which address field a spreadsheet column header or an entry-box caption names, and
 * which mail-export columns hold Cc, Bcc or attachments. Every lookup first passes text through
 * FieldNameKey, which folds letter case, turns curly apostrophes into ASCII ones and trims blanks
 * and tabs, so table keys must be stored in that folded form. KindOfColumn strips a numbered group
 * or a home, business or other marker, recording a rank, before looking up kColumnNames.
 * KindsOfBoxName matches a whole caption in kBoxNames, or else splits it at joining words and
 * requires every part to match.
 */
#include "engine/column_synonyms.h"

#include <array>
#include <utility>

#include "engine/charset.h"
#include "engine/text_util.h"

namespace quillory {

namespace {

struct Name {
    std::string_view key;  // as FieldNameKey gives it
    FieldKind kind;
};

// The names of columns in the exports of address books and spreadsheets (English,
// German, French, Spanish), after a "Home " or "Business " or " privat" is taken off.
constexpr std::array kColumnNames{
    Name{"name", FieldKind::FullName},           Name{"full name", FieldKind::FullName},
    Name{"display name", FieldKind::FullName},   Name{"displayname", FieldKind::FullName},
    Name{"anzeigename", FieldKind::FullName},    Name{"vollständiger name", FieldKind::FullName},
    Name{"nom complet", FieldKind::FullName},    Name{"nombre completo", FieldKind::FullName},
    Name{"first name", FieldKind::FirstName},    Name{"firstname", FieldKind::FirstName},
    Name{"given name", FieldKind::FirstName},    Name{"givenname", FieldKind::FirstName},
    Name{"vorname", FieldKind::FirstName},       Name{"prénom", FieldKind::FirstName},
    Name{"prenom", FieldKind::FirstName},        Name{"nombre", FieldKind::FirstName},
    Name{"nombre de pila", FieldKind::FirstName}, Name{"last name", FieldKind::LastName},
    Name{"lastname", FieldKind::LastName},       Name{"family name", FieldKind::LastName},
    Name{"familyname", FieldKind::LastName},     Name{"surname", FieldKind::LastName},
    Name{"nachname", FieldKind::LastName},       Name{"nom", FieldKind::LastName},
    Name{"nom de famille", FieldKind::LastName}, Name{"apellidos", FieldKind::LastName},
    Name{"apellido", FieldKind::LastName},       Name{"street", FieldKind::Street},
    Name{"street address", FieldKind::Street},   Name{"address", FieldKind::Street},
    Name{"address line 1", FieldKind::Street},   Name{"straße", FieldKind::Street},
    Name{"strasse", FieldKind::Street},          Name{"adresse", FieldKind::Street},
    Name{"rue", FieldKind::Street},              Name{"calle", FieldKind::Street},
    Name{"dirección", FieldKind::Street},        Name{"direccion", FieldKind::Street},
    Name{"city", FieldKind::Town},               Name{"town", FieldKind::Town},
    Name{"locality", FieldKind::Town},           Name{"ort", FieldKind::Town},
    Name{"stadt", FieldKind::Town},              Name{"ville", FieldKind::Town},
    Name{"ciudad", FieldKind::Town},             Name{"localidad", FieldKind::Town},
    Name{"población", FieldKind::Town},          Name{"postal code", FieldKind::Postcode},
    Name{"postcode", FieldKind::Postcode},       Name{"post code", FieldKind::Postcode},
    Name{"zip", FieldKind::Postcode},            Name{"zip code", FieldKind::Postcode},
    Name{"zipcode", FieldKind::Postcode},        Name{"postleitzahl", FieldKind::Postcode},
    Name{"plz", FieldKind::Postcode},            Name{"code postal", FieldKind::Postcode},
    Name{"código postal", FieldKind::Postcode},  Name{"codigo postal", FieldKind::Postcode},
    Name{"state", FieldKind::Region},            Name{"region", FieldKind::Region},
    Name{"province", FieldKind::Region},         Name{"bundesland/kanton", FieldKind::Region},
    Name{"bundesland", FieldKind::Region},       Name{"région", FieldKind::Region},
    Name{"provincia", FieldKind::Region},        Name{"country", FieldKind::Country},
    Name{"country/region", FieldKind::Country},  Name{"land", FieldKind::Country},
    Name{"land/region", FieldKind::Country},     Name{"pays", FieldKind::Country},
    Name{"pays/région", FieldKind::Country},     Name{"país", FieldKind::Country},
    Name{"pais", FieldKind::Country},            Name{"país/región", FieldKind::Country},
    Name{"company", FieldKind::Company},         Name{"company name", FieldKind::Company},
    Name{"organization", FieldKind::Company},    Name{"organisation", FieldKind::Company},
    Name{"organization name", FieldKind::Company}, Name{"firma", FieldKind::Company},
    Name{"société", FieldKind::Company},         Name{"entreprise", FieldKind::Company},
    Name{"empresa", FieldKind::Company},         Name{"department", FieldKind::Department},
    Name{"organization department", FieldKind::Department}, Name{"abteilung", FieldKind::Department},
    Name{"service", FieldKind::Department},      Name{"département", FieldKind::Department},
    Name{"departamento", FieldKind::Department},
};

// The names of entry boxes, by caption or field name, in the program's three languages
// and German.
constexpr std::array kBoxNames{
    Name{"name", FieldKind::FullName},
    Name{"full name", FieldKind::FullName},
    Name{"recipient's name", FieldKind::FullName},
    Name{"recipient name", FieldKind::FullName},
    Name{"recipientname", FieldKind::FullName},
    Name{"contact person", FieldKind::FullName},
    Name{"contactperson", FieldKind::FullName},
    Name{"addressee", FieldKind::FullName},
    Name{"nom", FieldKind::FullName},
    Name{"nom complet", FieldKind::FullName},
    Name{"nom du destinataire", FieldKind::FullName},
    Name{"destinataire", FieldKind::FullName},
    Name{"interlocuteur", FieldKind::FullName},
    Name{"nombre", FieldKind::FullName},
    Name{"nombre completo", FieldKind::FullName},
    Name{"nombre del destinatario", FieldKind::FullName},
    Name{"destinatario", FieldKind::FullName},
    Name{"persona de contacto", FieldKind::FullName},
    Name{"empfänger", FieldKind::FullName},
    Name{"name des empfängers", FieldKind::FullName},
    Name{"ansprechpartner", FieldKind::FullName},
    Name{"first name", FieldKind::FirstName},
    Name{"given name", FieldKind::FirstName},
    Name{"firstname", FieldKind::FirstName},
    Name{"prénom", FieldKind::FirstName},
    Name{"vorname", FieldKind::FirstName},
    Name{"nombre de pila", FieldKind::FirstName},
    Name{"last name", FieldKind::LastName},
    Name{"family name", FieldKind::LastName},
    Name{"surname", FieldKind::LastName},
    Name{"lastname", FieldKind::LastName},
    Name{"nom de famille", FieldKind::LastName},
    Name{"nachname", FieldKind::LastName},
    Name{"apellidos", FieldKind::LastName},
    Name{"apellido", FieldKind::LastName},
    Name{"street", FieldKind::Street},
    Name{"street and number", FieldKind::Street},
    Name{"address", FieldKind::Street},
    Name{"street address", FieldKind::Street},
    Name{"numéro et rue", FieldKind::Street},
    Name{"rue", FieldKind::Street},
    Name{"adresse", FieldKind::Street},
    Name{"calle y número", FieldKind::Street},
    Name{"calle", FieldKind::Street},
    Name{"dirección", FieldKind::Street},
    Name{"straße", FieldKind::Street},
    Name{"strasse", FieldKind::Street},
    Name{"straße und hausnummer", FieldKind::Street},
    Name{"anschrift", FieldKind::Street},
    Name{"town", FieldKind::Town},
    Name{"city", FieldKind::Town},
    Name{"ville", FieldKind::Town},
    Name{"ciudad", FieldKind::Town},
    Name{"localidad", FieldKind::Town},
    Name{"ort", FieldKind::Town},
    Name{"stadt", FieldKind::Town},
    Name{"postcode", FieldKind::Postcode},
    Name{"postal code", FieldKind::Postcode},
    Name{"zip", FieldKind::Postcode},
    Name{"zip code", FieldKind::Postcode},
    Name{"code postal", FieldKind::Postcode},
    Name{"código postal", FieldKind::Postcode},
    Name{"plz", FieldKind::Postcode},
    Name{"postleitzahl", FieldKind::Postcode},
    Name{"state", FieldKind::Region},
    Name{"region", FieldKind::Region},
    Name{"county", FieldKind::Region},
    Name{"province", FieldKind::Region},
    Name{"région", FieldKind::Region},
    Name{"provincia", FieldKind::Region},
    Name{"bundesland", FieldKind::Region},
    Name{"country", FieldKind::Country},
    Name{"pays", FieldKind::Country},
    Name{"país", FieldKind::Country},
    Name{"land", FieldKind::Country},
    Name{"company", FieldKind::Company},
    Name{"recipientcompany", FieldKind::Company},
    Name{"organization", FieldKind::Company},
    Name{"organisation", FieldKind::Company},
    Name{"société", FieldKind::Company},
    Name{"entreprise", FieldKind::Company},
    Name{"empresa", FieldKind::Company},
    Name{"firma", FieldKind::Company},
    Name{"department", FieldKind::Department},
    Name{"service", FieldKind::Department},
    Name{"departamento", FieldKind::Department},
    Name{"abteilung", FieldKind::Department},
};

// The search is linear with exact comparison, and the first match wins. The same key can mean
// different kinds in the two tables: "nom" is a last name as a column but a full name as a box
// caption.
template <size_t N>
FieldKind Find(const std::array<Name, N>& names, std::string_view key) {
    for (const Name& name : names)
        if (name.key == key) return name.kind;
    return FieldKind::None;
}

// The key is changed only on a match. The result lets an else-if chain apply just the first marker
// that fits.
bool StripPrefix(std::string& key, std::string_view prefix) {
    if (!key.starts_with(prefix)) return false;
    key.erase(0, prefix.size());
    return true;
}

bool StripSuffix(std::string& key, std::string_view suffix) {
    if (!key.ends_with(suffix)) return false;
    key.erase(key.size() - suffix.size());
    return true;
}

// "address 1 - city" as "city" with `group` "address" and `number` 1.
bool StripNumberedGroup(std::string& key, std::string& group, int& number) {
    // Trace of "address 1 - city": the dash is at 9 and the space before it at 7. The number is
    // "1", the group is "address", and erasing through dash + 3 leaves "city".
    size_t dash = key.find(" - ");
    if (dash == std::string::npos) return false;
    size_t space = key.rfind(' ', dash - 1);
    if (space == std::string::npos || dash == 0) return false;
    // Example: in "home phone - mobile" the word before the dash is "phone", which does not parse,
    // so this returns false and the key stays whole.
    if (!ParseDecimal(std::string_view(key).substr(space + 1, dash - space - 1), number)) return false;
    group = key.substr(0, space);
    key.erase(0, dash + 3);
    return true;
}

}  // namespace

std::string FieldNameKey(std::string_view utf8) {
    const std::string lower = FoldLetterCase(utf8);
    std::string folded;
    folded.reserve(lower.size());
    for (size_t i = 0; i < lower.size(); ++i) {
        // U+2018 and U+2019 are E2 80 98 and E2 80 99.
        if (lower.compare(i, 2, "\xE2\x80") == 0 && i + 2 < lower.size() &&
            (lower[i + 2] == '\x98' || lower[i + 2] == '\x99')) {
            folded += '\'';
            // With the loop's own ++, this skips all three bytes of the curly apostrophe.
            i += 2;
        } else {
            folded += lower[i];
        }
    }
    size_t first = folded.find_first_not_of(" \t");
    // Text that is all blanks and tabs gives an empty key.
    if (first == std::string::npos) return {};
    return folded.substr(first, folded.find_last_not_of(" \t") - first + 1);
}

ColumnKind KindOfColumn(std::string_view header) {
    std::string key = FieldNameKey(header);
    ColumnKind result;
    std::string group;
    int number = 0;
    if (StripNumberedGroup(key, group, number)) {
        // Google Contacts: "Address 1 - Street", "Organization 1 - Name".
        result.rank = number <= 1 ? 0 : 2;
        // Organization groups map directly to Company or Department rather than going through the
        // table.
        if (group == "organization" || group == "organisation") {
            if (key == "name") return {FieldKind::Company, result.rank};
            if (key == "department") return {FieldKind::Department, result.rank};
            return {};
        }
        if (group != "address") return {};
        // Address parts that span several fields are rejected. Other parts fall through to the
        // table, so "address 1 - city" becomes Town at rank 0.
        if (key == "formatted" || key == "extended address" || key == "po box") return {};
    } else if (StripPrefix(key, "home ") || StripSuffix(key, " privat") || StripSuffix(key, " (home)")) {
        result.rank = 0;
    } else if (StripPrefix(key, "business ") || StripPrefix(key, "work ") ||
               StripSuffix(key, " geschäftlich") || StripSuffix(key, " (work)")) {
        result.rank = 1;
    } else if (StripPrefix(key, "other ") || StripSuffix(key, " weitere") || StripSuffix(key, " andere")) {
        result.rank = 2;
    }
    // A header with no marker keeps ColumnKind's default rank. A key not in the table gives
    // FieldKind::None.
    result.kind = Find(kColumnNames, key);
    return result;
}

std::vector<FieldKind> KindsOfBoxName(std::string_view name) {
    const std::string key = FieldNameKey(name);
    if (key.empty()) return {};
    // The whole caption is tried first, so captions that contain a joint, such as "straße und
    // hausnummer", keep their single kind.
    if (FieldKind whole = Find(kBoxNames, key); whole != FieldKind::None) return {whole};
    // "Town and postcode", "Code postal et ville", "PLZ und Ort", "Street, town".
    std::vector<FieldKind> kinds;
    size_t start = 0;
    while (start <= key.size()) {
        size_t end = std::string::npos;
        size_t length = 0;
        // The earliest joint wins. Trace of "code postal et ville": " et " is found at 11, "code
        // postal" gives Postcode, then "ville" gives Town.
        for (std::string_view joint : {" and ", " et ", " y ", " und ", " & ", " + ", ", ", " / "}) {
            size_t at = key.find(joint, start);
            if (at < end) {
                end = at;
                length = joint.size();
            }
        }
        std::string part = key.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // Each part is keyed again, which trims any blanks left around it.
        FieldKind kind = Find(kBoxNames, FieldNameKey(part));
        // One unknown part rejects the whole caption.
        if (kind == FieldKind::None) return {};
        kinds.push_back(kind);
        if (end == std::string::npos) break;
        start = end + length;
    }
    // A single part means no joint was found and the whole-caption lookup already failed, so the
    // result is empty.
    return kinds.size() > 1 ? kinds : std::vector<FieldKind>{};
}

bool IsSendersBox(std::string_view caption, const std::vector<std::string>& fieldNames) {
    const std::string key = FieldNameKey(caption);
    // The trailing space makes each word match only as a whole word. "your name" counts;
    // "yourname" does not.
    for (std::string_view word : {"your ", "our ", "my ", "votre ", "vos ", "notre ", "nos ", "mon ", "ma ",
                                  "mes ", "su ", "sus ", "tu ", "tus ", "nuestro ", "nuestra ", "mi ", "ihr ",
                                  "ihre ", "unser ", "unsere ", "mein ", "meine "})
        if (key.starts_with(word)) return true;
    for (const std::string& field : fieldNames) {
        const std::string name = FieldNameKey(field);
        // The field name must be longer than the prefix, so "sender" alone does not count but
        // "sendername" does.
        for (std::string_view prefix : {"sender", "company", "your", "our", "own"})
            if (name.size() > prefix.size() && name.starts_with(prefix)) return true;
    }
    return false;
}

MessageColumn MessageColumnOf(std::string_view header) {
    std::string key = FieldNameKey(header);
    // "CC: (Address)" as a mail program exports its messages; its "(Name)" columns are names.
    if (StripSuffix(key, " (address)") || StripSuffix(key, " address") || StripSuffix(key, " addresses") ||
        StripSuffix(key, " (adresse)") || StripSuffix(key, " (dirección)"))
        key = FieldNameKey(key);
    while (!key.empty() && (key.back() == ':' || key.back() == ' ')) key.pop_back();
    static constexpr std::string_view kCc[] = {
        "cc", "copy", "copy to", "carbon copy", "copies", "kopie", "kopie an", "copie", "copie à", "copie a",
        "copia", "copia a", "con copia", "cc email", "cc e-mail"};
    static constexpr std::string_view kBcc[] = {
        "bcc", "blind copy", "blind carbon copy", "blindkopie", "bcc email", "bcc e-mail", "cci",
        "copie cachée", "copie cachee", "copie carbone invisible", "cco", "copia oculta", "copia carbón oculta",
        "copia carbon oculta"};
    static constexpr std::string_view kAttachment[] = {
        "attachment", "attachments", "attached file", "attached files", "attach", "file attachment",
        "anhang", "anhänge", "dateianhang", "dateianhänge", "anlage", "anlagen", "pièce jointe",
        "pièces jointes", "piece jointe", "pieces jointes", "pj", "adjunto", "adjuntos", "archivo adjunto",
        "archivos adjuntos", "allegato", "allegati", "bijlage", "bijlagen"};
    // The lists are checked in order Cc, Bcc, Attachment by exact match, so "cci" never matches
    // the Cc entry "cc".
    for (std::string_view name : kCc)
        if (key == name) return MessageColumn::Cc;
    for (std::string_view name : kBcc)
        if (key == name) return MessageColumn::Bcc;
    for (std::string_view name : kAttachment)
        if (key == name) return MessageColumn::Attachment;
    return MessageColumn::None;
}

}  // namespace quillory
