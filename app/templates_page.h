// The "Templates" page: the template file chooser with its "Load" button, the sorted
// catalogue of templates used before (kept in the settings file), and the four picture
// slots. A template is loaded through the function the window gives the page.
#pragma once

#include <QWidget>
#include <array>
#include <functional>
#include <optional>
#include <vector>

#include "app/letter_session.h"
#include "engine/catalogue.h"

class FileChooser;
class PictureSlot;
class QPushButton;
class QTreeWidget;
class QMenu;

class TemplatesPage : public QWidget {
    Q_OBJECT
public:
    explicit TemplatesPage(QWidget* parent = nullptr);
    // The session whose template the page chooses, and the window's load (which may throw).
    void Attach(LetterSession& session, std::function<void(const QString&)> loadTemplate);

    QString TemplateFileName() const;
    // Shows a path in the chooser without loading it.
    void ShowTemplatePath(const QString& path);

    // The catalogue as the settings file keeps it, with the list's column widths.
    void LoadCatalogue();
    void SaveCatalogue() const;
    // The loaded template's row: selected when already there, else added in its place.
    void AddCatalogueEntry();
    std::vector<int> ColumnWidths() const;

    // The pictures the loaded template names; one that cannot be read is logged.
    void LoadTemplatePictures(const std::function<void(const QString&)>& log);
    std::array<LetterPicture, 4> Pictures() const;

    FileChooser* LMDFileOpenEdit1;
    QPushButton* LoadTemplateBtn;
    QTreeWidget* LMDListBox1;
    std::array<PictureSlot*, 4> Images{};
    QMenu* PopupMenu2;
    QAction* Load1;
    QAction* ClearSelected1;
    QAction* ClearList1;

private:
    void WireControls();
    void LoadTemplateBtnClick();
    void LMDListBox1DblClick();
    void LMDFileOpenEdit1Browse();
    void LMDFileOpenEdit1Change(const QString& path);
    void ImageXExecute(PictureSlot* slot);
    void ShowCatalogueRows(std::optional<size_t> select);

    LetterSession* session_ = nullptr;
    std::function<void(const QString&)> loadTemplate_;
    quillory::CatalogueRows catalogue_;
};
