#include <QApplication>
#include <QEventLoop>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "app/browser_pane.h"
#include "page_script.h"

namespace {

// Runs a script in the pane and waits for its result.
QVariant Evaluate(BrowserPane& pane, const QString& script) { return EvaluateInPage(pane.page(), script); }

bool WaitForLoad(BrowserPane& pane) {
    QSignalSpy finished(&pane, &QWebEngineView::loadFinished);
    return finished.wait(kWaitMs) && finished.last().at(0).toBool();
}

} // namespace

class BrowserPaneTest : public QObject {
    Q_OBJECT
private slots:
    void showsLetterWithLocalPicturesAndCharset() {
        QTemporaryDir dir;
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QString path = dir.filePath("pic ture.png");
        QVERIFY(picture.save(path));

        BrowserPane pane;
        pane.resize(600, 400);
        pane.show();
        QByteArray html = "<html><body><p id=t>se\xF1or gar\xE7on \x80</p><img id=i src=\"" +
                          path.toUtf8() + " \"></body></html>";
        pane.ShowInBrowser(html, quillory::Charset::Windows1252);
        QVERIFY(WaitForLoad(pane));
        QCOMPARE(Evaluate(pane, "document.getElementById('t').innerText").toString(),
                 QString::fromUtf8("señor garçon €"));
        QTRY_COMPARE_WITH_TIMEOUT(Evaluate(pane, "document.getElementById('i').naturalWidth").toInt(), 40, kWaitMs);
    }

    void showsLettersLargerThanTwoMegabytes() {
        BrowserPane pane;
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
        QTRY_COMPARE_WITH_TIMEOUT(Evaluate(pane, "document.getElementById('n') ? document.getElementById('n').innerText : ''")
                                      .toString(),
                                  QString("29"), kWaitMs);
        QTest::qWait(500);
        QCOMPARE(Evaluate(pane, "document.getElementById('n').innerText").toString(), QString("29"));
    }

    void refusesNewWindows() {
        BrowserPane pane;
        pane.resize(400, 300);
        pane.show();
        pane.ShowInBrowser("<html><body><a id=a href=\"about:blank\" target=\"_blank\">x</a></body></html>",
                           quillory::Charset::Utf8);
        QVERIFY(WaitForLoad(pane));
        QSignalSpy refused(static_cast<BrowserPage*>(pane.page()), &BrowserPage::newWindowRefused);
        Evaluate(pane, "window.open('about:blank'); document.getElementById('a').click(); 1");
        QTRY_VERIFY_WITH_TIMEOUT(refused.count() >= 2, kWaitMs);
        QCOMPARE(QApplication::topLevelWidgets().size(), 1);
    }
};

int main(int argc, char** argv) {
    BrowserPane::RegisterScheme();
    QApplication app(argc, argv);
    BrowserPaneTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "browser_pane_test.moc"
