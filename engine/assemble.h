// The pass that makes the finished letter out of the working template: directives
// become fields, the date or the letter body; picture tags get source and size.
#pragma once

#include <string>
#include <string_view>

#include "engine/letter_sources.h"
#include "engine/substitution_list.h"

namespace quillory {

inline constexpr std::string_view kInsertionMark = "<font color=\"blue\">|</font>";

// Running maxima of picture width and height within one letter.
struct PictureMaxima {
    int width = 0;
    int height = 0;
};

struct AssemblyContext {
    const SubstitutionList& substitutions;
    const LetterSources& sources;
    bool insertionMarks = false;
    PictureMaxima& maxima;
};

// Appends the finished letter to `output` (which is emptied first). On a DirectiveError
// or FileReadError `output` holds the letter up to the failing directive.
void AssembleLetter(std::string_view workingTemplate, std::string& output, AssemblyContext context);
std::string AssembleLetter(std::string_view workingTemplate, AssemblyContext context);

// The name of a comment directive, by its position rule (see assemble.cpp).
std::string DirectiveName(std::string_view tag);
void ResolveDirective(std::string& tag, const AssemblyContext& context);
void SizePictureTag(std::string& tag, const AssemblyContext& context);
void InsertLetterBody(std::string& output, const std::string& path, const LetterSources& sources);
std::string HighlightName(std::string_view text);

} // namespace quillory
