/*
 * Gives tests an independent reading of a message. MessageSummary runs the Python inspection
 * script with the message path and any files to hash, then parses the one flat JSON object the
 * script prints into a map of strings. FlatJsonReader walks the text once with a single cursor. It
 * skips whitespace before each token and throws runtime_error on anything but string keys with
 * string values.
 */
#include "message_summary.h"

#include <cctype>
#include <stdexcept>

#include "child_process.h"

namespace quillory::testing {

namespace {

class FlatJsonReader {
public:
    explicit FlatJsonReader(const std::string& text) : text_(text) {}

    std::map<std::string, std::string> Object() {
        std::map<std::string, std::string> fields;
        Expect('{');
        // An empty object {} gives an empty map.
        if (Peek() == '}') return fields;
        for (;;) {
            std::string key = String();
            Expect(':');
            // A repeated key keeps its last value.
            fields[key] = String();
            if (Peek() == '}') return fields;
            Expect(',');
        }
    }

private:
    char Peek() {
        while (at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_]))) ++at_;
        if (at_ >= text_.size()) throw std::runtime_error("JSON ends early");
        return text_[at_];
    }
    void Expect(char c) {
        if (Peek() != c) throw std::runtime_error(std::string("JSON: expected ") + c);
        ++at_;
    }
    std::string String() {
        Expect('"');
        std::string value;
        while (at_ < text_.size() && text_[at_] != '"') {
            char c = text_[at_++];
            if (c != '\\') {
                value += c;
                continue;
            }
            // at() throws if the text ends right after a backslash; escapes not listed, such as \"
            // and \\, give the character itself.
            char escaped = text_.at(at_++);
            switch (escaped) {
            case 'n': value += '\n'; break;
            case 'r': value += '\r'; break;
            case 't': value += '\t'; break;
            case 'b': value += '\b'; break;
            case 'f': value += '\f'; break;
            case 'u': AppendCodePoint(value, static_cast<unsigned>(std::stoul(text_.substr(at_, 4), nullptr, 16))); at_ += 4; break;
            default: value += escaped; break;
            }
        }
        Expect('"');
        return value;
    }
    // Python escapes only control characters when it writes UTF-8 JSON.
    static void AppendCodePoint(std::string& out, unsigned cp) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else {
            // Two-byte UTF-8 form, for example 0xE9 gives 0xC0|3 = 0xC3, then 0x80|0x29 = 0xA9.
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    // Refers to the caller's string, which must outlive the reader; ParseFlatJson uses the reader
    // only within the call.
    const std::string& text_;
    size_t at_ = 0;
};

} // namespace

std::map<std::string, std::string> ParseFlatJson(const std::string& json) {
    return FlatJsonReader(json).Object();
}

MessageSummary::MessageSummary(const std::string& messagePath, const std::vector<std::string>& files) {
    std::vector<std::string> argv {kPython, kMailTestScripts + "/inspect_message.py", messagePath};
    argv.insert(argv.end(), files.begin(), files.end());
    fields_ = ParseFlatJson(RunProgram(argv));
}

std::string MessageSummary::operator[](const std::string& key) const {
    auto found = fields_.find(key);
    return found == fields_.end() ? "<absent>" : found->second;
}

} // namespace quillory::testing
