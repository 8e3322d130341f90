#include "mail/letter_message.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <optional>

#include "engine/charset.h"
#include "engine/errors.h"
#include "engine/file_io.h"
#include "engine/text_util.h"
#include "mail/letter_text.h"
#include "mail/mail_address.h"
#include "mail/picture_files.h"
#include "mail/picture_tags.h"

namespace quillory::mail {

namespace {

constexpr size_t kContentIdPrefixLength = 3;

// "image/" and the extension of the file name as it is written: "a.JPG" gives
// image/JPG, a name without a dot gives "image/".
std::string PictureContentType(std::string_view path) {
    std::string_view name = FileNameOf(path);
    size_t dot = name.rfind('.');
    return "image/" + std::string(dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1));
}

bool CanStandInContentId(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_';
}

// The first three characters of the file name. A character that cannot stand in a
// Content-ID header and a "cid:" link alike (a space, quote, '#', a non-ASCII letter)
// becomes "_", so that mail readers still match the link to its picture.
std::string ContentIdPrefix(std::string_view name) {
    bool utf8 = IsValidUtf8(name);
    std::string prefix;
    size_t characters = 0;
    for (size_t i = 0; i < name.size() && characters < kContentIdPrefixLength; ++i) {
        auto byte = static_cast<unsigned char>(name[i]);
        if (utf8 && (byte & 0xC0) == 0x80) continue;  // the rest of a UTF-8 character
        prefix += CanStandInContentId(name[i]) ? name[i] : '_';
        ++characters;
    }
    return prefix;
}

std::optional<std::string> RealPath(const std::string& path) {
    char resolved[PATH_MAX];
    if (!::realpath(path.c_str(), resolved)) return std::nullopt;
    return std::string(resolved);
}

} // namespace

std::optional<std::string> PictureFilePath(std::string_view value, Charset charset,
                                           const std::string& templateFolder) {
    std::optional<std::string> path = LocalPicturePath(value, charset);
    if (path && !path->starts_with('/') && !templateFolder.empty())
        *path = templateFolder + (templateFolder.ends_with('/') ? "" : "/") + *path;
    return path;
}

PictureVerdict JudgePictureFile(const std::string& path, const PicturePolicy& policy) {
    using Outcome = PictureVerdict::Outcome;
    bool chosen =
        std::find(policy.chosenFiles.begin(), policy.chosenFiles.end(), path) != policy.chosenFiles.end();
    if (!chosen && !policy.templateFolder.empty()) {
        std::optional<std::string> file = RealPath(path);
        std::optional<std::string> folder = RealPath(policy.templateFolder);
        if (file && (!folder || !file->starts_with(*folder + (folder->ends_with('/') ? "" : "/"))))
            return {Outcome::LeftOut, "lies outside the template's folder"};
    }
    PictureFileRead read = ReadPictureFile(path);
    if (read.problem == kCannotBeRead) return {Outcome::LetterNotSent, read.problem};
    if (!read.problem.empty()) return {Outcome::LeftOut, read.problem};
    if (policy.decodesAsPicture && !policy.decodesAsPicture(read.bytes))
        return {Outcome::LeftOut, "is not a picture"};
    return {};
}

namespace {

// Why the picture is left out of the message, or nothing when it goes (or when it cannot
// be read: writing the message then refuses the letter, naming it).
std::optional<std::string> ReasonToLeaveOut(const std::string& path, const PicturePolicy& policy) {
    auto judge = [&] {
        PictureVerdict verdict = JudgePictureFile(path, policy);
        return verdict.outcome == PictureVerdict::Outcome::LeftOut ? std::optional<std::string>(verdict.reason)
                                                                   : std::nullopt;
    };
    if (!policy.verdicts) return judge();
    auto known = policy.verdicts->find(path);
    if (known == policy.verdicts->end()) known = policy.verdicts->emplace(path, judge()).first;
    return known->second;
}

class PictureEmbedder {
public:
    PictureEmbedder(const LetterMessageRequest& request, LetterMessage& message)
        : tickCount_(request.tickCount ? request.tickCount : TickCountNow),
          policy_(request.pictures),
          message_(message) {}

    // What the src value of a picture tag becomes: the "cid:" link of its part, added
    // when no earlier picture of the message has that file name; an empty value for a
    // picture left out; the value itself when it names no local file.
    std::string Link(std::string_view value, Charset charset) {
        std::optional<std::string> path = PictureFilePath(value, charset, policy_.templateFolder);
        if (!path) return std::string(value);
        std::string_view name = FileNameOf(*path);
        if (const PicturePart* known = FindByFileName(name)) return "cid:" + known->contentId;
        if (IsLeftOut(*path)) return {};
        if (auto reason = ReasonToLeaveOut(*path, policy_)) {
            message_.leftOut.push_back({*path, *reason});
            return {};
        }
        message_.pictures.push_back(
            {*path, std::string(name), PictureContentType(*path), NewContentId(name)});
        return "cid:" + message_.pictures.back().contentId;
    }

private:
    // Folders are not compared: two pictures of one name are taken to be the same.
    const PicturePart* FindByFileName(std::string_view name) const {
        for (const auto& picture : message_.pictures)
            if (EqualsIgnoringCase(picture.fileName, name)) return &picture;
        return nullptr;
    }

    bool IsLeftOut(std::string_view path) const {
        return std::any_of(message_.leftOut.begin(), message_.leftOut.end(),
                           [&](const LeftOutPicture& left) { return left.path == path; });
    }

    bool ContentIdInUse(std::string_view id) const {
        for (const auto& picture : message_.pictures)
            if (EqualsIgnoringCase(picture.contentId, id)) return true;
        return false;
    }

    // Name prefix and tick count / 10. Two different pictures must not share an id
    // (a mail reader would show one of them twice), so a taken number is counted on.
    std::string NewContentId(std::string_view name) const {
        std::string prefix = ContentIdPrefix(name);
        std::uint64_t number = tickCount_() / 10;
        std::string id = prefix + std::to_string(number);
        while (ContentIdInUse(id)) id = prefix + std::to_string(++number);
        return id;
    }

    std::function<std::uint32_t()> tickCount_;
    const PicturePolicy& policy_;
    LetterMessage& message_;
};

// The letter with the source of every picture tag replaced by what `embedder` makes of it.
std::string WithPicturesLinked(std::string_view letter, Charset charset, PictureEmbedder& embedder) {
    std::string html;
    size_t copied = 0;
    for (const PictureSource& source : FindPictureSources(letter)) {
        html.append(letter.substr(copied, source.start - copied));
        html += embedder.Link(letter.substr(source.start, source.length), charset);
        copied = source.start + source.length;
    }
    html.append(letter.substr(copied));
    return html;
}

} // namespace

std::uint32_t TickCountNow() {
    timespec now {};
    ::clock_gettime(CLOCK_BOOTTIME, &now);
    auto milliseconds = static_cast<std::uint64_t>(now.tv_sec) * 1000 + static_cast<std::uint64_t>(now.tv_nsec) / 1000000;
    return static_cast<std::uint32_t>(milliseconds);
}

LetterMessage ComposeLetterMessage(const LetterMessageRequest& request) {
    auto bytes = ReadFileBytes(request.letterFile);
    if (!bytes) throw FileReadError(request.letterFile);
    return ComposeLetterMessage(request, *bytes);
}

LetterMessage ComposeLetterMessage(const LetterMessageRequest& request, std::string_view letter) {
    // Without a charset from the caller, the letter's own (or its bytes) tell.
    Charset charset = DetectHtmlCharset(letter);
    if (request.charset == "utf-8") charset = Charset::Utf8;
    if (request.charset == "windows-1252") charset = Charset::Windows1252;
    LetterMessage message;
    message.to = request.to;
    message.from = request.from;
    message.cc = SplitAddressList(request.cc);
    message.bcc = SplitAddressList(request.bcc);
    message.attachments = request.attachments;
    message.subject = request.subject;
    message.charset = std::string(CharsetName(charset));
    PictureEmbedder embedder(request, message);
    std::string html = WithPicturesLinked(letter, charset, embedder);
    message.htmlLines = SplitLines(html);
    message.plainText = LetterPlainText(html, message.charset);
    return message;
}

} // namespace quillory::mail
