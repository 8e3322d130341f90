/*
 * Copies the information page through ScanTemplate, passing plain runs unchanged and replacing
 * complete comment tags that hold a build-date or image marker.
 */
#include "engine/information_page.h"

#include "engine/template_reader.h"
#include "engine/text_util.h"

namespace quillory {

std::string BuildInformationPage(std::string_view page, const VersionStrings& version, std::string_view programDir) {
    std::string out;
    out.reserve(page.size() + 256);
    ScanTemplate(
        page, [&](std::string_view run) { out.append(run); },
        [&](std::string_view scanned, bool complete) {
            // Only complete scans that hold "<!-- " are examined; the whole tag is replaced, not
            // just the marker, and a comment with neither marker is copied as scanned.
            if (!complete || !Contains(scanned, "<!-- ")) {
                out.append(scanned);
                return;
            }
            std::string tag(scanned);
            if (Contains(tag, "<!-- Build Date"))
                tag = version.fileVersion + "<br />" + version.fileDescription + "<br />" + version.comments;
            if (Contains(tag, "<!-- IMAGE")) {
                tag = "<img src=\"";
                tag += programDir;
                tag += "/handshake.jpg\" height=\"122\" width=\"200\" align=\"right\"/>";
            }
            out += tag;
        });
    return out;
}

} // namespace quillory
