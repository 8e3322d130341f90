// Both template passes over arbitrary bytes, with an arbitrary companion file.
#include <cstdint>

#include "engine/assemble.h"
#include "engine/errors.h"
#include "engine/preprocess.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quillory;
    // Part 0 is the companion file, part 1 the template and part 2 the text set into every entry
    // of page 0; missing parts are empty.
    auto parts = fuzzing::SplitInput(data, size, 3);
    SubstitutionList substitutions;
    substitutions.LoadFromBytes(parts[0]);
    LetterInputs inputs;
    inputs.fixedDateText = "Sun Mar 07 09:05:03 2004";
    for (int tag : EntryTagsOfPage(0)) inputs.entries.SetText(tag, std::string(parts[2]));
    for (int slot = 0; slot < 4; ++slot) inputs.pictures[slot] = {"/p.jpg", slot * 97, slot * 131};
    PictureMaxima maxima;
    std::string working = PreprocessTemplate(parts[1]);
    // The preprocessed template is assembled twice, with marks off and on; an EngineError ends
    // only that pass.
    for (bool marks : {false, true}) {
        try {
            AssembleLetter(working, {substitutions, inputs, marks, maxima});
        } catch (const EngineError&) {
        }
    }
    return 0;
}
