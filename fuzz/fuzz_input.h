// Splits one fuzz input into parts at 0xFF bytes, so one input can carry a companion
// file, a template and a few small choices.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace quillory::fuzzing {

inline std::vector<std::string_view> SplitInput(const std::uint8_t* data, std::size_t size, std::size_t parts) {
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> out;
    while (out.size() + 1 < parts) {
        auto cut = rest.find('\xFF');
        if (cut == std::string_view::npos) break;
        out.push_back(rest.substr(0, cut));
        rest.remove_prefix(cut + 1);
    }
    out.push_back(rest);
    while (out.size() < parts) out.emplace_back();
    return out;
}

} // namespace quillory::fuzzing
