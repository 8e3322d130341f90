/*
 * Builds the Templates page, wires its controls, and keeps the tree widget in step with
 * catalogue_, a sorted set of rows, each holding a file, a name and a description. Attach has to
 * be called before any handler runs, because every handler uses session_ and loadTemplate_. The
 * catalogue and the list's column widths are read from the session's settings file, and the
 * catalogue is written back to it. ShowCatalogueRows rebuilds the whole list after every change
 * and selects the row index it is given. When a picture slot is chosen, all four slot paths are
 * stored in the session.
 */
#include "app/templates_page.h"

#include <QAction>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/picture_slot.h"
#include "engine/file_io.h"
#include "engine/profile_file.h"
#include "ui/file_chooser.h"
#include "ui/file_dialogs.h"
#include "ui/guarded.h"
#include "ui/message_boxes.h"
#include "ui/text_codec.h"

namespace {

// Runs an action on every double-click a widget receives, on a row or not.
class DoubleClickWatcher : public QObject {
public:
    // Parented to the watched widget, so the watcher is deleted along with it.
    DoubleClickWatcher(QWidget* watched, std::function<void()> action)
        : QObject(watched), action_(std::move(action)) {
        watched->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonDblClick) action_();
        // Returning false lets the double-click go on to the widget, so its own selection handling
        // still runs.
        return false;
    }

private:
    std::function<void()> action_;
};

// The catalogue holds its rows as UTF-8 text; qlr.ini keeps them in its own charset.
QString RowText(const std::string& row) {
    // fromStdString reads the bytes as UTF-8.
    return QString::fromStdString(row);
}

}  // namespace

TemplatesPage::TemplatesPage(QWidget* parent) : QWidget(parent) {
    LMDFileOpenEdit1 = new FileChooser("Template file", this);
    LMDFileOpenEdit1->setObjectName("LMDFileOpenEdit1");
    LMDFileOpenEdit1->SetReadOnly(true);
    auto* chooserLabel = new QLabel("&Template file:", this);
    chooserLabel->setBuddy(LMDFileOpenEdit1->Edit());
    LoadTemplateBtn = new QPushButton("&Load", this);
    LoadTemplateBtn->setObjectName("LoadTemplateBtn");
    LoadTemplateBtn->setAccessibleName("Load");
    LoadTemplateBtn->setToolTip("Load the template named in the template file box");

    LMDListBox1 = new QTreeWidget(this);
    LMDListBox1->setObjectName("LMDListBox1");
    LMDListBox1->setAccessibleName("Template catalogue");
    LMDListBox1->setHeaderLabels({"File", "Name", "Description"});
    LMDListBox1->setRootIsDecorated(false);
    LMDListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
    LMDListBox1->setTextElideMode(Qt::ElideRight);
    LMDListBox1->setContextMenuPolicy(Qt::CustomContextMenu);
    // Every column starts at 191 pixels until LoadCatalogue applies the stored widths.
    for (int column = 0; column < 3; ++column) LMDListBox1->header()->resizeSection(column, 191);
    auto* catalogueLabel = new QLabel("Templates used &before (double-click to load):", this);
    catalogueLabel->setBuddy(LMDListBox1);

    PopupMenu2 = new QMenu(this);
    Load1 = PopupMenu2->addAction("Load");
    ClearSelected1 = PopupMenu2->addAction("Clear Selected");
    ClearList1 = PopupMenu2->addAction("Clear List");

    auto* pictures = new QGridLayout;
    pictures->setSpacing(4);
    for (int k = 0; k < 4; ++k) {
        // Slot numbers start at 1 while Images starts at 0. The grid is two by two: k 0 goes to
        // (0,0), 1 to (0,1), 2 to (1,0) and 3 to (1,1).
        Images[static_cast<size_t>(k)] = new PictureSlot(k + 1, this);
        pictures->addWidget(Images[static_cast<size_t>(k)], k / 2, k % 2);
    }

    auto* chooserRow = new QHBoxLayout;
    chooserRow->addWidget(LMDFileOpenEdit1, 1);
    chooserRow->addWidget(LoadTemplateBtn);
    auto* left = new QVBoxLayout;
    left->addWidget(chooserLabel);
    left->addLayout(chooserRow);
    left->addWidget(catalogueLabel);
    left->addWidget(LMDListBox1, 1);
    auto* right = new QVBoxLayout;
    right->addLayout(pictures);
    right->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(right);
    WireControls();
}

void TemplatesPage::WireControls() {
    connect(LoadTemplateBtn, &QPushButton::clicked, this, &TemplatesPage::LoadTemplateBtnClick);
    // The watcher sits on the viewport, so a double-click on empty space also calls the handler;
    // the handler acts only when a row is current and selected.
    new DoubleClickWatcher(LMDListBox1->viewport(), [this] { LMDListBox1DblClick(); });
    connect(LMDFileOpenEdit1, &FileChooser::browseRequested, this, &TemplatesPage::LMDFileOpenEdit1Browse);
    connect(LMDFileOpenEdit1, &FileChooser::changed, this, &TemplatesPage::LMDFileOpenEdit1Change);
    connect(LMDListBox1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu2->popup(LMDListBox1->viewport()->mapToGlobal(at)); });
    // The menu's Load clicks the button, so it loads the path in the chooser, not the row that was
    // right-clicked.
    connect(Load1, &QAction::triggered, LoadTemplateBtn, &QPushButton::click);
    connect(ClearSelected1, &QAction::triggered, this, [this] {
        auto* item = LMDListBox1->currentItem();
        // A current item that is no longer selected, for example after a file was chosen in the
        // chooser, is not removed.
        if (!item || !item->isSelected()) return;
        catalogue_.Remove(static_cast<size_t>(LMDListBox1->indexOfTopLevelItem(item)));
        // These menu changes reach the settings file only at the next SaveCatalogue.
        ShowCatalogueRows(std::nullopt);
    });
    connect(ClearList1, &QAction::triggered, this, [this] {
        catalogue_.Clear();
        ShowCatalogueRows(std::nullopt);
    });
    for (PictureSlot* slot : Images)
        connect(slot, &QToolButton::clicked, this, [this, slot] { ImageXExecute(slot); });
}

void TemplatesPage::Attach(LetterSession& session, std::function<void(const QString&)> loadTemplate) {
    // Only a pointer is kept, so the session must outlive the page.
    session_ = &session;
    loadTemplate_ = std::move(loadTemplate);
}

QString TemplatesPage::TemplateFileName() const {
    return LMDFileOpenEdit1->FileName();
}

void TemplatesPage::ShowTemplatePath(const QString& path) {
    LMDFileOpenEdit1->ShowPath(path);
}

void TemplatesPage::ShowCatalogueRows(std::optional<size_t> select) {
    LMDListBox1->clear();
    for (const std::string& row : catalogue_.Rows()) {
        auto columns = quillory::CatalogueColumns(row);
        auto* item = new QTreeWidgetItem({RowText(columns[0]), RowText(columns[1]), RowText(columns[2])});
        item->setToolTip(2, RowText(columns[2]));
        LMDListBox1->addTopLevelItem(item);
    }
    // A missing or out-of-range index leaves no row current or selected.
    if (select && *select < catalogue_.Rows().size()) {
        LMDListBox1->setCurrentItem(LMDListBox1->topLevelItem(static_cast<int>(*select)));
    } else {
        LMDListBox1->setCurrentItem(nullptr);
        LMDListBox1->clearSelection();
    }
}

std::vector<int> TemplatesPage::ColumnWidths() const {
    std::vector<int> widths;
    for (int column = 0; column < 3; ++column) widths.push_back(LMDListBox1->header()->sectionSize(column));
    return widths;
}

void TemplatesPage::LoadCatalogue() {
    quillory::ProfileDocument settings = quillory::ProfileFile(LocalPath(session_->SettingsFile())).Read();
    quillory::LoadCatalogue(settings, catalogue_);
    ShowCatalogueRows(catalogue_.Rows().empty() ? std::nullopt : std::optional<size_t>(0));
    std::string stored = settings.ReadString(quillory::kTemplatesSection, "ListBoxData", "");
    // The current widths are passed to the parser along with the stored text; the first three
    // widths it returns size the three columns.
    auto widths = quillory::ParseColumnWidths(stored, ColumnWidths());
    for (int column = 0; column < 3; ++column)
        LMDListBox1->header()->resizeSection(column, widths[static_cast<size_t>(column)]);
}

void TemplatesPage::SaveCatalogue() const {
    quillory::ProfileFile settings(LocalPath(session_->SettingsFile()));
    quillory::SaveCatalogue(settings, catalogue_);
}

void TemplatesPage::AddCatalogueEntry() {
    // Only the file name is kept. A double-click later joins it to the templates folder, so a row
    // reopens from that folder.
    QString file = QFileInfo(TemplateFileName()).fileName();
    const SubstitutionModel& subs = session_->Substitutions();
    // The name and description columns come from the loaded template's TITLE and INFO
    // substitutions.
    std::string row = quillory::MakeCatalogueRow(file.toStdString(), subs.Lookup("TITLE").toStdString(),
                                                 subs.Lookup("INFO").toStdString());
    // A row that matches without regard to case is selected instead of being added a second time.
    if (auto found = catalogue_.FindIgnoringCase(row)) {
        ShowCatalogueRows(found);
        return;
    }
    QTreeWidgetItem* selected = LMDListBox1->currentItem();
    std::optional<size_t> keep;
    if (selected && selected->isSelected())
        keep = static_cast<size_t>(LMDListBox1->indexOfTopLevelItem(selected));
    size_t added = catalogue_.Add(row);
    // Add returns the index where the row went, so a selection at or after that index moves down
    // one place. For example, with row 3 selected and the new row added at 2, row 4 is selected
    // afterwards, which is still the same entry.
    if (keep && *keep >= added) ++*keep;
    ShowCatalogueRows(keep);
}

void TemplatesPage::LoadTemplateBtnClick() {
    Guarded(this, [this] {
        QString path = TemplateFileName();
        // A path that does not exist loads nothing, but the catalogue is still saved.
        if (quillory::FileExists(LocalPath(path))) loadTemplate_(path);
        // If loadTemplate_ throws, this save is skipped because the exception leaves the lambda.
        SaveCatalogue();
    });
}

void TemplatesPage::LMDListBox1DblClick() {
    Guarded(this, [this] {
        QTreeWidgetItem* item = LMDListBox1->currentItem();
        if (item && item->isSelected()) {
            // The folder and the row's file name are joined with no separator added, so the folder
            // text must already end in one.
            QString path = session_->TemplatesFolder() + item->text(0);
            // The path is shown in the chooser before the load, so the chooser names the template
            // being loaded.
            ShowTemplatePath(path);
            loadTemplate_(path);
        }
        SaveCatalogue();
    });
}

void TemplatesPage::LMDFileOpenEdit1Browse() {
    QString chosen = FileDialogs::ChooseFileToOpen(this, "Choose a template", session_->TemplatesFolder(),
                                                   "HTML Templates (*.htm *.html);;XML Templates (*.xml)");
    LMDFileOpenEdit1->SetChosenPath(chosen);
}

void TemplatesPage::LMDFileOpenEdit1Change(const QString& path) {
    Guarded(this, [this, path] {
        // An empty path fails this test too, and brings the same warning.
        if (!quillory::FileExists(LocalPath(path))) {
            MessageBoxes::ShowWarning(this, "You must select a template.");
            return;
        }
        // The catalogue stops showing a selected row, so the menu's Clear Selected does nothing
        // until a row is picked again.
        LMDListBox1->clearSelection();
        LMDListBox1->setCurrentItem(nullptr);
        loadTemplate_(path);
    });
}

void TemplatesPage::LoadTemplatePictures(const std::function<void(const QString&)>& log) {
    log("Loading bitmaps");
    for (PictureSlot* slot : Images) {
        QString path = session_->TemplatePicture(slot->Number());
        // A slot whose picture file is absent is given an empty path.
        if (!QFileInfo(path).isFile()) {
            slot->SetPath({});
            continue;
        }
        slot->SetPath(path);
        // The path is set before the load, so a picture that cannot be read keeps its path and is
        // only logged.
        if (!slot->LoadPicture(path)) log("Cannot load " + path);
    }
}

std::array<LetterPicture, 4> TemplatesPage::Pictures() const {
    std::array<LetterPicture, 4> pictures;
    for (size_t k = 0; k < Images.size(); ++k)
        pictures[k] = {Images[k]->Path(), Images[k]->Picture().size(), Images[k]->ChosenByPerson()};
    return pictures;
}

void TemplatesPage::ImageXExecute(PictureSlot* slot) {
    // The dialog opens at the slot's current picture, or at the templates folder when the slot has
    // none.
    QString chosen = FileDialogs::ChooseFileToOpen(
        this, "Choose a picture", slot->Path().isEmpty() ? session_->TemplatesFolder() : slot->Path(),
        "Pictures (*.bmp *.jpg *.jpeg *.png *.gif);;Bitmaps (*.bmp);;JPEG Images (*.jpg *.jpeg);;All Files "
        "(*)");
    // When the path is empty the slot is left as it was, but the four paths are still stored
    // below.
    if (!chosen.isEmpty()) {
        // A failed load returns before SetPath and before the store, so the slot keeps its earlier
        // path.
        if (!slot->LoadPicture(chosen)) {
            MessageBoxes::ShowMessage(this, "Cannot load the picture " + chosen);
            return;
        }
        slot->SetPath(chosen, true);
    }
    Guarded(this, [this] {
        std::array<QString, 4> paths;
        for (size_t k = 0; k < Images.size(); ++k) paths[k] = Images[k]->Path();
        // All four paths are stored each time, not only the one that changed.
        session_->StorePictureNames(paths);
    });
}
