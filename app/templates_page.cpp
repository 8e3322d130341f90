#include "app/templates_page.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "ui/file_chooser.h"
#include "app/picture_slot.h"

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
}
