/*
 * Open passes each URL to the opener last given to SetOpener, or to the desktop when none is set.
 */
#include "ui/url_opener.h"

#include <QDesktopServices>

namespace UrlOpener {

namespace {

Opener& CurrentOpener() {
    static Opener opener;
    return opener;
}

}  // namespace

bool Open(const QUrl& url) {
    if (CurrentOpener()) return CurrentOpener()(url);
    return QDesktopServices::openUrl(url);
}

void SetOpener(Opener opener) {
    // Passing an empty opener restores the desktop fallback.
    CurrentOpener() = std::move(opener);
}

}  // namespace UrlOpener
