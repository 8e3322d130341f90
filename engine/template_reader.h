// Reading template bytes the way both template passes do: byte by byte, where a
// byte of value 0 ends the input just like its end does.
#pragma once

#include <cstring>
#include <string_view>

namespace quillory {

class TemplateReader {
public:
    explicit TemplateReader(std::string_view bytes)
        : data_(bytes.data()), end_(bytes.data() + VisibleLength(bytes)) {}

    // The next byte, or 0 at the end of the input (also at a NUL byte).
    char ReadTemplateChar() { return pos_ < Size() ? data_[pos_++] : '\0'; }

    // Reads up to the next `stop` byte (consumed, not returned) or the end. Returns the
    // bytes read before it and reports which ended the read: `stop` or 0.
    std::string_view ReadUntil(char stop, char& endedBy) {
        const char* from = data_ + pos_;
        size_t left = Size() - pos_;
        auto* hit = left ? static_cast<const char*>(std::memchr(from, stop, left)) : nullptr;
        if (!hit) {
            pos_ = Size();
            endedBy = '\0';
            return {from, static_cast<size_t>(end_ - from)};
        }
        pos_ = static_cast<size_t>(hit - data_) + 1;
        endedBy = stop;
        return {from, static_cast<size_t>(hit - from)};
    }

    // The bytes in [from, to) of the input the reader was made over.
    std::string_view Slice(size_t from, size_t to) const { return {data_ + from, to - from}; }
    size_t Position() const { return pos_; }

private:
    static size_t VisibleLength(std::string_view bytes) {
        if (bytes.empty()) return 0;
        const void* nul = std::memchr(bytes.data(), '\0', bytes.size());
        return nul ? static_cast<size_t>(static_cast<const char*>(nul) - bytes.data()) : bytes.size();
    }
    size_t Size() const { return static_cast<size_t>(end_ - data_); }

    const char* data_;
    const char* end_;
    size_t pos_ = 0;
};

// Cuts template bytes into text runs and tags. A tag runs from a "<" to the next ">"
// whatever lies between (quotes and comments mean nothing here). onText(run) gets each
// text run, possibly empty; onTag(tag, complete) each tag, where an incomplete tag is
// the rest of the input after a "<" that no ">" follows.
template <class OnText, class OnTag>
void ScanTemplate(std::string_view bytes, OnText&& onText, OnTag&& onTag) {
    TemplateReader reader(bytes);
    for (;;) {
        char endedBy = '\0';
        onText(reader.ReadUntil('<', endedBy));
        if (endedBy == '\0') return;
        size_t tagStart = reader.Position() - 1;
        reader.ReadUntil('>', endedBy);
        onTag(reader.Slice(tagStart, reader.Position()), endedBy == '>');
        if (endedBy == '\0') return;
    }
}

} // namespace quillory
