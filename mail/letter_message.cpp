#include "mail/letter_message.h"

#include <ctime>
#include <string_view>

#include "engine/charset.h"
#include "engine/errors.h"
#include "engine/file_io.h"
#include "engine/text_util.h"

namespace quillory::mail {

namespace {

constexpr std::string_view kPictureTag = "<img src=\"";
constexpr size_t kContentIdPrefixLength = 3;

// Where the source of the line's first picture tag stands: from just after
// `<img src="` to the next double quote, or to the end of the line. (Taking the line's
// first quoted value instead would pick up an attribute such as width="110" that stands
// before the tag, and the letter could not be sent.)
struct PathSpan {
    size_t start;
    size_t length;
};

PathSpan PicturePath(std::string_view line) {
    size_t start = line.find(kPictureTag) + kPictureTag.size();
    size_t close = line.find('"', start);
    return {start, (close == std::string_view::npos ? line.size() : close) - start};
}

// Letter assembly writes a space after each picture path; the file is named without it.
std::string_view WithoutTrailingSpaces(std::string_view text) {
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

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

class PictureEmbedder {
public:
    PictureEmbedder(std::function<std::uint32_t()> tickCount, std::vector<PicturePart>& pictures)
        : tickCount_(std::move(tickCount)), pictures_(pictures) {}

    // Links the line's first picture tag to its part, adding the part when no earlier
    // picture of the message has that file name. The source is rewritten in place.
    void EmbedPicture(std::string& line) {
        PathSpan span = PicturePath(line);
        std::string path = line.substr(span.start, span.length);
        std::string_view storedPath = WithoutTrailingSpaces(path);
        if (storedPath.empty()) return;  // an empty picture slot: there is nothing to send
        std::string_view name = FileNameOf(storedPath);
        const PicturePart* picture = FindByFileName(name);
        if (!picture) {
            pictures_.push_back({std::string(storedPath), std::string(name), PictureContentType(storedPath),
                                 NewContentId(name)});
            picture = &pictures_.back();
        }
        line.replace(span.start, span.length, "cid:" + picture->contentId);
    }

private:
    // Folders are not compared: two pictures of one name are taken to be the same.
    const PicturePart* FindByFileName(std::string_view name) const {
        for (const auto& picture : pictures_)
            if (EqualsIgnoringCase(picture.fileName, name)) return &picture;
        return nullptr;
    }

    bool ContentIdInUse(std::string_view id) const {
        for (const auto& picture : pictures_)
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
    std::vector<PicturePart>& pictures_;
};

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

    // Without a charset from the caller, the letter's own (or its bytes) tell.
    std::string charset = request.charset.empty() ? std::string(CharsetName(DetectHtmlCharset(*bytes))) : request.charset;
    LetterMessage message {request.to, request.from, request.subject, charset, SplitLines(*bytes), {}};
    PictureEmbedder embedder(request.tickCount ? request.tickCount : TickCountNow, message.pictures);
    for (auto& line : message.htmlLines)
        if (Contains(line, kPictureTag)) embedder.EmbedPicture(line);  // once: a second picture keeps its path
    return message;
}

} // namespace quillory::mail
