// Help pages, web translation sites and the information page in the browser pane.
#include <QComboBox>
#include <QTabWidget>

#include "ui/browser_pane.h"
#include "ui/guarded.h"
#include "app/information_page.h"
#include "app/main_window.h"
#include "app/scrolling_notice.h"
#include "ui/text_codec.h"
#include "engine/errors.h"
#include "engine/file_io.h"
#include "engine/information_page.h"
#include "engine/template_reader.h"
#include "quillory_version.h"

namespace {
constexpr const char* kSitesPlaceholder = "<Web Translation Sites>";
}

// The last tab shows the built information page. Any other tab opens help/hlp<index>.htm under the
// delivered folder, so tab 2 opens hlp2.htm.
void TForm1::HelpBtn1Click() {
    Guarded(this, [this] {
        int page = Pc->currentIndex();
        if (page + 1 == Pc->count()) {
            ShowInformationPage();
            return;
        }
        NavigateBrowser(DeliveredDir + QString("/help/hlp%1.htm").arg(page));
    });
}

void TForm1::NavigateBrowser(const QString& address) {
    // An empty address blanks the pane and a path starting with '/' is shown as a local file.
    // Anything else goes through QUrl::fromUserInput. In all three cases the status text shows the
    // address.
    if (address.isEmpty()) {
        CppWebBrowser1->NavigateBrowser(QUrl("about:blank"));
    } else if (address.startsWith('/')) {
        CppWebBrowser1->ShowLocalFile(address);
    } else {
        CppWebBrowser1->NavigateBrowser(QUrl::fromUserInput(address));
    }
    SetStatusText(address);
}

void TForm1::XLCBoxChange(int index) {
    QString address = XLCBox->itemText(index);
    // Choosing the placeholder entry navigates nowhere.
    if (address != QLatin1String(kSitesPlaceholder)) NavigateBrowser(address);
}

void TForm1::ShowInformationPage() {
    QString path = DeliveredDir + "/help/hlp6.htm";
    auto page = quillory::ReadFileBytes(LocalPath(path));
    // An unreadable help/hlp6.htm throws instead of showing an empty page.
    if (!page) throw quillory::FileReadError(path.toStdString());
    quillory::VersionStrings version {QUILLORY_FILE_VERSION, QUILLORY_FILE_DESCRIPTION, QUILLORY_COMMENTS};
    std::string html = quillory::BuildInformationPage(*page, version, LocalPath(DeliveredDir));
    // The charset is detected from the built HTML, not from the help file as read.
    CppWebBrowser1->ShowInBrowser(ToByteArray(html), quillory::DetectHtmlCharset(html));
}

void TForm1::ShowStatusExecute() {
    SetToolbarEnabled(false);
    ShowInformationPage();
    TabSheet6->LMDScrollText1->Start();
}
