/*
 * Decides what the browser pane shows. Help pages are found under the delivered folder by page
 * number. An address becomes a blank page, a local file or a web URL. The information page is
 * built from hlp6.htm and the program's version strings.
 */
#include "app/help_navigation.h"

#include "engine/charset.h"
#include "engine/errors.h"
#include "engine/file_io.h"
#include "engine/information_page.h"
#include "quillory_version.h"
#include "ui/browser_pane.h"
#include "ui/text_codec.h"

QString HelpPagePath(const QString& deliveredDir, int page) {
    return deliveredDir + QString("/help/hlp%1.htm").arg(page);
}

void NavigateBrowser(BrowserPane& pane, const QString& address) {
    // A leading '/' marks a full local path; other text goes to QUrl::fromUserInput, which adds a
    // scheme when none is given.
    if (address.isEmpty()) {
        pane.NavigateBrowser(QUrl("about:blank"));
    } else if (address.startsWith('/')) {
        pane.ShowLocalFile(address);
    } else {
        pane.NavigateBrowser(QUrl::fromUserInput(address));
    }
}

void ShowInformationPage(BrowserPane& pane, const QString& deliveredDir) {
    QString path = HelpPagePath(deliveredDir, 6);
    auto page = quillory::ReadFileBytes(LocalPath(path));
    if (!page) throw quillory::FileReadError(path.toStdString());
    quillory::VersionStrings version{QUILLORY_FILE_VERSION, QUILLORY_FILE_DESCRIPTION, QUILLORY_COMMENTS};
    std::string html = quillory::BuildInformationPage(*page, version, LocalPath(deliveredDir));
    pane.ShowInBrowser(ToByteArray(html), quillory::DetectHtmlCharset(html));
}
