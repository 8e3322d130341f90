// The entry texts a template keeps in section "Fields" of its companion file, under the
// decimal tag of each entry box.
#pragma once

#include <string>

#include "engine/entry_layout.h"

namespace quillory {

inline constexpr const char* kFieldsSection = "Fields";

// Writes the texts of pages 0, 1 and 2 in one replacement of the file. Does nothing
// when the file does not exist.
void SaveTemplateFields(const std::string& companionPath, const EntryTable& entries);

// Sets the texts of pages 1 and 2 from the file (empty for a missing key); page 0 stays.
// Does nothing when the file does not exist.
void RestoreTemplateFields(const std::string& companionPath, EntryTable& entries);

} // namespace quillory
