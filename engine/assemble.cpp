#include "engine/assemble.h"

#include <algorithm>
#include <cstdint>

#include "engine/errors.h"
#include "engine/file_io.h"
#include "engine/template_reader.h"
#include "engine/text_util.h"

namespace quillory {

namespace {

// Position (from 1) of `part` in `text`, 0 when absent.
size_t PositionOf(std::string_view text, std::string_view part) {
    auto at = text.find(part);
    return at == std::string_view::npos ? 0 : at + 1;
}

// Replaces the characters between the first `attribute` (which ends in a double quote)
// and the next double quote by `value`. Tags without them stay as they are.
void SetQuotedAttribute(std::string& tag, std::string_view attribute, int value) {
    auto start = tag.find(attribute);
    if (start == std::string::npos) return;
    start += attribute.size();
    auto end = tag.find('"', start);
    if (end == std::string::npos) return;
    tag.replace(start, end - start, std::to_string(value));
}

}  // namespace

std::string HighlightName(std::string_view text) {
    std::string out = "<span style=\"background-color: #ffff00;\"><font face=\"Rockwell\" color=\"red\">";
    out += text;
    out += "</font></span>";
    return out;
}

// The name begins 5 characters after the first "<!-- " (counted from position 0 when
// there is none) and is as long as the position of the first "-->" minus 7. For
// "<!-- Name -->" that is exactly Name.
std::string DirectiveName(std::string_view tag) {
    auto start = static_cast<std::int64_t>(PositionOf(tag, "<!-- ")) + 5;
    auto length = static_cast<std::int64_t>(PositionOf(tag, "-->")) - 7;
    if (length < 1 || start > static_cast<std::int64_t>(tag.size())) return {};
    return std::string(tag.substr(static_cast<size_t>(start - 1), static_cast<size_t>(length)));
}

void ResolveDirective(std::string& tag, const AssemblyContext& context) {
    if (Contains(tag, "<!-- Date")) {
        tag = context.sources.CurrentDateText();
        return;
    }
    std::string name = DirectiveName(tag);
    std::string value = context.substitutions.Lookup(name);
    if (value.empty()) {
        tag = std::move(name);
        return;
    }
    int label = 0;
    if (!ParseDecimal(value, label)) throw DirectiveError(name, value, "is not a whole number");
    const int page = PageOfLabel(label);
    if (page < 0 || page >= kWindowPageCount)
        throw DirectiveError(name, value,
                             "names page " + std::to_string(page) + ", but the pages are 0 to 6");
    std::optional<std::string> text = context.sources.EntryText(page, label + kEntryTagOffset);
    if (text) {
        tag = text->empty() && context.insertionMarks ? std::string(kInsertionMark) : std::move(*text);
    } else {
        tag = context.insertionMarks ? HighlightName(name) : std::move(name);
    }
}

void SizePictureTag(std::string& tag, const AssemblyContext& context) {
    PictureSlotInfo slot;
    if (tag.size() > 13 && tag[13] >= '1' && tag[13] <= '4')
        slot = context.sources.PictureSlot(tag[13] - '0');

    auto img = tag.find("IMG");
    if (img != std::string::npos) tag.replace(img, 4, slot.path + " ");

    // A picture is drawn at most 100 x 100: a larger one keeps its proportions, its longer
    // side becomes 100 and the other is rounded to the nearest pixel (4:3 gives 100 x 75,
    // 3:4 gives 75 x 100); a side never rounds away to nothing.
    constexpr std::int64_t kLargest = 100;
    std::int64_t w = std::max(slot.width, 0);
    std::int64_t h = std::max(slot.height, 0);
    if (const std::int64_t longer = std::max(w, h); longer > kLargest) {
        auto shortened = [longer](std::int64_t side) {
            return side == 0 ? 0 : std::max<std::int64_t>(1, (side * kLargest * 2 + longer) / (longer * 2));
        };
        w = shortened(w);
        h = shortened(h);
    }
    PictureMaxima& maxima = context.maxima;
    maxima.width = static_cast<int>(std::max<std::int64_t>(w, maxima.width));
    SetQuotedAttribute(tag, "width=\"", maxima.width);
    maxima.height = static_cast<int>(std::max<std::int64_t>(h, maxima.height));
    SetQuotedAttribute(tag, "height=\"", maxima.height);
}

void InsertLetterBody(std::string& output, const std::string& path, const LetterSources& sources) {
    auto bytes = sources.ReadLetterBody(path);
    if (!bytes) throw FileReadError(path);
    output += *bytes;
}

void AssembleLetter(std::string_view workingTemplate, std::string& output, AssemblyContext context) {
    context.maxima = PictureMaxima{};
    output.clear();
    output.reserve(workingTemplate.size() + workingTemplate.size() / 4);
    std::string tag;
    ScanTemplate(
        workingTemplate, [&](std::string_view run) { output.append(run); },
        [&](std::string_view scanned, bool complete) {
            if (!complete) return;  // an unterminated tag is not part of the letter
            if (Contains(scanned, "<!--")) {
                tag.assign(scanned);
                if (Contains(tag, "<!-- Letter Body")) {
                    tag.clear();
                    std::string body = context.sources.LetterBodyPath();
                    if (FileExists(body)) InsertLetterBody(output, body, context.sources);
                }
                if (!tag.empty()) {
                    try {
                        ResolveDirective(tag, context);
                    } catch (const DirectiveError& error) {
                        throw error.At(workingTemplate,
                                       static_cast<size_t>(scanned.data() - workingTemplate.data()));
                    }
                }
                output += tag;
            } else if (Contains(scanned, "<img src=\"IMG")) {
                tag.assign(scanned);
                SizePictureTag(tag, context);
                output += tag;
            } else {
                output.append(scanned);
            }
        });
}

std::string AssembleLetter(std::string_view workingTemplate, AssemblyContext context) {
    std::string output;
    AssembleLetter(workingTemplate, output, context);
    return output;
}

}  // namespace quillory
