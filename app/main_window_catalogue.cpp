// The template catalogue on the "Templates" page and the template file chooser.
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QTreeWidget>

#include "app/diagnostics_window.h"
#include "ui/file_chooser.h"
#include "ui/guarded.h"
#include "app/main_window.h"
#include "ui/message_boxes.h"
#include "app/templates_page.h"
#include "ui/text_codec.h"
#include "engine/file_io.h"
#include "engine/profile_file.h"

namespace {
// The catalogue holds its rows as UTF-8 text; qlr.ini keeps them in its own charset.
std::string RowBytes(const QString& row) { return row.toStdString(); }
QString RowText(const std::string& row) { return QString::fromStdString(row); }
} // namespace

// Rebuilds the whole list from catalogue_, so any earlier selection is lost. Each row is split
// into three columns (file name, title and info), and the third column is also shown as the
// tooltip. The select argument is a row index.
void TForm1::ShowCatalogueRows(std::optional<size_t> select) {
    QTreeWidget* list = TemplatesTab->LMDListBox1;
    list->clear();
    for (const std::string& row : catalogue_.Rows()) {
        auto columns = quillory::CatalogueColumns(row);
        auto* item = new QTreeWidgetItem({RowText(columns[0]), RowText(columns[1]), RowText(columns[2])});
        item->setToolTip(2, RowText(columns[2]));
        list->addTopLevelItem(item);
    }
    // An absent index, or one at or past the row count (for example 5 when there are 5 rows),
    // leaves no row current or selected.
    if (select && *select < catalogue_.Rows().size()) {
        list->setCurrentItem(list->topLevelItem(static_cast<int>(*select)));
    } else {
        list->setCurrentItem(nullptr);
        list->clearSelection();
    }
}

// Reads the three header sections as they are now. LoadCatalogue passes these widths to
// ParseColumnWidths as the fallback for anything the stored text does not give.
std::vector<int> TForm1::CurrentColumnWidths() const {
    std::vector<int> widths;
    for (int column = 0; column < 3; ++column)
        widths.push_back(TemplatesTab->LMDListBox1->header()->sectionSize(column));
    return widths;
}

void TForm1::LoadCatalogue() {
    quillory::ProfileDocument settings = quillory::ProfileFile(LocalPath(SettingsFile())).Read();
    quillory::LoadCatalogue(settings, catalogue_);
    // The first row is selected whenever the catalogue has any rows.
    ShowCatalogueRows(catalogue_.Rows().empty() ? std::nullopt : std::optional<size_t>(0));
    // The stored "ListBoxData" text from the templates section is parsed against the current
    // widths. Those current widths stand in for any widths it lacks.
    std::string stored = settings.ReadString(quillory::kTemplatesSection, "ListBoxData", "");
    auto widths = quillory::ParseColumnWidths(stored, CurrentColumnWidths());
    for (int column = 0; column < 3; ++column)
        TemplatesTab->LMDListBox1->header()->resizeSection(column, widths[static_cast<size_t>(column)]);
}

void TForm1::SaveCatalogue() {
    quillory::ProfileFile settings(LocalPath(SettingsFile()));
    quillory::SaveCatalogue(settings, catalogue_);
}

void TForm1::AddCatalogueEntry() {
    QString file = QFileInfo(TemplatesTab->LMDFileOpenEdit1->FileName()).fileName();
    const SubstitutionModel& subs = Form3->Substitutions();
    // The row joins the template's bare file name with the TITLE and INFO values of the
    // substitutions just loaded. For example, it reads "letter.htm;Offer;Short note".
    std::string row = RowBytes(file + ";" + subs.Lookup("TITLE") + ";" + subs.Lookup("INFO"));
    // A row that is already there, compared without case, is only selected and nothing is added.
    if (auto found = catalogue_.FindIgnoringCase(row)) {
        ShowCatalogueRows(found);
        return;
    }
    QTreeWidgetItem* selected = TemplatesTab->LMDListBox1->currentItem();
    std::optional<size_t> keep;
    // Only a row that is both current and selected is remembered.
    if (selected && selected->isSelected())
        keep = static_cast<size_t>(TemplatesTab->LMDListBox1->indexOfTopLevelItem(selected));
    size_t added = catalogue_.Add(row);
    // A new row landing at or before the remembered row pushes that row down by one. If row 3 is
    // kept and the new row lands at 1, it becomes 4. If row 0 is kept and the new row lands at 2,
    // it stays 0.
    if (keep && *keep >= added) ++*keep;
    ShowCatalogueRows(keep);
}

void TForm1::LoadTemplateBtnClick() {
    Guarded(this, [this] {
        QString path = TemplatesTab->LMDFileOpenEdit1->FileName();
        // The template loads only when the named file exists. A throw from LoadTemplate leaves the
        // lambda before SaveCatalogue.
        if (quillory::FileExists(LocalPath(path))) LoadTemplate(path);
        SaveCatalogue();
    });
}

void TForm1::LMDListBox1DblClick() {
    Guarded(this, [this] {
        QTreeWidgetItem* item = TemplatesTab->LMDListBox1->currentItem();
        if (item && item->isSelected()) {
            // The first column holds the file name, which is joined here to the templates folder.
            QString path = TemplatesFolder() + item->text(0);
            TemplatesTab->LMDFileOpenEdit1->ShowPath(path);
            LoadTemplate(path);
        }
        SaveCatalogue();
    });
}

void TForm1::LMDFileOpenEdit1Browse() {
    QString chosen = QFileDialog::getOpenFileName(this, "Choose a template", TemplatesFolder(),
                                                  "HTML Templates (*.htm *.html);;XML Templates (*.xml)", nullptr,
                                                  QFileDialog::DontUseNativeDialog);
    TemplatesTab->LMDFileOpenEdit1->SetChosenPath(chosen);
}

// Clearing the selection before LoadTemplate means AddCatalogueEntry keeps no selected row. Only
// an existing row that matches the template gets selected again.
void TForm1::LMDFileOpenEdit1Change(const QString& path) {
    Guarded(this, [this, path] {
        if (!quillory::FileExists(LocalPath(path))) {
            MessageBoxes::ShowWarning(this, "You must select a template.");
            return;
        }
        TemplatesTab->LMDListBox1->clearSelection();
        TemplatesTab->LMDListBox1->setCurrentItem(nullptr);
        LoadTemplate(path);
    });
}

void TForm1::LetterOpenEdBrowse() {
    QString start = EntryPages[2]->LetterOpenEd->FileName();
    // With no letter chosen yet, the dialog starts in the program's letters folder. A cancelled
    // dialog leaves the box as it was.
    if (start.isEmpty()) start = ProgramDir + "/letters";
    QString chosen = QFileDialog::getOpenFileName(this, "Choose a letter", start, "Letters (*.txt)", nullptr,
                                                  QFileDialog::DontUseNativeDialog);
    if (!chosen.isEmpty()) EntryPages[2]->LetterOpenEd->ShowPath(chosen);
}
