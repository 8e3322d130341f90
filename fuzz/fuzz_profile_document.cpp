// Reading, writing and erasing in arbitrary profile bytes. A value written must read
// back, whatever the rest of the file holds.
#include <cstdint>
#include <string>

#include "engine/profile_document.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quillory;
    auto parts = fuzzing::SplitInput(data, size, 4);
    ProfileDocument document{std::string(parts[3])};
    document.ReadString(parts[0], parts[1], parts[2]);
    document.ReadInteger(parts[0], parts[1], 4);
    document.WriteString(parts[0], parts[1], parts[2]);
    document.WriteString("Fields", "1101", "value 1");
    if (document.ReadString("Fields", "1101", "") != "value 1") __builtin_trap();
    document.EraseSection(parts[0]);
    document.ReadBool("Preferences", "Pips", true);
    return 0;
}
