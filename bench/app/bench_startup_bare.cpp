// The reference of the start-up benchmark: a bare QWebEngineView in a process of its own,
// maximized, showing the template file given as the argument. Prints the line
//     bare-startup <ms since main began> first letter painted
// to standard error once the page has been laid out and painted, then waits to be ended.
#include <QApplication>
#include <QElapsedTimer>
#include <QScreen>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <cstdio>

int main(int argc, char** argv) {
    QElapsedTimer clock;
    clock.start();
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_startup_bare <template.htm>\n");
        return 2;
    }
    QApplication app(argc, argv);
    QWebEngineView view;
    QObject::connect(&view, &QWebEngineView::loadFinished, &view, [&view, &clock](bool) {
        view.page()->runJavaScript("new Promise(r => requestAnimationFrame(() => r(1)))",
                                   QWebEngineScript::ApplicationWorld, [&clock](const QVariant&) {
                                       std::fprintf(stderr, "bare-startup %.1f first letter painted\n",
                                                    static_cast<double>(clock.nsecsElapsed()) / 1e6);
                                       std::fflush(stderr);
                                   });
    });
    if (QScreen* screen = view.screen()) view.setGeometry(screen->availableGeometry());
    view.showMaximized();
    view.load(QUrl::fromLocalFile(QString::fromLocal8Bit(argv[1])));
    return app.exec();
}
