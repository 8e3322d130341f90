/*
 * Copies the entry boxes' texts to and from the Fields section of a template's companion profile
 * file, with one key per entry tag written in decimal.
 */
#include "engine/template_fields.h"

#include "engine/file_io.h"
#include "engine/profile_file.h"

namespace quillory {

void SaveTemplateFields(const std::string& companionPath, const EntryTable& entries) {
    if (!FileExists(companionPath)) return;
    ProfileFile(companionPath).Update([&](ProfileDocument& document) {
        bool changed = false;
        for (int page = 0; page < kEntryPageCount; ++page)
            for (int tag : EntryTagsOfPage(page))
                changed |= document.WriteString(kFieldsSection, std::to_string(tag), entries.Text(tag));
        return changed;
    });
}

void RestoreTemplateFields(const std::string& companionPath, EntryTable& entries) {
    if (!FileExists(companionPath)) return;
    ProfileDocument document = ProfileFile(companionPath).Read();
    for (int page = 1; page < kEntryPageCount; ++page)
        for (int tag : EntryTagsOfPage(page))
            entries.SetText(tag, document.ReadString(kFieldsSection, std::to_string(tag), ""));
}

} // namespace quillory
