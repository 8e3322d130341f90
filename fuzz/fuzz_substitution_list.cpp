// Loading a companion file of arbitrary bytes, looking keys up and writing it back.
#include <cstdint>

#include "engine/substitution_list.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quillory;
    auto parts = fuzzing::SplitInput(data, size, 2);
    SubstitutionList list;
    list.LoadFromBytes(parts[1]);
    list.Lookup(parts[0]);
    list.SetValue(parts[0], "x");
    SubstitutionList again;
    again.LoadFromBytes(list.ToBytes());
    if (again.LineCount() < list.LineCount()) __builtin_trap();
    return 0;
}
