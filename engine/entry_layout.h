// The 27 labelled entry boxes of the three entry pages. A box's tag is its label's tag
// plus 1000; label number N lies on page N div 100 - 1.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quillory {

constexpr int kEntryPageCount = 3;   // pages 0..2 hold entry boxes
constexpr int kWindowPageCount = 7;  // pages 0..6 of the main window
constexpr int kEntryTagOffset = 1000;

// A box's tag from its label's, and back: label 101 belongs to box 1101.
constexpr int EntryTagOfLabel(int labelTag) {
    return labelTag + kEntryTagOffset;
}
constexpr int LabelTagOfEntry(int entryTag) {
    return entryTag - kEntryTagOffset;
}
// The window page a label stands on: label N on page N div 100 - 1 (101 on page 0, 501
// on the Email page, 4); a number beyond the pages 0..6 gives a page out of that range.
constexpr int PageOfLabel(int labelTag) {
    return labelTag / 100 - 1;
}
// How many entry boxes a page holds: 12 on pages 0 and 1, 3 on page 2, none elsewhere.
constexpr int EntryCountOfPage(int page) {
    return page == 0 || page == 1 ? 12 : page == 2 ? 3 : 0;
}
// The entry page a box's tag stands on; nothing for a tag of no entry box.
std::optional<int> PageOfEntryTag(int entryTag);

// Entry tags of one entry page in their order on the page: 1101..1112, 1201..1212,
// 1301..1303. Empty for pages without entry boxes.
std::vector<int> EntryTagsOfPage(int page);

// Texts of the entry boxes by tag, as bytes in the template's encoding.
class EntryTable {
public:
    EntryTable();
    // The text of the box with this tag standing on `page`; nothing when there is none.
    std::optional<std::string> Text(int page, int tag) const;
    const std::string& Text(int tag) const;
    void SetText(int tag, std::string text);
    const std::map<int, std::string>& All() const { return texts_; }

private:
    std::map<int, std::string> texts_;
};

}  // namespace quillory
