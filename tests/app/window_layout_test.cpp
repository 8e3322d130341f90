// What the windows look like: the main window's size and status bar, the progress
// dialog while a template loads, pictures in the slots and the pane, and the printed
// sample letter.
#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include "ui/file_chooser.h"
#include "app/picture_slot.h"
#include "app/templates_page.h"
#include "program_fixture.h"
#include "test_files.h"

namespace {

// QByteArray::replace swaps every occurrence of before, not only the first; when before is absent,
// a test failure is recorded and the file is left as it was.
void ReplaceInFile(const QString& path, const QByteArray& before, const QByteArray& after) {
    QByteArray bytes = ReadAll(path);
    QVERIFY(bytes.contains(before));
    WriteAll(path, bytes.replace(before, after));
}

// An 80 x 60 raster stored with the orientation "turn 90 degrees clockwise", as a phone
// stores a portrait photo: upright it is 60 x 80. The raster's left half is red and its
// right half blue, so upright the red half is on top.
QByteArray PortraitPhoto() {
    // The raster is 80 wide and 60 high: it is filled blue, then columns 0 to 39 are painted red.
    QImage raster(80, 60, QImage::Format_RGB32);
    raster.fill(Qt::blue);
    // The temporary QPainter is destroyed at the end of this statement, which ends the painting
    // before the raster is saved.
    QPainter(&raster).fillRect(0, 0, 40, 60, Qt::red);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    // Encoding into a buffer keeps the photo in memory, so the orientation segment can be spliced
    // into these bytes below.
    raster.save(&buffer, "JPG");
    // The segment contains NUL bytes, so its length is taken from sizeof, less the literal's
    // closing NUL, and not from its first NUL.
    static const char kExifOrientation6[] =
        "\xFF\xE1\x00\x22"
        "Exif\0\0"
        "MM\x00\x2A\x00\x00\x00\x08"
        "\x00\x01"
        "\x01\x12\x00\x03\x00\x00\x00\x01\x00\x06\x00\x00"
        "\x00\x00\x00\x00";
    int at = 2;  // after the start of image, and after a JFIF segment if there is one
    // When bytes 2 and 3 mark a JFIF segment, its length in bytes 4 and 5 is big-endian and counts
    // the length bytes themselves. So 4 + length lands just past the segment: a length of 16 gives
    // at = 20.
    if (static_cast<unsigned char>(jpeg[2]) == 0xFF && static_cast<unsigned char>(jpeg[3]) == 0xE0)
        at = 4 + (static_cast<unsigned char>(jpeg[4]) << 8 | static_cast<unsigned char>(jpeg[5]));
    // The new segment goes after the start of image (and the JFIF segment, if any), and the
    // encoded raster behind it is untouched.
    jpeg.insert(at, QByteArray(kExifOrientation6, sizeof kExifOrientation6 - 1));
    return jpeg;
}

} // namespace

// Checks sizes, placement and drawn pixels of the real windows; every slot creates its fixtures as
// locals, so they are destroyed when the slot returns.
class WindowLayoutTest : public QObject {
    Q_OBJECT
private slots:
    // A form built on an empty temporary directory gives the size and position checked here.
    // Timer2 is stopped so that the start-up load, which other slots trigger through Timer2Timer,
    // does not run during the checks.
    void mainWindowRestoresCentredWithItsStatusPanels() {
        QTemporaryDir dir;
        TForm1 restored(dir.path());
        Find<QTimer>(restored, "Timer2")->stop();
        QCOMPARE(restored.size(), QSize(739, 529));
        QRect desktop = QGuiApplication::primaryScreen()->availableGeometry();
        // With an odd width like 739 the two centres can differ by rounding, so up to 2 pixels of
        // Manhattan distance are allowed.
        QVERIFY((restored.geometry().center() - desktop.center()).manhattanLength() <= 2);

        ProgramFixture program;
        TForm1& form = *program.form1;
        QCOMPARE(StatusPanel(form, 0)->width(), 350);
        QCOMPARE(StatusPanel(form, 1)->width(), 200);
        QVERIFY(StatusPanel(form, 2)->width() >= 50);
        // Panel 1 must start at or after the right edge of panel 0, so the two panels do not
        // overlap.
        QVERIFY(StatusPanel(form, 1)->geometry().left() >= StatusPanel(form, 0)->geometry().right());
        QCOMPARE(program.progress->size(), QSize(323, 130));
    }

    void translationSiteBoxTakesTypingAndOpensAChosenEntry() {
        ProgramFixture program(true);
        // The first translation entry is pointed at a local help page, so choosing it loads a file
        // from the fixture directory.
        QString site = program.dir.filePath("help/hlp0.htm");
        ReplaceInFile(program.dir.filePath("qlr.ini"), "XL0=https://translate.google.com/",
                      "XL0=" + site.toUtf8());
        TForm1& form = *program.form1;
        // Runs the start-up load directly, which fills the translation list from the edited
        // qlr.ini.
        form.Timer2Timer();
        QComboBox* sites = TranslationSites(form);
        QCOMPARE(sites->width(), 228);
        QCOMPARE(sites->lineEdit()->placeholderText(), QString("<Web Translation Sites>"));
        // The box is editable, so typed text becomes its current text.
        QTest::keyClicks(sites->lineEdit(), "typed");
        QCOMPARE(sites->currentText(), QString("typed"));
        QCOMPARE(sites->count(), 5);
        QTest::keyClick(sites, Qt::Key_Down);  // the first entry of the list
        QCOMPARE(sites->currentText(), site);
        // Choosing the entry shows its address in status panel 0 and sends the pane to it; the
        // pane loads asynchronously, hence the retrying wait.
        QCOMPARE(StatusPanel(form, 0)->text(), site);
        QTRY_VERIFY_LONG(Pane(form)->url().path() == site);
    }

    void progressDialogIsPaintedWhileATemplateLoads() {
        ProgramFixture program;
        // Counts paint events on the detail field; returning false lets every event reach the
        // field as usual.
        struct PaintCounter : QObject {
            int paints = 0;
            bool eventFilter(QObject*, QEvent* event) override {
                if (event->type() == QEvent::Paint) ++paints;
                return false;
            }
        } counter;
        program.progress->Edit2->installEventFilter(&counter);
        // -1 means nothing has been captured yet, so only the first bar value of 15 or more takes
        // the snapshot.
        int paintsWhileReading = -1;
        QString detailWhileReading;
        // The bar passes 15 once the template's bytes are read, long before the letter shows.
        connect(program.progress->ProgressBar1, &QProgressBar::valueChanged, this, [&](int value) {
            if (value >= 15 && paintsWhileReading < 0) {
                paintsWhileReading = counter.paints;
                detailWhileReading = program.progress->Edit2->text();
            }
        });
        LoadWithButton(*program.form1, program.Template("ENBirthday.htm"));
        // Paints counted before the bar reached 15 show the dialog was drawn while the template
        // was still being read, and the detail field then held the template's path.
        QVERIFY2(paintsWhileReading > 0, "the dialog was not painted before the work went on");
        QCOMPARE(detailWhileReading, program.Template("ENBirthday.htm"));
        // Once loading ends, the dialog is hidden again.
        QVERIFY(!program.progress->isVisible());
    }

    void portraitPhotosStandUprightAndAnyFileNameShows() {
        ProgramFixture program;
        QFile photo(program.Template("portrait.jpg"));
        QVERIFY(photo.open(QIODevice::WriteOnly));
        photo.write(PortraitPhoto());
        photo.close();
        QImage balloon(50, 40, QImage::Format_RGB32);
        balloon.fill(Qt::red);
        // The name holds a blank, a # and a %, all characters with special meaning in a URL, and
        // the picture must still show.
        QVERIFY(balloon.save(program.Template("party #1 100%.png")));
        ReplaceInFile(program.Template("ENBirthday.ini"), "L1=cake.jpg", "L1=portrait.jpg");
        ReplaceInFile(program.Template("ENBirthday.ini"), "L2=balloons.png", "L2=party #1 100%.png");

        LoadWithButton(*program.form1, program.Template("ENBirthday.htm"));
        // 60 x 80 shows that the orientation was applied to the 80 x 60 raster when the picture
        // was loaded.
        QCOMPARE(Templates(*program.form1)->Images[0]->Picture().size(), QSize(60, 80));
        // The slot's thumbnail stands upright and fills its box: red above, blue below,
        // no black band at any edge.
        const PictureSlot* slot = Templates(*program.form1)->Images[0];
        QImage thumbnail = slot->icon().pixmap(slot->iconSize()).toImage();
        // With red true the pixel must be clearly red, otherwise clearly blue; the thresholds
        // leave room for JPEG compression blurring the colours.
        auto showsRed = [&thumbnail](int x, int y, bool red) {  // else blue
            QColor c = thumbnail.pixelColor(x, y);
            return red ? c.red() > 150 && c.blue() < 100 : c.blue() > 150 && c.red() < 100;
        };
        const int w = thumbnail.width(), h = thumbnail.height();
        // Columns 1, w / 2 and w - 2, and rows 1, h / 4, 3h / 4 and h - 2; samples one pixel in
        // from each edge fail if a dark band is left there.
        for (int x : {1, w / 2, w - 2}) {
            QVERIFY2(showsRed(x, 1, true), qPrintable(QString("top edge at x %1").arg(x)));
            QVERIFY2(showsRed(x, h / 4, true), qPrintable(QString("upper half at x %1").arg(x)));
            QVERIFY2(showsRed(x, 3 * h / 4, false), qPrintable(QString("lower half at x %1").arg(x)));
            QVERIFY2(showsRed(x, h - 2, false), qPrintable(QString("bottom edge at x %1").arg(x)));
        }
        program.WaitForNewest();
        // For the first two images, the script reports whether loading finished, their natural
        // size and their drawn size.
        QString sizes =
            "[0, 1].map(i => { const p = document.images[i]; return p.complete + ' ' + p.naturalWidth + 'x' "
            "+ p.naturalHeight + ' in ' + p.width + 'x' + p.height; }).join('; ')";
        // The natural size 50 x 40 of the second image shows that the file with blanks and signs
        // in its name was found and decoded; both images are drawn in 60 x 80 boxes.
        QTRY_COMPARE_LONG(program.Evaluate(sizes).toString(),
                          QString("true 60x80 in 60x80; true 50x40 in 60x80"));
    }

    void sampleBirthdayLetterPrintsOnOnePage() {
        ProgramFixture program(true);
        TForm1& form = *program.form1;
        form.Timer2Timer();  // the start-up load of the delivered settings: the birthday letter
        QCOMPARE(form.windowTitle(), QString("Quillory Template [ENBirthday.htm]"));
        QVERIFY(Printing(form)->ShowPrintableLetter());
        QString pdf = program.dir.filePath("letter.pdf");
        QVERIFY(Printing(form)->SaveLetterAsPdf(pdf));
        QProcess info;
        // pdfinfo and pdftotext are external command-line tools, so they must be on the path for
        // this test.
        info.start("pdfinfo", {pdf});
        QVERIFY(info.waitForFinished(kWaitMs));
        QString report = QString::fromUtf8(info.readAllStandardOutput());
        // The line break required after the 1 keeps counts such as 10 or 12 from matching.
        QVERIFY2(report.contains(QRegularExpression("Pages:\\s+1\\n")), qPrintable(report));
        QProcess text;
        text.start("pdftotext", {pdf, "-"});
        QVERIFY(text.waitForFinished(kWaitMs));
        QVERIFY(QString::fromUtf8(text.readAllStandardOutput()).contains("Many happy returns"));
    }
};

// Widgets need a QApplication, so the suite runs under its own main; qExec returns zero only when
// every test passes.
int main(int argc, char** argv) {
    BrowserPane::RegisterScheme();
    QApplication app(argc, argv);
    WindowLayoutTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "window_layout_test.moc"
