/*
 * Derives one language's template and companion paths by replacing the first two characters of the
 * file name with that language's prefix. For example, "t/ENletter.htm" with kSpanish gives
 * "t/SPletter.htm" and "t/SPletter.ini".
 */
#include "engine/language_variant.h"

#include "engine/errors.h"

namespace quillory {

std::string_view LanguagePrefix(int languageIndex) {
    switch (languageIndex) {
    case kEnglish: return "EN";
    case kSpanish: return "SP";
    case kFrench: return "FR";
    default: return {};
    }
}

LanguageVariant MakeLanguageVariant(std::string_view path, int languageIndex) {
    auto slash = path.rfind('/');
    // The folder keeps its trailing slash. A path without a slash has an empty folder, so the
    // whole path is the name.
    std::string folder(slash == std::string_view::npos ? std::string_view() : path.substr(0, slash + 1));
    std::string name(path.substr(folder.size()));
    if (name.size() < 2)
        throw LanguageVariantError("The template file name \"" + name +
                                   "\" is too short to carry a language prefix");
    std::string_view prefix = LanguagePrefix(languageIndex);
    if (!prefix.empty()) name.replace(0, 2, prefix);

    std::string companion = name;
    auto dot = companion.rfind('.');
    // Only the last extension goes, so "a.b.htm" becomes "a.b.ini". A name with no dot simply gets
    // ".ini" appended.
    if (dot != std::string::npos) companion.resize(dot);
    companion += ".ini";
    return {folder + name, folder + companion};
}

} // namespace quillory
