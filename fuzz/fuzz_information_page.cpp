// The information page pass over arbitrary bytes.
#include <cstdint>
#include <string_view>

#include "engine/information_page.h"

// The version details and install folder stay fixed, so each run differs only in the bytes under
// test.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    quillory::BuildInformationPage(bytes, {"2004.2.3.17", "quillory", "Pre-Release"}, "/opt/quillory");
    return 0;
}
