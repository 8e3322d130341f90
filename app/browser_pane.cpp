/*
 * Serves in-memory HTML and local files to web views through one custom URL scheme. Each
 * BrowserPane takes a number from the shared LetterSchemeHandler and stores its HTML there with
 * SetContent. It then loads a pane-<id> address, and the handler answers that request from the
 * stored content or from a file. RegisterScheme has to run before any pane exists so that the
 * scheme is known when the first pane's profile installs the handler. BrowserPage refuses every
 * new window and signals that it did.
 */
#include "app/browser_pane.h"

#include <map>

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>

// One handler serves every pane. quillory://pane-<id>/?v=<n> is the newest HTML handed
// to pane <id> (whatever <n> asks for, so an older letter never comes back); any other
// path is the local file of that path: the letter's pictures name their files by full
// path, which the page resolves against its own address.
class LetterSchemeHandler : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;

    // Created on first use with the first pane's profile as its parent, and installed on that
    // profile once; later calls return the same handler whatever profile they pass.
    static LetterSchemeHandler* Instance(QWebEngineProfile* profile) {
        static LetterSchemeHandler* handler = nullptr;
        if (!handler) {
            handler = new LetterSchemeHandler(profile);
            profile->installUrlSchemeHandler(BrowserPane::kScheme, handler);
        }
        return handler;
    }

    // Numbers start at 1 and are never reused, so each pane has its own slot in content_.
    int AddPane() { return nextPane_++; }

    // Replaces the pane's earlier content, so a request that arrives later gets only the newest
    // HTML.
    void SetContent(int pane, QByteArray html, QByteArray contentType) {
        content_[pane] = {std::move(html), std::move(contentType)};
    }

    void requestStarted(QWebEngineUrlRequestJob* job) override {
        const QUrl url = job->requestUrl();
        if (url.path() == QLatin1String("/")) {
            // The host is "pane-<id>", and mid(5) drops the five characters of "pane-", so
            // "pane-3" looks up 3; a host that is not a number gives 0, which AddPane never hands
            // out.
            auto found = content_.find(url.host().mid(5).toInt());
            if (found == content_.end()) {
                job->fail(QWebEngineUrlRequestJob::UrlNotFound);
                return;
            }
            Reply(job, found->second.type, found->second.html);
            return;
        }
        // Any other path is read as an absolute local path; a directory or an unreadable file
        // fails as not found.
        QFile file(url.path());
        if (!QFileInfo(file).isFile() || !file.open(QIODevice::ReadOnly)) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        Reply(job, QMimeDatabase().mimeTypeForFile(url.path()).name().toLatin1(), file.readAll());
    }

private:
    static void Reply(QWebEngineUrlRequestJob* job, const QByteArray& type, const QByteArray& bytes) {
        // The buffer is parented to the job, so it is freed together with the job.
        auto* buffer = new QBuffer(job);
        buffer->setData(bytes);
        buffer->open(QIODevice::ReadOnly);
        job->reply(type, buffer);
    }

    struct Content {
        QByteArray html;
        QByteArray type;
    };
    std::map<int, Content> content_;
    int nextPane_ = 1;
};

QWebEnginePage* BrowserPage::createWindow(WebWindowType) {
    emit newWindowRefused();
    // Returning no page makes the engine drop the window request.
    return nullptr;
}

void BrowserPane::RegisterScheme() {
    QWebEngineUrlScheme scheme(kScheme);
    // Host syntax lets "pane-<id>" parse as a host, which requestStarted reads; the local flags
    // let served letters load their local pictures.
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setFlags(QWebEngineUrlScheme::LocalScheme | QWebEngineUrlScheme::LocalAccessAllowed |
                    QWebEngineUrlScheme::SecureScheme);
    QWebEngineUrlScheme::registerScheme(scheme);
}

BrowserPane::BrowserPane(QWidget* parent) : QWebEngineView(parent) {
    auto* page = new BrowserPage(this);
    setPage(page);
    // Web pages opened in the pane (translation sites) cannot reach local files.
    page->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    page->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    // Window requests reach createWindow, which refuses them all.
    page->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);
    handler_ = LetterSchemeHandler::Instance(page->profile());
    paneId_ = handler_->AddPane();
}

void BrowserPane::ShowInBrowser(const QByteArray& html, quillory::Charset charset) {
    QByteArray type = "text/html;charset=";
    type += QByteArray(quillory::CharsetName(charset).data(), static_cast<int>(quillory::CharsetName(charset).size()));
    handler_->SetContent(paneId_, html, type);
    ++sequence_;
    load(QUrl(QStringLiteral("%1://pane-%2/?v=%3").arg(QLatin1String(kScheme)).arg(paneId_).arg(sequence_)));
}

void BrowserPane::NavigateBrowser(const QUrl& address) {
    // Bumped here too, so ShownSequence changes with every load the pane starts.
    ++sequence_;
    load(address);
}

void BrowserPane::ShowLocalFile(const QString& path) {
    QUrl url;
    url.setScheme(kScheme);
    url.setHost(QStringLiteral("pane-%1").arg(paneId_));
    // The local path becomes the URL path, which requestStarted reads back as a file.
    url.setPath(path);
    ++sequence_;
    load(url);
}
