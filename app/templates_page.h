// The "Templates" page: the template file chooser with its "Load" button, the sorted
// catalogue of templates used before, and the four picture slots.
#pragma once

#include <QWidget>
#include <array>

class FileChooser;
class PictureSlot;
class QPushButton;
class QTreeWidget;
class QMenu;

class TemplatesPage : public QWidget {
    Q_OBJECT
public:
    explicit TemplatesPage(QWidget* parent = nullptr);

    FileChooser* LMDFileOpenEdit1;
    QPushButton* LoadTemplateBtn;
    QTreeWidget* LMDListBox1;
    std::array<PictureSlot*, 4> Images {};
    QMenu* PopupMenu2;
    QAction* Load1;
    QAction* ClearSelected1;
    QAction* ClearList1;
};
