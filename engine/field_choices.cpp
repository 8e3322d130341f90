/*
 * Writes and reads the column choices as tab-separated lines. Writing escapes backslashes, tabs
 * and line breaks so that each value stays a single field. Reading splits each line on tabs,
 * unescapes the fields and files box lines under the template named by the latest template line.
 */
#include "engine/field_choices.h"

#include "engine/entry_layout.h"
#include "engine/text_util.h"

namespace quillory {

namespace {

constexpr std::string_view kHeading = "# Quillory: the columns of a recipient list that fill the entry boxes";

std::string Escaped(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\\') out += "\\\\";
        else if (c == '\t') out += "\\t";
        else if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else out += c;
    }
    return out;
}

std::string Unescaped(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // A backslash at the very end is kept as it is; any other escaped character stands for
        // itself, so two backslashes give one.
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        char next = text[++i];
        out += next == 't' ? '\t' : next == 'n' ? '\n' : next == 'r' ? '\r' : next;
    }
    return out;
}

std::vector<std::string> Fields(std::string_view line) {
    std::vector<std::string> fields;
    size_t start = 0;
    // A line with no tab still yields one field, so fields[0] exists for the reader.
    for (size_t tab = line.find('\t'); tab != std::string_view::npos; tab = line.find('\t', start)) {
        fields.push_back(Unescaped(line.substr(start, tab - start)));
        start = tab + 1;
    }
    fields.push_back(Unescaped(line.substr(start)));
    return fields;
}

}  // namespace

std::string WriteFieldChoices(const FieldChoices& choices) {
    std::string out(kHeading);
    out += "\nlist\t" + Escaped(choices.listPath) + "\n";
    for (const auto& [name, boxes] : choices.templates) {
        out += "template\t" + Escaped(name) + "\n";
        for (const auto& [tag, titles] : boxes) {
            out += std::to_string(tag);
            for (const std::string& title : titles) out += "\t" + Escaped(title);
            out += "\n";
        }
    }
    return out;
}

FieldChoices ReadFieldChoices(std::string_view bytes) {
    FieldChoices choices;
    BoxChoices* boxes = nullptr;
    for (const std::string& line : SplitLines(bytes)) {
        if (line.empty() || line.starts_with('#')) continue;
        std::vector<std::string> fields = Fields(line);
        int tag = 0;
        if (fields[0] == "list" && fields.size() == 2) {
            choices.listPath = fields[1];
        } else if (fields[0] == "template" && fields.size() == 2) {
            boxes = &choices.templates[fields[1]];
        } else if (boxes && ParseDecimal(fields[0], tag) && PageOfEntryTag(tag)) {
            std::vector<std::string>& titles = (*boxes)[tag];
            // A repeated tag replaces the earlier titles, and empty titles are left out, so a tag
            // with no titles leaves the box unfilled.
            titles.clear();
            for (size_t i = 1; i < fields.size(); ++i)
                if (!fields[i].empty()) titles.push_back(fields[i]);
        }
    }
    return choices;
}

}  // namespace quillory
