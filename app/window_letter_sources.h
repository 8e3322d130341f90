// Letter assembly's view of the main window: entry texts and picture paths in the
// template's charset, the letter body file as a path of the file system.
#pragma once

#include "engine/letter_sources.h"

class TForm1;

class WindowLetterSources : public quillory::LetterSources {
public:
    explicit WindowLetterSources(TForm1& window) : window_(window) {}
    std::optional<std::string> EntryText(int page, int entryTag) const override;
    std::string LetterBodyPath() const override;
    quillory::PictureSlotInfo PictureSlot(int slot) const override;
    // A letter body written in another charset than the template's is converted to it.
    std::optional<std::string> ReadLetterBody(const std::string& path) const override;

private:
    TForm1& window_;
};
