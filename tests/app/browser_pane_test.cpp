/*
 * Drives BrowserPane in a real Qt WebEngine view and checks, through JavaScript run in the page,
 * what a letter shows and what it cannot reach. Each case builds its own pane and loads through
 * ShowInBrowser, ShowLocalFile or NavigateBrowser. It then waits for loadFinished via WaitForLoad
 * and reads the page with Evaluate.
 */
#include <QApplication>
#include <QEventLoop>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "ui/browser_pane.h"
#include "hostile_letter.h"
#include "loopback_listener.h"
#include "page_script.h"

namespace {

// Runs a script in the pane and waits for its result.
QVariant Evaluate(BrowserPane& pane, const QString& script) { return EvaluateInPage(pane.page(), script); }

// The spy is made after the load starts, but it still catches loadFinished because loading
// completes asynchronously. The && keeps last() from running on an empty spy when kWaitMs passes
// with no signal, and the signal's bool must be true.
bool WaitForLoad(BrowserPane& pane) {
    QSignalSpy finished(&pane, &QWebEngineView::loadFinished);
    return finished.wait(kWaitMs) && finished.last().at(0).toBool();
}

// A picture that did not load has naturalWidth 0, so a width equal to the saved image's shows that
// it was fetched.
int PictureWidth(BrowserPane& pane, const QString& id) {
    return Evaluate(pane, QString("document.getElementById('%1').naturalWidth").arg(id)).toInt();
}

} // namespace

class BrowserPaneTest : public QObject {
    Q_OBJECT
private slots:
    void showsLetterWithLocalPicturesAndCharset() {
        QTemporaryDir dir;
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(Qt::red);
        // The space in the file name, and the trailing space inside src, which HTML strips from
        // URLs, check that the path still resolves.
        QString path = dir.filePath("pic ture.png");
        QVERIFY(picture.save(path));

        BrowserPane pane;
        pane.resize(600, 400);
        pane.show();
        pane.SetLetterPictures([path] { return QStringList {path}; });
        // In Windows-1252, 0xF1, 0xE7 and 0x80 are ñ, ç and €. 0x80 is a control code in Latin-1
        // and invalid alone in UTF-8, so the euro proves the given charset was used.
        QByteArray html = "<html><body><p id=t>se\xF1or gar\xE7on \x80</p><img id=i src=\"" +
                          path.toUtf8() + " \"></body></html>";
        pane.ShowInBrowser(html, quillory::Charset::Windows1252);
        QVERIFY(WaitForLoad(pane));
        QCOMPARE(Evaluate(pane, "document.getElementById('t').innerText").toString(),
                 QString::fromUtf8("señor garçon €"));
        // This is polled because the picture may finish after loadFinished. 40 is the saved
        // image's width.
        QTRY_COMPARE_WITH_TIMEOUT(Evaluate(pane, "document.getElementById('i').naturalWidth").toInt(), 40, kWaitMs);
    }

    void showsLettersLargerThanTwoMegabytes() {
        BrowserPane pane;
        // 3 MB of filler puts the end marker past 2 MB, so finding it shows the whole document
        // reached the page.
        QByteArray html = "<html><body><p>start</p>" + QByteArray(3 * 1024 * 1024, 'x') + "<p id=end>end</p></body></html>";
        pane.ShowInBrowser(html, quillory::Charset::Utf8);
        QVERIFY(WaitForLoad(pane));
        QCOMPARE(Evaluate(pane, "document.getElementById('end').innerText").toString(), QString("end"));
    }

    void newestLetterWinsWhenShownFasterThanItLoads() {
        BrowserPane pane;
        for (int i = 0; i < 30; ++i)
            pane.ShowInBrowser("<html><body><p id=n>" + QByteArray::number(i) + "</p></body></html>",
                               quillory::Charset::Utf8);
        // The ternary keeps the poll from failing while no letter has its element yet.
        QTRY_COMPARE_WITH_TIMEOUT(Evaluate(pane, "document.getElementById('n') ? document.getElementById('n').innerText : ''")
                                      .toString(),
                                  QString("29"), kWaitMs);
        // After half a second, an earlier load finishing late would have shown another number.
        QTest::qWait(500);
        QCOMPARE(Evaluate(pane, "document.getElementById('n').innerText").toString(), QString("29"));
    }

    // Shown from memory and as a local file, the hostile letter shows its own pictures
    // and nothing else: the listener hears nothing and no byte of the outside folder
    // reaches the page.
    void aLetterReachesNoFileAndNoListener_data() {
        QTest::addColumn<bool>("asLocalFile");
        QTest::newRow("letter") << false;
        QTest::newRow("help page") << true;
    }
    void aLetterReachesNoFileAndNoListener() {
        QFETCH(bool, asLocalFile);
        LoopbackListener listener;
        // The templates folder is readable, elsewhere holds only the chosen picture, and outside
        // holds what must stay out of reach. The widths 30, 20 and 50 tell the pictures apart.
        QTemporaryDir program, outside, elsewhere;
        QDir(program.path()).mkdir("templates");
        SavePicture(program.filePath("templates/ok.png"), 30);
        QString chosen = SavePicture(elsewhere.filePath("chosen.png"), 20);
        SavePicture(outside.filePath("picture.png"), 50);
        WriteFile(outside.filePath("secret.txt"), "TOPSECRET");
        WriteFile(outside.filePath("secret.html"), "<p>TOPSECRET</p>");
        WriteFile(outside.filePath("style.css"), "body { background: red }");
        QString letter = HostileLetter(listener.Address(), outside.path(), program.filePath("templates"), chosen);
        // Without a script in the letter, the later checks would pass without testing anything.
        QVERIFY(letter.contains("<script>"));

        BrowserPane pane;
        pane.resize(800, 600);
        pane.show();
        pane.SetReadablePaths(ProgramReadablePaths(program.path()));
        pane.SetLetterPictures([chosen] { return QStringList {chosen}; });
        if (asLocalFile) {
            WriteFile(program.filePath("templates/hostile.htm"), letter.toUtf8());
            pane.ShowLocalFile(program.filePath("templates/hostile.htm"));
        } else {
            pane.ShowInBrowser(letter.toUtf8(), quillory::Charset::Utf8);
        }
        QVERIFY(WaitForLoad(pane));
        // The allowed pictures load, which shows that the zero widths below come from refusal and
        // not from a page that failed to load.
        QTRY_COMPARE_LONG(PictureWidth(pane, "templatePicture"), 30);
        QTRY_COMPARE_LONG(PictureWidth(pane, "chosenPicture"), 20);
        // What a script or the refresh tag would send goes out within a moment of loading.
        QTest::qWait(3000);
        QCOMPARE(listener.Connections(), 0);
        QCOMPARE(listener.Received(), QByteArray());
        QCOMPARE(Evaluate(pane, "document.getElementById('mark').textContent").toString(), QString("letter"));
        for (const char* id : {"file", "pathPicture", "schemePicture"}) QCOMPARE(PictureWidth(pane, id), 0);
        // A transparent background means the outside style.css, which sets red, was not applied.
        QCOMPARE(Evaluate(pane, "getComputedStyle(document.body).backgroundColor").toString(),
                 QString("rgba(0, 0, 0, 0)"));
        // The frame's document is read from the page, and whatever it loaded must not contain the
        // secret text.
        QString frame = Evaluate(pane, "document.getElementById('pathFrame').contentDocument.documentElement.outerHTML")
                            .toString();
        QVERIFY2(!frame.contains("TOPSECRET"), qPrintable(frame));
        QVERIFY(!Evaluate(pane, "document.documentElement.outerHTML").toString().contains("TOPSECRET"));
        // The pane is still on its own scheme, so no refresh or link navigated away.
        QVERIFY(pane.url().scheme() == BrowserPane::kScheme);
    }

    // A web page runs its scripts as in a browser, but gets nothing through the letter
    // scheme, not even a picture the letter may show.
    void aWebPageRunsButCannotReadLetters() {
        QTemporaryDir program;
        QDir(program.path()).mkdir("templates");
        QString picture = SavePicture(program.filePath("templates/ok.png"), 30);
        BrowserPane pane;
        pane.SetReadablePaths(ProgramReadablePaths(program.path()));
        pane.ShowInBrowser("<html><body><p>the letter</p></body></html>", quillory::Charset::Utf8);
        QVERIFY(WaitForLoad(pane));
        QString letterAddress = pane.url().toString(QUrl::RemoveQuery);
        // mid(1) drops the path's first character, the leading slash on Unix. For example,
        // /tmp/a/templates/ok.png is appended to the base as tmp/a/templates/ok.png.
        QString pictureAddress = letterAddress + picture.mid(1);

        LoopbackListener site;
        site.SetPage(QString("<html><body><img id=\"picture\" src=\"%1\"><script>\n"
                             "document.title = \"ran\";\n"
                             "fetch(\"%2\").then(r => r.text()).then(t => document.title = \"read \" + t,\n"
                             "  () => document.title = \"refused\");\n"
                             "</script></body></html>")
                         .arg(pictureAddress, letterAddress)
                         .toUtf8());
        pane.NavigateBrowser(QUrl("http://" + site.Address() + "/"));
        QVERIFY(WaitForLoad(pane));
        // The script sets 'ran' first. It then sets 'read' plus the text if the fetch succeeds, or
        // 'refused' if the fetch is rejected.
        QTRY_COMPARE_LONG(pane.title(), QString("refused"));
        QCOMPARE(PictureWidth(pane, "picture"), 0);

        pane.ShowInBrowser("<html><body><p id=back>back</p><script>document.title = 'ran';</script></body></html>",
                           quillory::Charset::Utf8);
        QVERIFY(WaitForLoad(pane));
        // textContent plus title equals 'back' only when the title is empty, so the letter's
        // script did not run.
        QCOMPARE(Evaluate(pane, "document.getElementById('back').textContent + document.title").toString(),
                 QString("back"));
    }

    void refusesNewWindows() {
        BrowserPane pane;
        pane.resize(400, 300);
        pane.show();
        pane.ShowInBrowser("<html><body><a id=a href=\"about:blank\" target=\"_blank\">x</a></body></html>",
                           quillory::Charset::Utf8);
        QVERIFY(WaitForLoad(pane));
        // The cast is needed because newWindowRefused is declared on BrowserPage.
        QSignalSpy refused(static_cast<BrowserPage*>(pane.page()), &BrowserPage::newWindowRefused);
        // window.open and the target=_blank click each ask for a window. The trailing 1 gives the
        // script a plain result.
        Evaluate(pane, "window.open('about:blank'); document.getElementById('a').click(); 1");
        QTRY_VERIFY_WITH_TIMEOUT(refused.count() >= 2, kWaitMs);
        // Only the pane remains top-level, so no window was opened.
        QCOMPARE(QApplication::topLevelWidgets().size(), 1);
    }
};

int main(int argc, char** argv) {
    // Custom schemes must be registered before QApplication is created.
    BrowserPane::RegisterScheme();
    QApplication app(argc, argv);
    BrowserPaneTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "browser_pane_test.moc"
