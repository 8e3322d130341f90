// The pass that runs once when a template loads: picture directives become picture
// tags, everything else is copied unchanged.
#pragma once

#include <string>
#include <string_view>

namespace quillory {

std::string PreprocessTemplate(std::string_view templateBytes);

// Rewrites a picture directive such as <!-- IMG1 width="120" height="90" --> into
// <img src="IMG1" width="120" height="90" />.
void ConvertPictureDirective(std::string& tag);

} // namespace quillory
