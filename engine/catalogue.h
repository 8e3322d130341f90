// The template catalogue: rows "file;title;info" kept sorted without regard to case,
// stored as MRU0..MRU15 in section "Templates" of the settings file. Rows are held as
// UTF-8 text and stored in the settings file's own charset.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillory {

class ProfileDocument;
class ProfileFile;

inline constexpr int kCatalogueStoredRows = 16;
inline constexpr const char* kTemplatesSection = "Templates";

std::string MakeCatalogueRow(std::string_view fileName, std::string_view title, std::string_view info);
// The three shown columns: the row split at every ";", parts beyond the third dropped.
std::array<std::string, 3> CatalogueColumns(std::string_view row);

class CatalogueRows {
public:
    // Adds the row at its sorted place, after rows that compare equal.
    size_t Add(std::string row);
    std::optional<size_t> FindIgnoringCase(std::string_view row) const;
    void Remove(size_t index);
    void Clear() { rows_.clear(); }
    const std::vector<std::string>& Rows() const { return rows_; }

private:
    std::vector<std::string> rows_;
};

// Reads MRU0.. up to the first absent or empty key.
void LoadCatalogue(const ProfileDocument& settings, CatalogueRows& rows);
// Erases the section, then writes the first 16 rows.
void SaveCatalogue(ProfileFile& settings, const CatalogueRows& rows);

// Column widths from "ListBoxData" ("191,191,191"): a part that is not a whole number
// from 1 to 4000 keeps that column's current width; parts beyond the columns are ignored.
std::vector<int> ParseColumnWidths(std::string_view text, std::vector<int> widths);
std::string FormatColumnWidths(const std::vector<int>& widths);

} // namespace quillory
