/*
 * Turns a vCard file into a recipient table with one row per card. DecodeFile strips or converts a
 * byte-order mark, and ContentLines unfolds the physical lines. ReadVCardTable tracks BEGIN and
 * END depth so that only properties of outermost cards reach Take. For each card, Take keeps the
 * first name fields and the most preferred e-mail and postal address. CellsOf lays each Contact
 * out in kColumns order, and a column is dropped from header and rows when every card leaves it
 * empty, except the address and name columns.
 */
#include "engine/vcard_reader.h"

#include <algorithm>
#include <array>
#include <optional>

#include "engine/text_util.h"

namespace quillory {

namespace {

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";
// Contact starts one above this value, so a property without any preference still replaces the
// empty starting state.
constexpr int kNotPreferred = 1000;  // beyond PREF's 1 to 100

// The file as UTF-8 (or the 8-bit bytes it has), without a byte-order mark; UTF-16 with a
// byte-order mark is converted.
struct DecodedFile {
    std::string text;
    bool byteOrderMark = false;
};

DecodedFile DecodeFile(std::string_view bytes) {
    DecodedFile file;
    if (bytes.starts_with(kUtf8ByteOrderMark)) {
        file.byteOrderMark = true;
        file.text = bytes.substr(kUtf8ByteOrderMark.size());
    } else if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
        file.byteOrderMark = true;
        file.text = ToUtf8(bytes.substr(2), Charset(bytes[0] == '\xFF' ? "utf-16le" : "utf-16be"));
    } else {
        file.text = bytes;
    }
    return file;
}

std::string_view TrimBlanks(std::string_view text) {
    size_t first = text.find_first_not_of(" \t");
    // All-blank text returns an empty view here, since find_last_not_of would also give npos.
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool IsBeginLine(std::string_view line) {
    return EqualsIgnoringCase(TrimBlanks(line), "BEGIN:VCARD");
}

bool IsEndLine(std::string_view line) {
    return EqualsIgnoringCase(TrimBlanks(line), "END:VCARD");
}

// A parameter of a content line: NAME=value, or a bare value as vCard 2.1 writes them
// (EMAIL;INTERNET;PREF:...), which has an empty name.
struct Parameter {
    std::string name;  // upper case
    std::string value;
};

struct Property {
    std::string name;  // upper case, without its group
    std::vector<Parameter> parameters;
    std::string_view value;

    // The values a parameter of this name holds, split at commas; bare parameters count
    // as TYPE values.
    std::vector<std::string> Values(std::string_view parameter) const {
        std::vector<std::string> values;
        for (const Parameter& p : parameters) {
            // A parameter with an empty name is read as a TYPE value, so EMAIL;INTERNET;PREF
            // answers Has("TYPE", "pref").
            if (p.name != parameter && !(parameter == "TYPE" && p.name.empty())) continue;
            size_t at = 0;
            // The loop runs while at <= size, so a trailing comma yields an empty entry: "home,"
            // gives "home" and "". An empty parameter value likewise gives one empty entry.
            while (at <= p.value.size()) {
                size_t comma = p.value.find(',', at);
                if (comma == std::string::npos) comma = p.value.size();
                values.push_back(LowerAscii(TrimBlanks(std::string_view(p.value).substr(at, comma - at))));
                at = comma + 1;
            }
        }
        return values;
    }
    bool Has(std::string_view parameter, std::string_view value) const {
        for (const std::string& v : Values(parameter))
            if (v == value) return true;
        return false;
    }
    bool QuotedPrintable() const { return Has("ENCODING", "quoted-printable") || Has("TYPE", "quoted-printable"); }
    bool Base64() const {
        return Has("ENCODING", "b") || Has("ENCODING", "base64") || Has("TYPE", "base64");
    }
    std::optional<std::string> CharsetName() const {
        std::vector<std::string> names = Values("CHARSET");
        if (names.empty()) return std::nullopt;
        return names.front();
    }
    // 1 for the most preferred, kNotPreferred without a preference.
    int Preference() const {
        for (const std::string& value : Values("PREF")) {
            int rank = 0;
            // Only the first PREF value counts. A number is clamped to 1..100, so PREF=0 ranks as
            // 1 and PREF=250 as 100; text that is not a number ranks 100.
            if (ParseDecimal(value, rank)) return std::clamp(rank, 1, 100);
            return 100;
        }
        // Without a PREF parameter, TYPE=PREF or a bare PREF ranks as most preferred.
        return Has("TYPE", "pref") ? 1 : kNotPreferred;
    }
};

// Splits at `separator` outside double quotes.
std::vector<std::string_view> SplitOutsideQuotes(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    bool quoted = false;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // A quote flips the state before the separator test, so separators between a pair of
        // quotes stay inside one part. An unmatched quote keeps the rest of the text in the last
        // part.
        if (text[i] == '"') quoted = !quoted;
        if (text[i] == separator && !quoted) {
            parts.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    // The last part is always pushed, so empty text gives one empty part and head.front() in
    // ParseProperty always exists.
    parts.push_back(text.substr(start));
    return parts;
}

std::string WithoutQuotes(std::string_view text) {
    std::string out;
    for (char c : text)
        if (c != '"') out += c;
    return out;
}

// group.NAME;PARAM=value;BARE:value, or nothing for a line without a colon (such as a
// line of a picture's base64 data in vCard 2.1).
std::optional<Property> ParseProperty(std::string_view line) {
    bool quoted = false;
    size_t colon = std::string_view::npos;
    // The first colon outside quotes ends the head, so a parameter value such as "a:b" does not
    // cut it. The value after that colon may hold further colons.
    for (size_t i = 0; i < line.size() && colon == std::string_view::npos; ++i) {
        if (line[i] == '"') quoted = !quoted;
        if (line[i] == ':' && !quoted) colon = i;
    }
    if (colon == std::string_view::npos) return std::nullopt;
    std::vector<std::string_view> head = SplitOutsideQuotes(line.substr(0, colon), ';');
    Property property;
    std::string_view name = TrimBlanks(head.front());
    // A group prefix such as item1.EMAIL is cut off at the last dot.
    if (size_t dot = name.rfind('.'); dot != std::string_view::npos) name.remove_prefix(dot + 1);
    for (char c : name) property.name += static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    for (size_t i = 1; i < head.size(); ++i) {
        std::string_view parameter = TrimBlanks(head[i]);
        size_t equals = parameter.find('=');
        Parameter p;
        if (equals != std::string_view::npos) {
            for (char c : TrimBlanks(parameter.substr(0, equals)))
                p.name += static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
            p.value = WithoutQuotes(parameter.substr(equals + 1));
        } else {
            p.value = WithoutQuotes(parameter);
        }
        property.parameters.push_back(std::move(p));
    }
    // The value is a view into line, so the Property must not outlive the string it was parsed
    // from.
    property.value = line.substr(colon + 1);
    return property;
}

// Quoted-printable: =XX is a byte, a = at a line end (soft break) is nothing, anything
// else stands as it is.
std::string DecodeQuotedPrintable(std::string_view text) {
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // An '=' turns into a byte only when two hex digits follow it inside the text. So "=41"
        // gives "A", while "=4" at the very end is copied as it stands.
        if (text[i] == '=' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
            out += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
            i += 2;
        } else if (text[i] == '=' && i + 1 == text.size()) {
            break;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Base64, skipping whatever is not of its alphabet.
std::string DecodeBase64(std::string_view text) {
    std::string out;
    unsigned bits = 0;
    int count = 0;
    for (char c : text) {
        int value = c >= 'A' && c <= 'Z'   ? c - 'A'
                    : c >= 'a' && c <= 'z' ? c - 'a' + 26
                    : c >= '0' && c <= '9' ? c - '0' + 52
                    : c == '+'             ? 62
                    : c == '/'             ? 63
                                           : -1;
        if (value < 0) continue;
        // Each 6-bit value is shifted in, and whenever eight or more bits wait, the top eight
        // leave as one byte. Padding '=' is not in the alphabet and is skipped, so "QQ==" gives
        // "A" and the leftover bits are dropped.
        bits = (bits << 6) | static_cast<unsigned>(value);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out += static_cast<char>((bits >> count) & 0xFF);
        }
    }
    return out;
}

// The value's bytes as UTF-8: by its CHARSET, else UTF-8 when they are, else Windows-1252.
// Latin-1 and ASCII are read as Windows-1252, as browsers and mail readers do.
std::string AsUtf8(std::string_view bytes, const std::optional<std::string>& charset) {
    static constexpr std::array<std::string_view, 7> kWindows1252 = {
        "windows-1252", "cp1252", "iso-8859-1", "iso8859-1", "latin1", "us-ascii", "ascii"};
    // CharsetName lowercases names, so these comparisons are exact. With utf-8 or no charset, only
    // the validity test below applies. A conversion that yields invalid UTF-8 falls back to that
    // same test on the original bytes.
    std::string name = charset.value_or("");
    if (!name.empty() && name != "utf-8" && name != "utf8") {
        for (std::string_view known : kWindows1252)
            if (name == known) return Windows1252ToUtf8(bytes);
        std::string converted = ToUtf8(bytes, Charset(name));
        if (IsValidUtf8(converted)) return converted;
    }
    return IsValidUtf8(bytes) ? std::string(bytes) : Windows1252ToUtf8(bytes);
}

// Undoes \\ \, \; \: and \n (\N); any other backslash stays as it is.
std::string Unescape(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // A backslash as the last byte sees next as NUL and is copied as it is.
        char next = i + 1 < text.size() ? text[i + 1] : '\0';
        if (text[i] == '\\' && (next == '\\' || next == ',' || next == ';' || next == ':')) {
            out += next;
            ++i;
        } else if (text[i] == '\\' && (next == 'n' || next == 'N')) {
            out += '\n';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// One line for an entry box: blanks and line breaks around go, line breaks inside become
// ", ", other control characters blanks.
std::string OneLine(std::string_view text) {
    size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    text = text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\r' || c == '\n') {
            // CR LF counts as one break, so "a\r\nb" gives "a, b" rather than "a, , b".
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            out += ", ";
        } else {
            // Bytes from 0x80 up are kept, so UTF-8 sequences pass through whole.
            out += c < 0x20 || c == 0x7F ? ' ' : static_cast<char>(c);
        }
    }
    return out;
}

// The value's components, split at semicolons that are not escaped (a text value has one).
std::vector<std::string> Components(const Property& property, bool structured) {
    std::string raw(property.value);
    // Base64 is undone before the split, so the split sees decoded bytes; quoted-printable is
    // undone afterwards, part by part.
    if (property.Base64()) raw = DecodeBase64(raw);
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (size_t i = 0; structured && i < raw.size(); ++i) {
        // A backslash skips the byte after it, so an escaped \; stays inside its component;
        // Unescape removes the backslash later.
        if (raw[i] == '\\') {
            ++i;
        } else if (raw[i] == ';') {
            parts.push_back(std::string_view(raw).substr(start, i - start));
            start = i + 1;
        }
    }
    // A structured value that ends in ';' yields a final empty component.
    parts.push_back(std::string_view(raw).substr(std::min(start, raw.size())));
    std::optional<std::string> charset = property.CharsetName();
    const bool quotedPrintable = property.QuotedPrintable();
    std::vector<std::string> components;
    for (std::string_view part : parts) {
        std::string bytes = quotedPrintable ? DecodeQuotedPrintable(part) : std::string(part);
        // The charset applies to the decoded bytes before escapes are undone, and OneLine comes
        // last, so a \n from Unescape becomes ", ".
        components.push_back(OneLine(Unescape(AsUtf8(bytes, charset))));
    }
    return components;
}

std::string Component(const std::vector<std::string>& components, size_t index) {
    // An N or ADR with fewer components than the index asks for gives an empty cell.
    return index < components.size() ? components[index] : std::string();
}

// What a card gives a row.
struct Contact {
    std::string address;
    int addressPreference = kNotPreferred + 1;
    std::string formattedName;
    std::vector<std::string> name;  // family, given, additional, prefixes, suffixes
    std::string organisation;
    std::vector<std::string> postal;  // box, extended, street, locality, region, code, country
    int postalPreference = kNotPreferred + 1;
};

void Take(Contact& contact, const Property& property) {
    if (property.name == "EMAIL") {
        // EMAIL is read unstructured, so a semicolon in it stays part of the address.
        std::string address = Component(Components(property, false), 0);
        int preference = property.Preference();
        // With strict <, the earlier of two addresses of equal preference is kept, and an empty
        // address never takes the place.
        if (!address.empty() && preference < contact.addressPreference) {
            contact.address = std::move(address);
            contact.addressPreference = preference;
        }
    } else if (property.name == "FN") {
        // The first FN, N and ORG of a card win; later ones are ignored.
        if (contact.formattedName.empty()) contact.formattedName = Component(Components(property, false), 0);
    } else if (property.name == "N") {
        if (contact.name.empty()) contact.name = Components(property, true);
    } else if (property.name == "ORG") {
        if (contact.organisation.empty()) contact.organisation = Component(Components(property, true), 0);
    } else if (property.name == "ADR") {
        int preference = property.Preference();
        // ADR has no emptiness test, so a better-ranked ADR replaces the kept one even when all
        // its components are empty.
        if (preference < contact.postalPreference) {
            contact.postal = Components(property, true);
            contact.postalPreference = preference;
        }
    }
}

// Whether the line's property is one Take uses, judged by its name alone, so that notes,
// pictures and the like are not parsed.
bool IsTakenProperty(std::string_view line) {
    // When the line has neither ';' nor ':', min gives npos and the whole line is taken as the
    // name.
    std::string_view name = line.substr(0, std::min(line.find(';'), line.find(':')));
    if (size_t dot = name.rfind('.'); dot != std::string_view::npos) name.remove_prefix(dot + 1);
    name = TrimBlanks(name);
    for (std::string_view taken : {"EMAIL", "FN", "N", "ORG", "ADR"})
        if (EqualsIgnoringCase(name, taken)) return true;
    return false;
}

std::string JoinNonEmpty(const std::vector<std::string>& parts, std::string_view between) {
    std::string out;
    for (const std::string& part : parts) {
        if (part.empty()) continue;
        if (!out.empty()) out += between;
        out += part;
    }
    return out;
}

// The cells of a contact, in the order of kColumns.
std::vector<std::string> CellsOf(const Contact& contact) {
    const std::vector<std::string>& n = contact.name;
    const std::vector<std::string>& adr = contact.postal;
    std::string name = contact.formattedName;
    if (name.empty())
        name = JoinNonEmpty({Component(n, 3), Component(n, 1), Component(n, 2), Component(n, 0), Component(n, 4)},
                            " ");
    if (name.empty()) name = contact.organisation;
    return {contact.address,
            name,
            Component(n, 3),
            Component(n, 1),
            Component(n, 2),
            Component(n, 0),
            Component(n, 4),
            contact.organisation,
            JoinNonEmpty({Component(adr, 0), Component(adr, 2), Component(adr, 1)}, ", "),
            Component(adr, 3),
            Component(adr, 4),
            Component(adr, 5),
            Component(adr, 6)};
}

// This order must match CellsOf, which fills cells by position.
constexpr std::array<std::string_view, 13> kColumns = {
    kVCardAddressTitle, kVCardNameTitle, "Title",   "First Name",  "Middle Name", "Last Name", "Suffix",
    "Company",          "Street",        "Town",    "State",       "Postal Code", "Country"};
// The first kAlwaysShown columns stay in the table even when every card leaves them empty.
constexpr size_t kAlwaysShown = 2;  // the address and the name

// Physical lines joined into content lines: a line that begins with a blank continues the
// one before it without that blank; a quoted-printable value that ends in = goes on in
// the next line. BEGIN:VCARD and END:VCARD stand alone, as IsVCard sees them.
class ContentLines {
public:
    explicit ContentLines(std::string_view text) : lines_(SplitLines(text)) {}
    bool Next(std::string& line) {
        if (at_ >= lines_.size()) return false;
        line = std::move(lines_[at_++]);
        // Returning here keeps an indented line after BEGIN or END from being joined onto it.
        if (IsBeginLine(line) || IsEndLine(line)) return true;  // a card's bounds continue nothing
        std::optional<bool> quotedPrintable;
        while (at_ < lines_.size()) {
            const std::string& next = lines_[at_];
            if (!next.empty() && (next[0] == ' ' || next[0] == '\t')) {
                // append(next, 1) drops the one leading blank that marks the continuation.
                line.append(next, 1);
                ++at_;
                continue;
            }
            // Only a line ending in '=' may go on without a leading blank. Its property is parsed
            // at most once per content line, to learn whether it is quoted-printable.
            if (!line.ends_with('=')) break;
            if (!quotedPrintable) {
                std::optional<Property> property = ParseProperty(line);
                quotedPrintable = property && property->QuotedPrintable();
            }
            // An END:VCARD line is never joined, so a card whose last quoted-printable value ends
            // in '=' still closes.
            if (!*quotedPrintable || IsEndLine(next)) break;
            // The soft-break '=' is removed and the next line is appended with no line break
            // between them.
            line.pop_back();
            line += next;
            ++at_;
        }
        return true;
    }

private:
    std::vector<std::string> lines_;
    size_t at_ = 0;
};

}  // namespace

bool IsVCard(std::string_view bytes) {
    // Only the first 4096 bytes are decoded; the first non-blank line among them decides.
    DecodedFile file = DecodeFile(bytes.substr(0, 4096));
    for (const std::string& line : SplitLines(file.text))
        if (!TrimBlanks(line).empty()) return IsBeginLine(line);
    return false;
}

bool IsVCardFileName(std::string_view path) {
    // The extension test ignores case, so NAME.VCF counts.
    return path.size() >= 4 && EqualsIgnoringCase(path.substr(path.size() - 4), ".vcf");
}

void CheckContactFileName(std::string_view path, std::string_view bytes) {
    // Only a file named .vcf is checked; files with other names pass whatever their bytes.
    if (IsVCardFileName(path) && !IsVCard(bytes))
        throw RecipientListError("The contact file " + std::string(FileNameOf(path)) +
                                 " cannot be read: it does not begin with a contact card (BEGIN:VCARD).");
}

RecipientTable ReadVCardTable(std::string_view bytes) {
    DecodedFile file = DecodeFile(bytes);
    std::vector<Contact> contacts;
    ContentLines lines(file.text);
    std::string line;
    int depth = 0;  // a vCard 2.1 AGENT holds a card inside the card
    while (lines.Next(line)) {
        if (IsBeginLine(line)) {
            // Only an outermost BEGIN starts a contact. Nested BEGINs just raise the depth, so an
            // inner card's properties do not land in the outer card.
            if (depth++ == 0) contacts.emplace_back();
        } else if (IsEndLine(line)) {
            // A stray END leaves depth at 0, so the next BEGIN still starts a contact.
            depth = std::max(depth - 1, 0);
        } else if (depth == 1) {
            if (!IsTakenProperty(line)) continue;
            if (std::optional<Property> property = ParseProperty(line)) Take(contacts.back(), *property);
        }
    }
    if (contacts.empty())
        throw RecipientListError("The contact file holds no contact card: no line BEGIN:VCARD was found.");

    std::vector<std::vector<std::string>> cells;
    cells.reserve(contacts.size());
    std::array<bool, kColumns.size()> used{};
    for (const Contact& contact : contacts) {
        cells.push_back(CellsOf(contact));
        for (size_t column = 0; column < kColumns.size(); ++column)
            used[column] = used[column] || column < kAlwaysShown || !cells.back()[column].empty();
    }
    RecipientTable table;
    table.layout.format = RecipientListFormat::VCard;
    table.layout.byteOrderMark = file.byteOrderMark;
    for (size_t column = 0; column < kColumns.size(); ++column)
        if (used[column]) table.header.emplace_back(kColumns[column]);
    table.rows.reserve(cells.size());
    for (std::vector<std::string>& row : cells) {
        std::vector<std::string> kept;
        for (size_t column = 0; column < kColumns.size(); ++column)
            if (used[column]) kept.push_back(std::move(row[column]));
        table.rows.push_back(std::move(kept));
    }
    // The address is column 0 because it is among the columns that are always kept.
    table.addressColumn = 0;
    return table;
}

}  // namespace quillory
