// The browser pane: a Chromium view that shows HTML held in memory. Letters are served
// through the program's own URL scheme, so they can be of any size and their pictures,
// named by full local paths, show. The newest letter always wins, and the pane never
// opens a new window.
//
// A letter is mail content, so the pane shows it the way a mail reader would: letters,
// help pages and the information page run no script, read only the files a letter may
// show, and reach nothing outside the machine. Web pages (translation sites) run as in
// a browser but cannot read through the program's scheme.
#pragma once

#include <QByteArray>
#include <QStringList>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <functional>

#include "engine/charset.h"

class LetterSchemeHandler;
class LetterRequestFence;

// The files of the program folder that letters, help pages and the information page may
// show. An entry that ends in '/' is a folder and stands for everything under it.
QStringList ProgramReadablePaths(const QString& programDir);

class BrowserPage : public QWebEnginePage {
    Q_OBJECT
public:
    explicit BrowserPage(QObject* parent = nullptr);

signals:
    void newWindowRefused();

protected:
    // Links with a new-window target and scripts that open windows do nothing.
    QWebEnginePage* createWindow(WebWindowType type) override;
    // Switches scripts off for the program's own pages and on for web pages, and keeps a
    // page from moving itself between the two.
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
};

class BrowserPane : public QWebEngineView {
    Q_OBJECT
public:
    explicit BrowserPane(QWidget* parent = nullptr);
    ~BrowserPane() override;

    // Shows `html` (bytes in `charset`). A later call replaces an earlier one even when
    // the earlier one has not finished loading.
    void ShowInBrowser(const QByteArray& html, quillory::Charset charset);
    // Shows a web page or a local file; "about:blank" empties the pane.
    void NavigateBrowser(const QUrl& address);
    // Shows a local file (a help page) through the program's scheme, so that its links
    // and pictures work while web pages still cannot reach local files. The files in the
    // same folder become readable to it.
    void ShowLocalFile(const QString& path);

    // What pages shown through the program's scheme may read besides the letter itself:
    // `paths` as ProgramReadablePaths gives them, and the picture files the current
    // letter names, asked for each time a picture is requested.
    void SetReadablePaths(QStringList paths) { readable_ = std::move(paths); }
    void SetLetterPictures(std::function<QStringList()> pictures) { pictures_ = std::move(pictures); }
    // Whether a page shown through the program's scheme may read the file at `path`.
    bool MayRead(const QString& path) const;

    // The URL scheme of letters shown from memory; registered once before the
    // application object exists.
    static void RegisterScheme();
    static constexpr const char* kScheme = "quillory";
    // The program's own pages: letters, help pages and the information page.
    static bool IsProgramPage(const QUrl& url);

    quint64 ShownSequence() const { return sequence_; }
    // The bytes of the letter last handed to ShowInBrowser.
    const QByteArray& ShownHtml() const { return html_; }

private:
    friend class LetterSchemeHandler;
    LetterSchemeHandler* handler_;
    LetterRequestFence* fence_;
    int paneId_ = 0;
    quint64 sequence_ = 0;
    QByteArray html_;
    QByteArray contentType_;
    QStringList readable_;
    QString localPageFolder_;
    std::function<QStringList()> pictures_;
};
