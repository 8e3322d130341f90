/*
 * Maps entry-box tags to their pages and keeps each box's text. EntryTable's constructor creates
 * an empty text for every box on pages 0..2, so SetText changes only those tags and ignores any
 * other.
 */
#include "engine/entry_layout.h"

namespace quillory {

std::vector<int> EntryTagsOfPage(int page) {
    std::vector<int> tags;
    // Label numbers on page p start at (p+1)*100+1: page 1 gives labels 201..212, and so tags
    // 1201..1212.
    for (int i = 1; i <= EntryCountOfPage(page); ++i) tags.push_back(EntryTagOfLabel((page + 1) * 100 + i));
    return tags;
}

std::optional<int> PageOfEntryTag(int entryTag) {
    const int label = LabelTagOfEntry(entryTag);
    const int page = PageOfLabel(label);
    const int number = label % 100;
    if (page < 0 || page >= kEntryPageCount) return std::nullopt;
    // Tag 1113 has a page-0 number but is no box, since page 0 holds only 12.
    if (number < 1 || number > EntryCountOfPage(page)) return std::nullopt;
    return page;
}

EntryTable::EntryTable() {
    for (int page = 0; page < kEntryPageCount; ++page)
        for (int tag : EntryTagsOfPage(page)) texts_[tag];
}

std::optional<std::string> EntryTable::Text(int page, int tag) const {
    if (PageOfEntryTag(tag) != page) return std::nullopt;
    auto found = texts_.find(tag);
    if (found == texts_.end()) return std::nullopt;
    return found->second;
}

const std::string& EntryTable::Text(int tag) const {
    static const std::string empty;
    auto found = texts_.find(tag);
    return found == texts_.end() ? empty : found->second;
}

void EntryTable::SetText(int tag, std::string text) {
    auto found = texts_.find(tag);
    if (found != texts_.end()) found->second = std::move(text);
}

}  // namespace quillory
