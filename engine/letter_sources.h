// What letter assembly needs from the window: entry texts, the letter body file, the
// four picture slots and the date. The window implements this; LetterInputs is a plain
// snapshot that does too.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "engine/date_text.h"
#include "engine/entry_layout.h"
#include "engine/file_io.h"

namespace quillory {

struct PictureSlotInfo {
    std::string path;  // full path of the picture file; may be empty
    int width = 0;     // pixel size of the slot's picture; 0 x 0 when it never held one
    int height = 0;
};

class LetterSources {
public:
    virtual ~LetterSources() = default;
    // Text of the box with tag `entryTag` standing on page `page`; nothing when none does.
    virtual std::optional<std::string> EntryText(int page, int entryTag) const = 0;
    // Path of the chosen letter body file; empty when none is chosen.
    virtual std::string LetterBodyPath() const = 0;
    // Slot 1..4.
    virtual PictureSlotInfo PictureSlot(int slot) const = 0;
    virtual std::string CurrentDateText() const { return DateTextNow(); }
    // The bytes of the letter body file; nothing when it cannot be read.
    virtual std::optional<std::string> ReadLetterBody(const std::string& path) const { return ReadFileBytes(path); }
};

struct LetterInputs : LetterSources {
    EntryTable entries;
    std::string letterBodyPath;
    std::array<PictureSlotInfo, 4> pictures;
    std::optional<std::string> fixedDateText;  // for reproducible letters

    std::optional<std::string> EntryText(int page, int entryTag) const override {
        return entries.Text(page, entryTag);
    }
    std::string LetterBodyPath() const override { return letterBodyPath; }
    PictureSlotInfo PictureSlot(int slot) const override {
        return slot >= 1 && slot <= 4 ? pictures[static_cast<size_t>(slot - 1)] : PictureSlotInfo {};
    }
    std::string CurrentDateText() const override {
        return fixedDateText ? *fixedDateText : LetterSources::CurrentDateText();
    }
};

} // namespace quillory
