/*
 * Rewrites picture directives once, when a template loads. ScanTemplate hands plain runs and tags
 * to the two callbacks, and runs and all other tags are appended unchanged. Only complete tags
 * containing "<!-- IMG" go through ConvertPictureDirective.
 */
#include "engine/preprocess.h"

#include "engine/template_reader.h"
#include "engine/text_util.h"

namespace quillory {

void ConvertPictureDirective(std::string& tag) {
    std::string result;
    auto img = tag.find("IMG");
    if (img != std::string::npos) {
        result = "<img src=\"";
        // Copies "IMG" plus the one character after it, then the rest of the tag. "<!-- IMG1
        // width="120" -->" first becomes "<img src="IMG1" width="120" -->". The text is then cut
        // at "-->" and "/>" is added.
        result.append(tag, img, 4);
        result += '"';
        if (img + 4 < tag.size()) result.append(tag, img + 4);
    }
    auto close = result.find("-->");
    result.resize(close == std::string::npos ? 0 : close);
    result += "/>";
    tag = std::move(result);
}

std::string PreprocessTemplate(std::string_view templateBytes) {
    std::string out;
    out.reserve(templateBytes.size());
    ScanTemplate(
        templateBytes, [&](std::string_view run) { out.append(run); },
        [&](std::string_view tag, bool complete) {
            // An incomplete tag is copied as it stands, even when it holds "<!-- IMG".
            if (complete && Contains(tag, "<!-- ") && Contains(tag, "<!-- IMG")) {
                std::string converted(tag);
                ConvertPictureDirective(converted);
                out += converted;
            } else {
                out.append(tag);
            }
        });
    return out;
}

} // namespace quillory
