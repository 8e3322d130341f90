#include "ui/browser_pane.h"

#include <map>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>

QStringList ProgramReadablePaths(const QString& programDir) {
    return {programDir + "/templates/", programDir + "/help/", programDir + "/handshake.jpg"};
}

namespace {

// The full path of a file with links and "." / ".." resolved; empty when it is not there.
QString ResolvedFile(const QString& path) {
    QFileInfo info(path);
    return info.isFile() ? info.canonicalFilePath() : QString();
}

bool LiesUnder(const QString& resolvedFile, const QString& folder) {
    QString resolvedFolder = QFileInfo(folder).canonicalFilePath();
    return !resolvedFolder.isEmpty() && resolvedFile.startsWith(QDir(resolvedFolder).filePath(QString()));
}

// Schemes a program page may use: nothing among them leaves the machine or opens a
// connection, and nothing reads a file the program did not choose.
bool StaysInProgram(const QUrl& url) {
    const QString scheme = url.scheme();
    return scheme == QLatin1String(BrowserPane::kScheme) || scheme == QLatin1String("data") ||
           scheme == QLatin1String("blob") || scheme == QLatin1String("about");
}

// The origin of a web page, as opposed to the program itself (empty), an opaque origin
// ("null") or a program page.
bool IsWebOrigin(const QUrl& initiator) {
    return !initiator.isEmpty() && initiator.toString() != QLatin1String("null") &&
           !BrowserPane::IsProgramPage(initiator);
}

} // namespace

// One handler serves every pane. quillory://pane-<id>/?v=<n> is the newest HTML handed
// to pane <id> (whatever <n> asks for, so an older letter never comes back); any other
// path is the local file of that path when that pane may read it: the letter's pictures
// name their files by full path, which the page resolves against its own address.
class LetterSchemeHandler : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;

    static LetterSchemeHandler* Instance(QWebEngineProfile* profile) {
        static LetterSchemeHandler* handler = nullptr;
        if (!handler) {
            handler = new LetterSchemeHandler(profile);
            profile->installUrlSchemeHandler(BrowserPane::kScheme, handler);
        }
        return handler;
    }

    int AddPane(BrowserPane* pane) {
        panes_[nextPane_] = pane;
        return nextPane_++;
    }
    void RemovePane(int id) { panes_.erase(id); }

    void requestStarted(QWebEngineUrlRequestJob* job) override {
        const QUrl url = job->requestUrl();
        // The program loads its pages itself (no initiator); after that only its own
        // pages, whose origin is opaque ("null"), may ask for more. A web page gets nothing.
        if (IsWebOrigin(job->initiator())) {
            job->fail(QWebEngineUrlRequestJob::RequestDenied);
            return;
        }
        auto found = panes_.find(url.host().mid(5).toInt());
        if (found == panes_.end()) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        const BrowserPane& pane = *found->second;
        if (url.path() == QLatin1String("/")) {
            Reply(job, pane.contentType_, pane.html_);
            return;
        }
        const QString path = url.path(QUrl::FullyDecoded);  // "a%23b.jpg" is the file a#b.jpg
        QFile file(path);
        if (!pane.MayRead(path) || !file.open(QIODevice::ReadOnly)) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        Reply(job, QMimeDatabase().mimeTypeForFile(path).name().toLatin1(), file.readAll());
    }

private:
    static void Reply(QWebEngineUrlRequestJob* job, const QByteArray& type, const QByteArray& bytes) {
        auto* buffer = new QBuffer(job);
        buffer->setData(bytes);
        buffer->open(QIODevice::ReadOnly);
        job->reply(type, buffer);
    }

    std::map<int, BrowserPane*> panes_;
    int nextPane_ = 1;
};

// Requests that a program page starts stay in the program: no web address, socket, FTP
// server or local file. Web pages cannot ask for the program's pages.
class LetterRequestFence : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        const QUrl target = info.requestUrl();
        const QUrl initiator = info.initiator();
        if (BrowserPane::IsProgramPage(initiator) || BrowserPane::IsProgramPage(info.firstPartyUrl())) {
            if (!StaysInProgram(target)) info.block(true);
        } else if (BrowserPane::IsProgramPage(target) && !initiator.isEmpty()) {
            info.block(true);
        }
    }
};

BrowserPage::BrowserPage(QObject* parent) : QWebEnginePage(parent) {
    // Web pages opened in the pane (translation sites) cannot reach local files.
    settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    // Window requests reach createWindow, which refuses them all.
    settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);
    settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
}

QWebEnginePage* BrowserPage::createWindow(WebWindowType) {
    emit newWindowRefused();
    return nullptr;
}

bool BrowserPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
    if (!isMainFrame) return true;
    const bool toProgramPage = BrowserPane::IsProgramPage(url) || url.scheme() == QLatin1String("about");
    const bool fromProgramPage = this->url().isEmpty() || BrowserPane::IsProgramPage(this->url()) ||
                                 this->url().scheme() == QLatin1String("about");
    // Only the program (and the person's Back, Forward and Reload) moves the pane between
    // its own pages and the web; a letter's refresh tag or a site's link cannot.
    const bool byProgram = type == NavigationTypeTyped || type == NavigationTypeBackForward ||
                           type == NavigationTypeReload;
    if (toProgramPage != fromProgramPage && !byProgram) return false;
    settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, !toProgramPage);
    return true;
}

void BrowserPane::RegisterScheme() {
    QWebEngineUrlScheme scheme(kScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    // Local access lets a letter load its pictures through the scheme; the request fence
    // keeps it from local files.
    scheme.setFlags(QWebEngineUrlScheme::LocalScheme | QWebEngineUrlScheme::LocalAccessAllowed |
                    QWebEngineUrlScheme::SecureScheme);
    QWebEngineUrlScheme::registerScheme(scheme);
}

bool BrowserPane::IsProgramPage(const QUrl& url) { return url.scheme() == QLatin1String(kScheme); }

BrowserPane::BrowserPane(QWidget* parent) : QWebEngineView(parent) {
    auto* page = new BrowserPage(this);
    setPage(page);
    fence_ = new LetterRequestFence(this);
    page->setUrlRequestInterceptor(fence_);
    handler_ = LetterSchemeHandler::Instance(page->profile());
    paneId_ = handler_->AddPane(this);
}

BrowserPane::~BrowserPane() { handler_->RemovePane(paneId_); }

bool BrowserPane::MayRead(const QString& path) const {
    const QString file = ResolvedFile(path);
    if (file.isEmpty()) return false;
    QStringList allowed = readable_;
    if (!localPageFolder_.isEmpty()) allowed << localPageFolder_;
    if (pictures_) allowed << pictures_();
    for (const QString& entry : allowed) {
        if (entry.endsWith('/') ? LiesUnder(file, entry) : ResolvedFile(entry) == file) return true;
    }
    return false;
}

void BrowserPane::ShowInBrowser(const QByteArray& html, quillory::Charset charset) {
    QByteArray type = "text/html;charset=";
    type += QByteArray(quillory::CharsetName(charset).data(), static_cast<int>(quillory::CharsetName(charset).size()));
    html_ = html;
    contentType_ = type;
    localPageFolder_.clear();
    ++sequence_;
    load(QUrl(QStringLiteral("%1://pane-%2/?v=%3").arg(QLatin1String(kScheme)).arg(paneId_).arg(sequence_)));
}

void BrowserPane::NavigateBrowser(const QUrl& address) {
    localPageFolder_.clear();
    ++sequence_;
    load(address);
}

void BrowserPane::ShowLocalFile(const QString& path) {
    QUrl url;
    url.setScheme(kScheme);
    url.setHost(QStringLiteral("pane-%1").arg(paneId_));
    url.setPath(path);
    localPageFolder_ = QFileInfo(path).absolutePath() + '/';
    ++sequence_;
    load(url);
}
