// The person's choice of which columns of a recipient list fill which entry boxes, kept
// for each list in a small text file of its own: per template, each box's tag and the
// titles of the columns that fill it. Reading never fails; what cannot be read is left out.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace quillory {

// By entry tag: the titles of the columns that fill the box, in order; none when the
// person chose to leave the box unfilled.
using BoxChoices = std::map<int, std::vector<std::string>>;

// A list's choices by the template's file name ("ENBirthday.htm").
struct FieldChoices {
    std::string listPath;  // the list the choices are for, to tell the file apart
    std::map<std::string, BoxChoices> templates;
};

// The lines: "list<TAB>path", then per template "template<TAB>name" and one line per box
// "tag<TAB>title<TAB>title...". Tabs, line breaks and backslashes in names are escaped.
std::string WriteFieldChoices(const FieldChoices& choices);
FieldChoices ReadFieldChoices(std::string_view bytes);

}  // namespace quillory
