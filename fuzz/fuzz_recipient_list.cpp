// Reading recipient lists of arbitrary bytes.
#include <cstdint>
#include <string_view>

#include "engine/recipient_list.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::size_t total = 0;
    for (const auto& line : quillory::ReadRecipientList(bytes)) total += line.size();
    if (total > size) __builtin_trap();
    return 0;
}
