// Reading letter bodies of arbitrary bytes; writing them back and reading again gives
// the same lines.
#include <cstdint>
#include <string_view>

#include "engine/letter_body.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto lines = quillory::ReadLetterBodyLines(bytes);
    if (quillory::ReadLetterBodyLines(quillory::LetterBodyBytes(lines)) != lines) __builtin_trap();
    return 0;
}
