#include "mail/send_check.h"

#include <map>
#include <unordered_map>

#include "engine/assemble.h"
#include "engine/entry_layout.h"
#include "engine/errors.h"
#include "engine/file_io.h"
#include "engine/text_util.h"
#include "mail/letter_message.h"
#include "mail/mail_address.h"
#include "mail/picture_tags.h"

namespace quillory::mail {

namespace {

constexpr size_t kNamedAtMost = 5;

bool IsBlank(std::string_view text) {
    return text.find_first_not_of(" \t") == std::string_view::npos;
}

std::string Plural(size_t count, std::string_view one, std::string_view many) {
    return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

// The recipient as the person finds it in the list: the address, or where it stands.
std::string Named(const Recipient& recipient) {
    return IsBlank(recipient.address) ? recipient.where : recipient.address + " (" + recipient.where + ")";
}

void CheckAddresses(const std::vector<Recipient>& recipients, std::vector<std::string>& findings) {
    std::vector<std::string> blank, malformed;
    std::map<std::string, std::vector<std::string>> placesOfAddress;
    std::vector<std::string> order;
    for (const Recipient& recipient : recipients) {
        if (IsBlank(recipient.address)) {
            blank.push_back(recipient.where);
        } else if (!IsUsableAddress(recipient.address)) {
            malformed.push_back("\"" + recipient.address + "\" (" + recipient.where + ")");
        } else {
            std::string key = LowerAscii(EnvelopeAddress(recipient.address));
            auto& places = placesOfAddress[key];
            if (places.empty()) order.push_back(key);
            places.push_back(recipient.where);
        }
    }
    if (!blank.empty())
        findings.push_back(Plural(blank.size(), "recipient has", "recipients have") +
                           " no address: " + JoinNames(blank, kNamedAtMost) + ".");
    if (!malformed.empty())
        findings.push_back(Plural(malformed.size(), "address is", "addresses are") +
                           " not an e-mail address: " + JoinNames(malformed, kNamedAtMost) + ".");
    for (const std::string& address : order) {
        const auto& places = placesOfAddress[address];
        if (places.size() < 2) continue;
        findings.push_back(address + " is listed " + std::to_string(places.size()) + " times (" +
                           JoinNames(places, kNamedAtMost) + "): that person would get " +
                           std::to_string(places.size()) + " letters.");
    }
}

// The column of the table that fills a box, for naming a field.
std::string ColumnOfTag(const SendCheckRequest& request, int tag) {
    if (!request.table || !request.columns) return {};
    for (size_t column = 0; column < request.columns->entryTagOfColumn.size(); ++column)
        if (request.columns->entryTagOfColumn[column] == tag) return request.table->header[column];
    return {};
}

void CheckEmptyFields(const SendCheckRequest& request, std::vector<std::string>& findings) {
    for (const TemplateField& field : FieldsOfTemplate(request.workingTemplate, request.substitutions)) {
        int page = (field.entryTag - kEntryTagOffset) / 100 - 1;
        std::optional<std::string> boxText = request.boxes.EntryText(page, field.entryTag);
        bool boxEmpty = !boxText || IsBlank(*boxText);
        std::vector<std::string> empty;
        for (const Recipient& recipient : request.recipients) {
            auto value = recipient.values.find(field.entryTag);
            if (value == recipient.values.end() ? boxEmpty : IsBlank(value->second))
                empty.push_back(Named(recipient));
        }
        if (empty.empty()) continue;
        std::string column = ColumnOfTag(request, field.entryTag);
        std::string name =
            "The field \"" + field.name + "\"" + (column.empty() ? "" : " (column \"" + column + "\")");
        if (empty.size() == request.recipients.size() && column.empty())
            findings.push_back(name +
                               " is empty in every letter: the list has no column for it and its entry "
                               "box is empty.");
        else
            findings.push_back(name + " is empty for " + Plural(empty.size(), "recipient", "recipients") +
                               ": " + JoinNames(empty, kNamedAtMost) + ".");
    }
}

// A picture file the letters name, where it is named, and why it would not travel.
struct NamedPicture {
    PictureVerdict verdict;
    std::vector<std::string> places;  // the recipients whose own values name it
    bool inEveryLetter = false;       // named by the template, a box or the letter body
};

class PictureJudge {
public:
    explicit PictureJudge(const SendCheckRequest& request) : request_(request) {}

    // Each picture a letter (or a recipient's own value) names, judged once however often named.
    void Look(std::string_view html, Charset charset, const std::string* place) {
        for (const PictureSource& source : FindPictureSources(html)) {
            auto path = PictureFilePath(html.substr(source.start, source.length), charset,
                                        request_.pictures.templateFolder);
            if (!path) continue;
            auto [known, added] = pictures_.try_emplace(*path);
            if (added) {
                known->second.verdict = JudgePictureFile(*path, request_.pictures);
                order_.push_back(*path);
            }
            if (!place) known->second.inEveryLetter = true;
            else if (known->second.places.empty() || known->second.places.back() != *place)
                known->second.places.push_back(*place);
        }
    }

    void Tell(std::vector<std::string>& findings) const {
        for (const std::string& path : order_) {
            const NamedPicture& picture = pictures_.at(path);
            const PictureVerdict& verdict = picture.verdict;
            if (verdict.outcome == PictureVerdict::Outcome::Sent) continue;
            std::string sentence = (verdict.reason == "is not a picture" ? "The file " : "The picture ") + path;
            const bool every = picture.inEveryLetter || picture.places.empty();
            if (!every) sentence += " (named by " + JoinNames(picture.places, kNamedAtMost) + ")";
            sentence += " " + verdict.reason + ": ";
            const bool one = !every && picture.places.size() == 1;
            if (verdict.outcome == PictureVerdict::Outcome::LeftOut)
                sentence += every ? "the letters would go without it." : one ? "that letter would go without it."
                                                                             : "those letters would go without it.";
            else
                sentence += every ? "no letter would be sent." : one ? "that letter would not be sent."
                                                                     : "those letters would not be sent.";
            findings.push_back(std::move(sentence));
        }
    }

private:
    const SendCheckRequest& request_;
    std::unordered_map<std::string, NamedPicture> pictures_;
    std::vector<std::string> order_;
};

// The pictures of the first recipient's letter (those of the template, the boxes and the
// letter body), and any that another recipient's own values name.
void CheckPictures(const SendCheckRequest& request, std::vector<std::string>& findings) {
    std::string letter;
    try {
        std::map<int, std::string> values;
        if (!request.recipients.empty()) values = request.recipients.front().values;
        RecipientLetterSources sources(request.boxes, std::move(values), request.templateCharset);
        PictureMaxima maxima;
        letter = AssembleLetter(request.workingTemplate, {request.substitutions, sources, false, maxima});
    } catch (const EngineError& error) {
        findings.push_back(std::string("The letter cannot be assembled: ") + error.what());
        return;
    }
    PictureJudge judge(request);
    judge.Look(letter, request.templateCharset, nullptr);
    for (const Recipient& recipient : request.recipients)
        for (const auto& [tag, value] : recipient.values)
            if (value.find('<') != std::string::npos) judge.Look(value, Charset::Utf8, &recipient.where);
    judge.Tell(findings);
}

void CheckTable(const SendCheckRequest& request, std::vector<std::string>& findings) {
    if (!request.table) return;
    std::vector<std::string> wide;
    for (size_t row = 0; row < request.table->rows.size(); ++row)
        if (request.table->rows[row].size() > request.table->header.size())
            wide.push_back("row " + std::to_string(row + 1));
    if (!wide.empty())
        findings.push_back(
            "The header names " + std::to_string(request.table->header.size()) + " columns, but " +
            JoinNames(wide, kNamedAtMost) + (wide.size() == 1 ? " has" : " have") +
            " more fields: a value with a comma that is not in quotes may have moved the values after it "
            "into the wrong columns.");
    if (request.columns)
        for (std::string& finding : ColumnFindings(*request.columns)) findings.push_back(std::move(finding));
}

}  // namespace

bool IsUsableAddress(std::string_view text) {
    if (HasControlCharacter(text)) return false;
    std::optional<Mailbox> mailbox = ParseMailbox(text);
    if (!mailbox) return false;
    const std::string& address = mailbox->address;
    size_t at = address.rfind('@');
    return at != std::string::npos && at > 0 && at + 1 < address.size() &&
           address.find_first_of(" \t") == std::string::npos;
}

std::vector<std::string> CheckBeforeSending(const SendCheckRequest& request) {
    std::vector<std::string> findings;
    if (request.recipients.empty()) {
        findings.push_back("The list has no recipients: nothing would be sent.");
        return findings;
    }
    CheckAddresses(request.recipients, findings);
    CheckEmptyFields(request, findings);
    CheckPictures(request, findings);
    CheckTable(request, findings);
    return findings;
}

}  // namespace quillory::mail
