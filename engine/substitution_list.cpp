/*
 * Keeps a key=value companion file as a vector of its lines, so that saving writes back every line
 * in order, including lines without a key. Load and LoadFromBytes strip a leading UTF-8 byte-order
 * mark and remember it for ToBytes. Lookups go through FindLine, which builds a map from
 * case-folded key to the index of the first line with that key. It builds the map only when needed
 * and keeps it until an edit calls Changed.
 */
#include "engine/substitution_list.h"

#include "engine/charset.h"
#include "engine/errors.h"
#include "engine/file_io.h"
#include "engine/text_util.h"

namespace quillory {

namespace {
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
}

void SubstitutionList::Load(const std::string& path) {
    auto bytes = ReadFileBytes(path);
    if (!bytes) throw FileReadError(path);
    LoadFromBytes(*bytes);
}

void SubstitutionList::LoadFromBytes(std::string_view bytes) {
    // substr clips to the text's length, so input shorter than three bytes simply compares unequal
    // and is kept whole.
    byteOrderMark_ = bytes.substr(0, 3) == kByteOrderMark;
    if (byteOrderMark_) bytes.remove_prefix(3);
    lines_ = SplitLines(bytes);
    Changed();
}

std::string SubstitutionList::ToBytes() const {
    std::string bytes;
    if (byteOrderMark_) bytes += kByteOrderMark;
    for (const auto& line : lines_) {
        bytes += line;
        // Every line gets CR LF, the last one included, whatever line ends the loaded text had.
        // Because SplitLines adds no empty line for a final line end, loading and saving keeps the
        // line count.
        bytes += "\r\n";
    }
    return bytes;
}

void SubstitutionList::Save(const std::string& path) const {
    if (!WriteFileAtomically(path, ToBytes())) throw FileCreateError(path);
}

std::string_view SubstitutionList::KeyOf(std::string_view line) {
    auto eq = line.find('=');
    return eq == std::string_view::npos ? std::string_view() : line.substr(0, eq);
}

std::string_view SubstitutionList::ValueOf(std::string_view line) {
    auto eq = line.find('=');
    return eq == std::string_view::npos ? std::string_view() : line.substr(eq + 1);
}

const std::string* SubstitutionList::FindLine(std::string_view key) const {
    if (!indexValid_) {
        firstLineOfKey_.clear();
        for (size_t i = 0; i < lines_.size(); ++i)
            if (HasKey(lines_[i])) firstLineOfKey_.try_emplace(FoldLetterCase(KeyOf(lines_[i])), i);
        indexValid_ = true;
    }
    auto found = firstLineOfKey_.find(FoldLetterCase(key));
    return found == firstLineOfKey_.end() ? nullptr : &lines_[found->second];
}

std::string SubstitutionList::Lookup(std::string_view key) const {
    const std::string* line = FindLine(key);
    return line ? std::string(ValueOf(*line)) : std::string();
}

void SubstitutionList::SetValue(std::string_view key, std::string_view value) {
    std::string text(key);
    text += '=';
    text += value;
    if (const std::string* line = FindLine(key)) {
        // The pointer points into lines_, so subtracting data() gives the line's index.
        SetLine(static_cast<size_t>(line - lines_.data()), std::move(text));
    } else {
        lines_.push_back(std::move(text));
        Changed();
    }
}

void SubstitutionList::SetLine(size_t index, std::string text) {
    lines_.at(index) = std::move(text);
    Changed();
}

void SubstitutionList::InsertLine(size_t index, std::string text) {
    if (index > lines_.size()) index = lines_.size();
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(index), std::move(text));
    Changed();
}

void SubstitutionList::RemoveLine(size_t index) {
    if (index >= lines_.size()) return;
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(index));
    Changed();
}

void SubstitutionList::Clear() {
    lines_.clear();
    byteOrderMark_ = false;
    Changed();
}

} // namespace quillory
