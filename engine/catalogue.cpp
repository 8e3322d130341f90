/*
 * Builds, splits, sorts and stores catalogue rows of the form file;title;info, and reads and
 * writes the list's column widths as comma-separated numbers. CatalogueRows keeps its vector
 * ordered by CompareIgnoringCase through Add, so LoadCatalogue only feeds keys MRU0, MRU1, ... in
 * turn, and SaveCatalogue writes the first kCatalogueStoredRows rows back in that sorted order.
 * Saving runs inside ProfileFile::Update through a lambda that reports whether the document
 * changed.
 */
#include "engine/catalogue.h"

#include <algorithm>

#include "engine/profile_file.h"
#include "engine/text_util.h"

namespace quillory {

std::string MakeCatalogueRow(std::string_view fileName, std::string_view title, std::string_view info) {
    std::string row(fileName);
    row += ';';
    row += title;
    row += ';';
    row += info;
    return row;
}

// Example: "a.htm;Title" gives "a.htm", "Title" and an empty third column, because the second find
// returns npos and the loop breaks. "a;b;c;d" gives "a", "b", "c", because the loop ends before
// "d" is reached.
std::array<std::string, 3> CatalogueColumns(std::string_view row) {
    std::array<std::string, 3> columns;
    for (auto& column : columns) {
        auto semicolon = row.find(';');
        column = row.substr(0, semicolon);
        if (semicolon == std::string_view::npos) break;
        row.remove_prefix(semicolon + 1);
    }
    return columns;
}

size_t CatalogueRows::Add(std::string row) {
    // upper_bound puts the new row after any rows that compare equal, so rows added in turn keep
    // their order among equals.
    auto at = std::upper_bound(rows_.begin(), rows_.end(), row, [](const std::string& a, const std::string& b) {
        return CompareIgnoringCase(a, b) < 0;
    });
    // The index is taken before the insert because insert may reallocate and leave `at` invalid.
    auto index = static_cast<size_t>(at - rows_.begin());
    rows_.insert(at, std::move(row));
    return index;
}

std::optional<size_t> CatalogueRows::FindIgnoringCase(std::string_view row) const {
    for (size_t i = 0; i < rows_.size(); ++i)
        if (EqualsIgnoringCase(rows_[i], row)) return i;
    return std::nullopt;
}

void CatalogueRows::Remove(size_t index) {
    // An index at or past the end is ignored.
    if (index < rows_.size()) rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(index));
}

void LoadCatalogue(const ProfileDocument& settings, CatalogueRows& rows) {
    rows.Clear();
    for (int n = 0; n < kCatalogueStoredRows; ++n) {
        auto row = settings.FindText(kTemplatesSection, "MRU" + std::to_string(n));
        // Loading stops at the first absent or empty key, so keys after a gap are never read.
        if (!row || row->empty()) break;
        rows.Add(std::move(*row));
    }
}

void SaveCatalogue(ProfileFile& settings, const CatalogueRows& rows) {
    settings.Update([&](ProfileDocument& document) {
        // Erasing first drops keys left over from an earlier, longer save. `changed` collects
        // whether the erase or any write altered the document, and the callback returns it.
        bool changed = document.EraseSection(kTemplatesSection);
        size_t count = std::min<size_t>(rows.Rows().size(), kCatalogueStoredRows);
        for (size_t i = 0; i < count; ++i)
            changed |= document.WriteText(kTemplatesSection, "MRU" + std::to_string(i), rows.Rows()[i]);
        return changed;
    });
}

std::vector<int> ParseColumnWidths(std::string_view text, std::vector<int> widths) {
    for (size_t column = 0; column < widths.size() && !text.empty(); ++column) {
        auto comma = text.find(',');
        int width = 0;
        // Example: "200,x,5000" over {191,191,191} gives {200,191,191}, because "x" does not parse
        // and 5000 is out of range. Empty text returns the widths unchanged.
        if (ParseDecimal(text.substr(0, comma), width) && width >= 1 && width <= 4000) widths[column] = width;
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    return widths;
}

std::string FormatColumnWidths(const std::vector<int>& widths) {
    std::string text;
    for (size_t i = 0; i < widths.size(); ++i) {
        if (i) text += ',';
        text += std::to_string(widths[i]);
    }
    return text;
}

} // namespace quillory
