// Template language variants: ENname, SPname and FRname, with a companion file of the
// same name and the extension ".ini".
#pragma once

#include <string>
#include <string_view>

namespace quillory {

enum LanguageIndex { kEnglish = 0, kSpanish = 1, kFrench = 2 };

struct LanguageVariant {
    std::string templatePath;
    std::string companionPath;
};

// "EN", "SP" or "FR"; empty for any other index.
std::string_view LanguagePrefix(int languageIndex);

// The first two characters of the file name become the language's prefix (any other
// index changes nothing) and the companion path is derived from the result. Throws
// LanguageVariantError when the file name is shorter than two characters.
LanguageVariant MakeLanguageVariant(std::string_view path, int languageIndex);

} // namespace quillory
