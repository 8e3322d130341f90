// Recipient list files: one address per line, every line taken as it stands.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quillory {

// Lines end at CR LF, CR or LF; a line end after the last line adds no empty line, and
// an empty file has no lines. Blank lines are recipients too.
std::vector<std::string> ReadRecipientList(std::string_view bytes);

}  // namespace quillory
