// The template catalogue list as a person uses it with the mouse.
#include <QApplication>
#include <QTest>
#include <QTreeWidget>

#include "app/templates_page.h"
#include "program_fixture.h"
#include "test_files.h"

class CatalogueListTest : public QObject {
    Q_OBJECT
private slots:
    void doubleClickStoresTheRowsAlsoBelowTheLastRow() {
        ProgramFixture program;
        TForm1& form = *program.form1;
        // This template is not yet stored, and the next line confirms that qlr.ini lacks it, so
        // the final check proves the double-click wrote it.
        form.LoadTemplate(program.Template("ENBusiness.htm"));  // a row that is not stored yet
        QVERIFY(!ReadAll(program.dir.filePath("qlr.ini")).contains("ENBusiness.htm"));
        form.SelectPageByProgram(Pages(form)->indexOf(Templates(form)));
        QTreeWidget* list = Templates(form)->LMDListBox1;
        list->clearSelection();
        // A point 4 pixels above the viewport's bottom, which the next line confirms holds no row.
        QPoint empty(list->viewport()->width() / 2, list->viewport()->height() - 4);
        QVERIFY(!list->itemAt(empty));
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, empty);
        // The stored entry ends with a semicolon, and the title names the stored template.
        QVERIFY(ReadAll(program.dir.filePath("qlr.ini")).contains("ENBusiness.htm;"));
        QCOMPARE(form.windowTitle(), QString("Quillory Template [ENBusiness.htm]"));
    }
};

int main(int argc, char** argv) {
    // Registered before QApplication exists, as Qt WebEngine requires of custom schemes.
    BrowserPane::RegisterScheme();
    QApplication app(argc, argv);
    CatalogueListTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "catalogue_list_test.moc"
