// The browser pane: a Chromium view that shows HTML held in memory. Letters are served
// through the program's own URL scheme, so they can be of any size and their pictures,
// named by full local paths, show. The newest letter always wins, and the pane never
// opens a new window.
#pragma once

#include <QByteArray>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "engine/charset.h"

class LetterSchemeHandler;

class BrowserPage : public QWebEnginePage {
    Q_OBJECT
public:
    using QWebEnginePage::QWebEnginePage;

signals:
    void newWindowRefused();

protected:
    // Links with a new-window target and scripts that open windows do nothing.
    QWebEnginePage* createWindow(WebWindowType type) override;
};

class BrowserPane : public QWebEngineView {
    Q_OBJECT
public:
    explicit BrowserPane(QWidget* parent = nullptr);

    // Shows `html` (bytes in `charset`). A later call replaces an earlier one even when
    // the earlier one has not finished loading.
    void ShowInBrowser(const QByteArray& html, quillory::Charset charset);
    // Shows a web page or a local file; "about:blank" empties the pane.
    void NavigateBrowser(const QUrl& address);
    // Shows a local file (a help page) through the program's scheme, so that its links
    // and pictures work while web pages still cannot reach local files.
    void ShowLocalFile(const QString& path);

    // The URL scheme of letters shown from memory; registered once before the
    // application object exists.
    static void RegisterScheme();
    static constexpr const char* kScheme = "quillory";

    quint64 ShownSequence() const { return sequence_; }

private:
    LetterSchemeHandler* handler_;
    int paneId_ = 0;
    quint64 sequence_ = 0;
};
