// The information page: "<!-- Build Date" becomes the program's version lines and
// "<!-- IMAGE" the handshake picture.
#pragma once

#include <string>
#include <string_view>

namespace quillory {

struct VersionStrings {
    std::string fileVersion;
    std::string fileDescription;
    std::string comments;
};

std::string BuildInformationPage(std::string_view page, const VersionStrings& version, std::string_view programDir);

} // namespace quillory
