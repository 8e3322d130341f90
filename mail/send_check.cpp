/*
 * Checks a send before it starts and describes, in sentences for the person, what would go wrong.
 * CheckBeforeSending runs the address, copy, empty-field, picture, attachment and table checks in
 * that order. Each check appends findings that hold a sentence, the items it names and, for some
 * findings, the list positions of the recipients concerned; RecipientsToLeaveOut gathers those
 * positions. One Steps counter advances once per recipient in each pass, reports progress in
 * batches and throws Cancelled to abandon the whole check.
 */
#include "mail/send_check.h"

#include <algorithm>
#include <map>
#include <optional>
#include <unordered_map>

#include "engine/assemble.h"
#include "engine/entry_layout.h"
#include "engine/errors.h"
#include "engine/text_util.h"
#include "mail/attachments.h"
#include "mail/mail_address.h"
#include "mail/picture_tags.h"

namespace quillory::mail {

namespace {

// How many items a sentence names before it says "and N more".
constexpr size_t kNamedAtMost = 5;
// Longer than any address a mail server takes (a path of 256 octets) with a name.
constexpr size_t kLongestAddressText = 1000;
// How many characters of an attachment path ShownValue keeps.
constexpr size_t kShownPathCharacters = 300;
// How many recipients a step looks at between looks at the progress.
constexpr size_t kRecipientsPerReport = 512;
// The mark placed between addresses joined in one cell; finding it alone shows that the cell holds
// several.
constexpr std::string_view kJoinedAddresses = " ::: ";

// Thrown by Steps::Next and caught only in CheckBeforeSending.
struct Cancelled {};

// Counts the recipients a step has looked at, and stops the check when asked.
class Steps {
public:
    // total is the number of Next calls the whole check makes: recipients times passes.
    Steps(SendCheckProgress* progress, size_t recipients, size_t steps) : progress_(progress) {
        if (progress_) progress_->total = recipients * steps;
    }
    void Next() {
        // Progress moves, and cancel is read, only every 512 recipients, so a short list is never
        // cancelled midway. The last partial batch is never added; CheckBeforeSending sets done to
        // total at the end instead.
        if (++pending_ < kRecipientsPerReport || !progress_) return;
        progress_->done += pending_;
        pending_ = 0;
        if (progress_->cancel) throw Cancelled();
    }

private:
    SendCheckProgress* progress_;
    size_t pending_ = 0;
};

bool IsBlank(std::string_view text) {
    return text.find_first_not_of(" \t") == std::string_view::npos;
}

// 99980 as "99,980".
std::string Count(size_t count) {
    const std::string digits = std::to_string(count);
    std::string grouped;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes before each digit that has a multiple of three digits after it. For "99980"
        // that is before index 2, which gives "99,980".
        if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
        grouped += digits[i];
    }
    return grouped;
}

std::string Plural(size_t count, std::string_view one, std::string_view many) {
    return Count(count) + " " + std::string(count == 1 ? one : many);
}

// The first few of `items` for a sentence: "a, b and c", "a, b, c, d, e and 99,980 more".
std::string FirstOf(const std::vector<std::string>& items, std::string_view separator = ", ") {
    std::string text;
    const size_t shown = std::min(items.size(), kNamedAtMost);
    for (size_t i = 0; i < shown; ++i) {
        // " and " comes only before the last item, and only when every item is shown. Otherwise
        // the separator is used and the rest is counted: 8 items give "a, b, c, d, e and 3 more".
        if (i > 0) text += i + 1 == shown && shown == items.size() ? " and " : separator;
        text += items[i];
    }
    if (shown < items.size()) text += " and " + Count(items.size() - shown) + " more";
    return text;
}

// The recipient as the person finds it in the list: the address, or where it stands.
std::string Named(const Recipient& recipient) {
    // A blank address would name nothing, so only the place in the list is given.
    return IsBlank(recipient.address) ? recipient.where
                                      : ShownValue(recipient.address) + " (" + recipient.where + ")";
}

// The address text as the list holds it: a table's whole cell, where several addresses
// may be joined.
std::string_view WholeAddress(const SendCheckRequest& request, size_t index) {
    const RecipientTable* table = request.table;
    // The cell is used only when the table has one row per recipient, so index points to the same
    // row in both.
    if (table && table->rows.size() == request.recipients.size())
        return table->Cell(index, table->addressColumn);
    return request.recipients[index].address;
}

bool HoldsSeveralAddresses(std::string_view text) {
    // A text longer than any address is not parsed; for it only the joined mark counts.
    if (text.size() > kLongestAddressText) return text.find(kJoinedAddresses) != std::string_view::npos;
    if (text.find(kJoinedAddresses) != std::string_view::npos) return true;
    // Without a comma or semicolon no second mailbox can stand in the text, so CountMailboxes is
    // skipped.
    if (text.find_first_of(",;") == std::string_view::npos) return false;
    return CountMailboxes(text) > 1;
}

void CheckAddresses(const SendCheckRequest& request, Steps& steps, SendCheckResult& result) {
    const std::vector<Recipient>& recipients = request.recipients;
    std::vector<std::string> blank, malformed, several;
    std::vector<size_t> malformedAt, severalAt;
    std::unordered_map<std::string, std::vector<size_t>> placesOfAddress;
    std::vector<std::string> order;
    for (size_t index = 0; index < recipients.size(); ++index, steps.Next()) {
        const Recipient& recipient = recipients[index];
        std::string_view whole = WholeAddress(request, index);
        // A cell holding several addresses is reported, and the checks below still judge
        // recipient.address.
        if (HoldsSeveralAddresses(whole)) {
            several.push_back("\"" + ShownValue(whole) + "\" (" + recipient.where + ")");
            severalAt.push_back(index);
        }
        if (IsBlank(recipient.address)) {
            blank.push_back(recipient.where);
        } else if (!IsUsableAddress(recipient.address)) {
            malformed.push_back("\"" + ShownValue(recipient.address) + "\" (" + recipient.where + ")");
            malformedAt.push_back(index);
        } else {
            ++result.letters;
            // Repeats are matched on the envelope address in ASCII lower case, so a display name
            // or letter case does not hide a repeat. order keeps the first appearance of each
            // address, so the findings follow the list.
            std::string key = LowerAscii(EnvelopeAddress(recipient.address));
            auto& places = placesOfAddress[key];
            if (places.empty()) order.push_back(key);
            places.push_back(index);
        }
    }
    auto& findings = result.findings;
    // The blank and repeated findings carry no recipient positions, so RecipientsToLeaveOut never
    // includes those recipients.
    if (!blank.empty())
        findings.push_back({Plural(blank.size(), "recipient has", "recipients have") +
                                " no address: " + FirstOf(blank) + ".",
                            std::move(blank)});
    if (!malformed.empty())
        findings.push_back({Plural(malformed.size(), "address is", "addresses are") +
                                " not an e-mail address: " + FirstOf(malformed) + ".",
                            std::move(malformed), std::move(malformedAt)});
    if (!several.empty())
        findings.push_back({Plural(several.size(), "address cell holds", "address cells hold") +
                                " several addresses; only the first address of " +
                                (several.size() == 1 ? "it" : "each") + " gets the letter: " +
                                FirstOf(several, "; ") + ".",
                            std::move(several), std::move(severalAt)});
    std::vector<std::string> repeated;
    std::vector<size_t> letters;
    for (const std::string& address : order) {
        const auto& places = placesOfAddress[address];
        if (places.size() < 2) continue;
        std::vector<std::string> where;
        // At most six places are named. With eight places, the sixth is replaced by "3 more", so
        // five names and the remainder add up to eight.
        for (size_t i = 0; i < places.size() && i <= kNamedAtMost; ++i) where.push_back(recipients[places[i]].where);
        if (places.size() > kNamedAtMost + 1) where.back() = Count(places.size() - kNamedAtMost) + " more";
        repeated.push_back(ShownValue(address) + " is listed " + Count(places.size()) + " times (" +
                           JoinNames(where) + ")");
        letters.push_back(places.size());
    }
    // The send gives an address one letter, made from its first row, unless the person
    // asks for a letter per row.
    for (size_t count : letters) result.repeats += count - 1;
    result.letters -= result.repeats;
    if (repeated.size() == 1)
        findings.push_back({repeated[0] + ": it gets one letter, made from the first of them.", repeated});
    else if (!repeated.empty())
        findings.push_back({Count(repeated.size()) +
                                " addresses are listed more than once, and each gets one letter, made from its "
                                "first row: " +
                                FirstOf(repeated, "; ") + ".",
                            std::move(repeated)});
}

// The caption of the entry box with this tag, when the window gave one.
std::string CaptionOf(const SendCheckRequest& request, int tag) {
    if (!request.captions) return {};
    for (const EntryCaption& caption : *request.captions)
        if (caption.tag == tag && !IsBlank(caption.caption)) {
            std::string shown;  // without the marks of keyboard shortcuts: "&Name" is "Name", "&&" is "&"
            const std::string& text = caption.caption;
            for (size_t i = 0; i < text.size(); ++i) {
                // A lone '&' is dropped and "&&" keeps one '&': "Save && &Close" is shown as "Save
                // & Close".
                if (text[i] != '&') shown += text[i];
                else if (i + 1 < text.size() && text[i + 1] == '&') shown += text[++i];
            }
            return shown;
        }
    return {};
}

// The column of the table that fills a box, for naming a field.
std::string ColumnOfTag(const SendCheckRequest& request, int tag) {
    if (!request.table || !request.columns) return {};
    // The first column whose tag matches, and that the header names, gives the title.
    for (size_t column = 0; column < request.columns->entryTagOfColumn.size(); ++column)
        if (request.columns->entryTagOfColumn[column] == tag && column < request.table->header.size())
            return request.table->header[column];
    return {};
}

void CheckEmptyFields(const SendCheckRequest& request, Steps& steps, SendCheckResult& result) {
    for (const TemplateField& field : FieldsOfTemplate(request.workingTemplate, request.substitutions)) {
        // The box text is read from the page that holds the entry's label.
        const int page = PageOfLabel(LabelTagOfEntry(field.entryTag));
        std::optional<std::string> boxText = request.boxes.EntryText(page, field.entryTag);
        bool boxEmpty = !boxText || IsBlank(*boxText);
        std::vector<std::string> empty;
        std::vector<size_t> emptyAt;
        // This pass runs once per template field, which is why CheckBeforeSending counts fields
        // among the passes.
        for (size_t index = 0; index < request.recipients.size(); ++index, steps.Next()) {
            const Recipient& recipient = request.recipients[index];
            auto value = recipient.values.find(field.entryTag);
            // A recipient's own value for the field takes the place of the box. A recipient
            // without one is empty exactly when the box is; one whose own value is blank is empty
            // whatever the box holds.
            if (value == recipient.values.end() ? boxEmpty : IsBlank(value->second)) {
                empty.push_back(Named(recipient));
                emptyAt.push_back(index);
            }
        }
        // Empty in every letter is a choice, such as a box the person leaves blank; empty
        // in some letters only looks like a gap in the list.
        if (empty.empty() || empty.size() == request.recipients.size()) continue;
        std::string column = ColumnOfTag(request, field.entryTag);
        std::string caption = CaptionOf(request, field.entryTag);
        std::string name = caption.empty() ? "The field \"" + ShownValue(field.name) + "\""
                                           : "The entry box \"" + ShownValue(caption) + "\"";
        // The column is added only when a table is present and one of its columns fills this box.
        if (!column.empty()) name += " (column \"" + ShownValue(column) + "\")";
        result.findings.push_back({name + " is empty for " + Plural(empty.size(), "recipient", "recipients") +
                                       ": " + FirstOf(empty) + ".",
                                   std::move(empty), std::move(emptyAt)});
    }
}

// A picture file the letters name, where it is named, and why it would not travel.
struct NamedPicture {
    PictureVerdict verdict;
    std::vector<std::string> places;  // the recipients whose own values name it
    std::vector<size_t> recipients;   // and their positions in the list
    bool inEveryLetter = false;       // named by the template, a box or the letter body
};

class PictureJudge {
public:
    explicit PictureJudge(const SendCheckRequest& request) : request_(request) {}

    // Each picture a letter (or a recipient's own value) names, judged once however often named.
    void Look(std::string_view html, Charset charset, const std::string* place, size_t index = 0) {
        for (const PictureSource& source : FindPictureSources(html)) {
            auto path = PictureFilePath(html.substr(source.start, source.length), charset,
                                        request_.pictures.templateFolder);
            if (!path) continue;
            // try_emplace judges each path only once, however many letters name it. order_ keeps
            // the order in which paths were first named, so Tell reports them in that order.
            auto [known, added] = pictures_.try_emplace(*path);
            if (added) {
                known->second.verdict = JudgePictureFile(*path, request_.pictures);
                order_.push_back(*path);
            }
            // A null place means the assembled letter names the picture, so it reaches every
            // letter.
            if (!place) known->second.inEveryLetter = true;
            else if (known->second.places.empty() || known->second.places.back() != *place) {
                known->second.places.push_back(*place);
                known->second.recipients.push_back(index);
            }
        }
    }

    void Tell(SendCheckResult& result) const {
        std::vector<std::string> sentences;
        std::vector<size_t> recipients;  // whose own values name a picture that would not go
        for (const std::string& path : order_) {
            const NamedPicture& picture = pictures_.at(path);
            const PictureVerdict& verdict = picture.verdict;
            if (verdict.outcome == PictureVerdict::Outcome::Sent) continue;
            std::string sentence =
                (verdict.reason == "is not a picture" ? "The file " : "The picture ") + ShownValue(path);
            // For a picture that every letter names, no positions are collected; only recipients
            // whose own values name it are.
            const bool every = picture.inEveryLetter || picture.places.empty();
            if (!every) recipients.insert(recipients.end(), picture.recipients.begin(), picture.recipients.end());
            if (!every) sentence += " (named by " + JoinNames(picture.places, kNamedAtMost) + ")";
            sentence += " " + verdict.reason + ": ";
            const bool one = !every && picture.places.size() == 1;
            // LeftOut means the letter still goes without the picture; any other outcome except
            // Sent stops the letter.
            if (verdict.outcome == PictureVerdict::Outcome::LeftOut)
                sentence += every ? "the letters would go without it." : one ? "that letter would go without it."
                                                                             : "those letters would go without it.";
            else
                sentence += every ? "no letter would be sent." : one ? "that letter would not be sent."
                                                                     : "those letters would not be sent.";
            sentences.push_back(std::move(sentence));
        }
        if (sentences.size() == 1)
            result.findings.push_back({sentences[0], sentences, std::move(recipients)});
        else if (!sentences.empty()) {
            // Several pictures become one finding: a count, up to five sentences, and "And N more"
            // for the rest.
            std::string summary = Count(sentences.size()) + " pictures would not go as the letter shows them.";
            for (size_t i = 0; i < std::min(sentences.size(), kNamedAtMost); ++i) summary += " " + sentences[i];
            if (sentences.size() > kNamedAtMost)
                summary += " And " + Count(sentences.size() - kNamedAtMost) + " more.";
            result.findings.push_back({std::move(summary), std::move(sentences), std::move(recipients)});
        }
    }

private:
    const SendCheckRequest& request_;
    std::unordered_map<std::string, NamedPicture> pictures_;
    std::vector<std::string> order_;
};

// The pictures of the first recipient's letter (those of the template, the boxes and the
// letter body), and any that another recipient's own values name.
void CheckPictures(const SendCheckRequest& request, Steps& steps, SendCheckResult& result) {
    std::string letter;
    try {
        std::map<int, std::string> values;
        if (!request.recipients.empty()) values = request.recipients.front().values;
        RecipientLetterSources sources(request.boxes, std::move(values), request.templateCharset);
        PictureMaxima maxima;
        // An assembly error ends the picture check with one finding, and the recipient pass below,
        // with its steps, does not run.
        letter = AssembleLetter(request.workingTemplate, {request.substitutions, sources, false, maxima});
    } catch (const EngineError& error) {
        result.findings.push_back({std::string("The letter cannot be assembled: ") + error.what(), {}});
        return;
    }
    PictureJudge judge(request);
    judge.Look(letter, request.templateCharset, nullptr);
    for (size_t index = 0; index < request.recipients.size(); ++index, steps.Next()) {
        const Recipient& recipient = request.recipients[index];
        for (const auto& [tag, value] : recipient.values)
            if (value.find('<') != std::string::npos) judge.Look(value, Charset::Utf8, &recipient.where, index);
    }
    judge.Tell(result);
}

// The Cc and Bcc addresses that are no e-mail addresses: a recipient's own cell, or the
// box for those without one. A letter with such a copy is not sent.
void CheckCopies(const SendCheckRequest& request, Steps& steps, SendCheckResult& result) {
    for (const bool blind : {false, true}) {
        const std::string name = blind ? "Bcc" : "Cc";
        // The box applies to recipients whose own cell is blank; byBox collects their positions.
        const std::string& box = blind ? request.bcc : request.cc;
        std::vector<std::string> badInBox;
        for (const std::string& copy : SplitAddressList(box))
            if (!IsUsableAddress(copy)) badInBox.push_back("\"" + ShownValue(copy) + "\"");
        std::vector<std::string> bad;
        std::vector<size_t> badAt, byBox;
        for (size_t index = 0; index < request.recipients.size(); ++index, steps.Next()) {
            const Recipient& recipient = request.recipients[index];
            const std::string& own = blind ? recipient.bcc : recipient.cc;
            if (IsBlank(own)) {
                byBox.push_back(index);
                continue;
            }
            for (const std::string& copy : SplitAddressList(own))
                if (!IsUsableAddress(copy)) {
                    bad.push_back("\"" + ShownValue(copy) + "\" (" + recipient.where + ")");
                    // One recipient with several bad copies gives one position, because its
                    // addresses are checked one after another.
                    if (badAt.empty() || badAt.back() != index) badAt.push_back(index);
                }
        }
        if (!badInBox.empty() && !byBox.empty()) {
            // When every recipient uses the box, the sentence says that no letter would be sent
            // and carries no positions; otherwise it carries the positions of the recipients who
            // use the box.
            const bool every = byBox.size() == request.recipients.size();
            std::string sentence = "The " + name + ": box holds " + FirstOf(badInBox) + ", which " +
                                   (badInBox.size() == 1 ? "is not an e-mail address" : "are not e-mail addresses") +
                                   ": " +
                                   (every ? std::string("no letter would be sent.")
                                          : "the letters of the " + Plural(byBox.size(), "recipient", "recipients") +
                                                " without a " + name + " of their own would not be sent.");
            result.findings.push_back({std::move(sentence), std::move(badInBox), every ? std::vector<size_t>{} : byBox});
        }
        if (!bad.empty())
            result.findings.push_back({Plural(bad.size(), name + " address is", name + " addresses are") +
                                           " not an e-mail address: " + FirstOf(bad) +
                                           (badAt.size() == 1 ? ". That letter would not be sent."
                                                              : ". Those letters would not be sent."),
                                       std::move(bad), std::move(badAt)});
    }
}

// "12.5 MB".
std::string Megabytes(std::uint64_t bytes) {
    // Decimal megabytes rounded to tenths. 12,549,999 bytes give (12,549,999 + 50,000) / 100,000 =
    // 125 tenths, which is "12.5 MB"; 15,000,000 bytes give 150 tenths, "15 MB", with no fraction.
    const std::uint64_t tenths = (bytes + 50000) / 100000;
    return std::to_string(tenths / 10) + (tenths % 10 ? "." + std::to_string(tenths % 10) : "") + " MB";
}

// The files of the Attachment column that cannot be attached, and the letters whose
// attachments come to more than a letter may carry.
void CheckAttachments(const SendCheckRequest& request, Steps& steps, SendCheckResult& result) {
    // Many rows may name the same file, so each path is looked at on disk only once.
    std::unordered_map<std::string, AttachmentFileState> states;  // each file looked at once
    std::vector<std::string> problems, tooLarge;
    std::vector<size_t> problemsAt, tooLargeAt;
    for (size_t index = 0; index < request.recipients.size(); ++index, steps.Next()) {
        const Recipient& recipient = request.recipients[index];
        if (IsBlank(recipient.attachments)) continue;
        std::uint64_t total = 0;
        bool unusable = false;
        for (const std::string& path : AttachmentPaths(recipient.attachments, request.listFolder)) {
            auto known = states.find(path);
            if (known == states.end()) known = states.emplace(path, LookAtAttachmentFile(path)).first;
            const AttachmentFileState& state = known->second;
            // Sizes are added even for files that have a problem, but a letter with any unusable
            // file is reported only as unusable, never as too large.
            total += state.size;
            if (state.problem.empty()) continue;
            problems.push_back(ShownValue(path, kShownPathCharacters) + " (" + recipient.where + ") " + state.problem);
            unusable = true;
        }
        if (unusable) problemsAt.push_back(index);
        // A limit of 0 turns the size check off.
        if (!unusable && request.attachmentLimit > 0 && total > request.attachmentLimit) {
            tooLarge.push_back(recipient.where + " (" + Megabytes(total) + ")");
            tooLargeAt.push_back(index);
        }
    }
    if (problems.size() == 1)
        result.findings.push_back({"The attachment " + problems[0] + ": that letter would not be sent.", problems,
                                   std::move(problemsAt)});
    else if (!problems.empty())
        result.findings.push_back({Count(problems.size()) + " attachments cannot be attached, so " +
                                       Plural(problemsAt.size(), "letter", "letters") +
                                       " would not be sent: " + FirstOf(problems, "; ") + ".",
                                   std::move(problems), std::move(problemsAt)});
    if (!tooLarge.empty())
        result.findings.push_back({Plural(tooLarge.size(), "letter", "letters") +
                                       " would carry more attachments than the " +
                                       Megabytes(request.attachmentLimit) +
                                       " a letter may carry (set on the Preferences page): " + FirstOf(tooLarge) +
                                       ". Mail servers often refuse such messages.",
                                   std::move(tooLarge), std::move(tooLargeAt)});
}

// The table check makes no pass per recipient, so it takes no Steps, and none of its findings
// carry positions.
void CheckTable(const SendCheckRequest& request, SendCheckResult& result) {
    if (!request.table) return;
    std::vector<std::string> wide;
    // A row is reported when it has more fields than the header has names, numbered from 1 by its
    // place in rows.
    for (size_t row = 0; row < request.table->rows.size(); ++row)
        if (request.table->rows[row].size() > request.table->header.size())
            wide.push_back("row " + std::to_string(row + 1));
    if (!wide.empty()) {
        std::string sentence =
            "The header names " + Count(request.table->header.size()) + " columns, but " + FirstOf(wide) +
            (wide.size() == 1 ? " has" : " have") +
            " more fields: a value with a comma that is not in quotes may have moved the values after it into the "
            "wrong columns.";
        result.findings.push_back({std::move(sentence), std::move(wide)});
    }
    for (const std::string& doubt : request.table->doubts) result.findings.push_back({doubt, {}});
    if (request.table->addressFound == AddressColumnFound::ByContent)
        result.findings.push_back({"No column title names the addresses: they are taken from the column \"" +
                                       request.table->AddressColumnTitle() + "\", the one whose cells are addresses.",
                                   {}});
    if (request.columns)
        for (std::string& finding : ColumnFindings(*request.columns)) result.findings.push_back({std::move(finding), {}});
}

}  // namespace

bool IsUsableAddress(std::string_view text) {
    // A text longer than 1000 bytes, or one that holds a control character, fails before it is
    // parsed.
    if (text.size() > kLongestAddressText || HasControlCharacter(text)) return false;
    std::optional<Mailbox> mailbox = ParseMailbox(text);
    if (!mailbox) return false;
    const std::string& address = mailbox->address;
    // The last '@' must have something before and after it, and the bare address may hold no space
    // or tab: "a@b" passes, while "@b", "a@" and "a b@c" fail.
    size_t at = address.rfind('@');
    return at != std::string::npos && at > 0 && at + 1 < address.size() &&
           address.find_first_of(" \t") == std::string::npos;
}

std::string ShownValue(std::string_view text, size_t shownCharacters) {
    std::string shown;
    size_t characters = 0;
    size_t at = 0;
    for (; at < text.size(); ++at) {
        auto byte = static_cast<unsigned char>(text[at]);
        // A byte starts a new character unless it is a UTF-8 continuation byte (10xxxxxx), so the
        // cut never splits a character.
        const bool starts = (byte & 0xC0) != 0x80;
        if (starts && characters == shownCharacters) break;
        if (starts) ++characters;
        // The byte 0x0A, for example, shows as U+240A, so no raw control byte reaches the
        // sentence.
        if (byte < 0x20) {  // U+2400 to U+241F, the control pictures
            shown += "\xE2\x90";
            shown += static_cast<char>(0x80 + byte);
        } else if (byte == 0x7F) {
            shown += "\xE2\x90\xA1";
        } else {
            shown += static_cast<char>(byte);
        }
    }
    if (at == text.size()) return shown;
    // Counting goes on to the end of the text, so the note gives the length of the whole text:
    // "abcdef" cut at 3 characters shows "abc", a mark and "(6 characters)".
    for (; at < text.size(); ++at) characters += (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80;
    return shown + "\xE2\x80\xA6 (" + Count(characters) + " characters)";
}

std::vector<size_t> SendCheckResult::RecipientsToLeaveOut() const {
    std::vector<size_t> all;
    for (const SendCheckFinding& finding : findings) all.insert(all.end(), finding.recipients.begin(), finding.recipients.end());
    // Positions from all findings are sorted and each is kept once.
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    return all;
}

SendCheckResult CheckBeforeSending(const SendCheckRequest& request) {
    SendCheckResult result;
    result.table = request.table != nullptr;
    // An empty list gives one finding and skips both the checks and the progress.
    if (request.recipients.empty()) {
        result.findings.push_back({"The list has no recipients: nothing would be sent.", {}});
        return result;
    }
    const size_t fields = FieldsOfTemplate(request.workingTemplate, request.substitutions).size();
    // Passes per recipient: one each for addresses, pictures and attachments, two for Cc and Bcc,
    // and one per template field. So total is recipients × (5 + fields).
    Steps steps(request.progress, request.recipients.size(), 5 + fields);
    try {
        CheckAddresses(request, steps, result);
        CheckCopies(request, steps, result);
        CheckEmptyFields(request, steps, result);
        CheckPictures(request, steps, result);
        CheckAttachments(request, steps, result);
        CheckTable(request, result);
    } catch (const Cancelled&) {
        // Cancelling drops every finding made so far, and the table flag too, and reports only
        // that the check was cancelled.
        result = {};
        result.cancelled = true;
    }
    // done is set to total whether the check finished or was cancelled; this also covers the batch
    // that Steps never reported.
    if (request.progress) request.progress->done = request.progress->total.load();
    return result;
}

}  // namespace quillory::mail
