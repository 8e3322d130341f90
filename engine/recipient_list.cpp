/*
 * Turns a whole list file's text into its recipient lines with SplitLines.
 */
#include "engine/recipient_list.h"

#include "engine/text_util.h"

namespace quillory {

std::vector<std::string> ReadRecipientList(std::string_view bytes) {
    return SplitLines(bytes);
}

}  // namespace quillory
