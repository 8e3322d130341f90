// Opening a file or folder in the program the desktop has for it, such as a PDF viewer
// or a file manager. Tests set an opener of their own so nothing is really started.
#pragma once

#include <QUrl>
#include <functional>

namespace UrlOpener {

// Opens `url` with the desktop's program for it; false when no program could open it.
bool Open(const QUrl& url);

// When set, Open hands the URL to `opener` instead of the desktop and returns its answer.
using Opener = std::function<bool(const QUrl& url)>;
void SetOpener(Opener opener);

}  // namespace UrlOpener
