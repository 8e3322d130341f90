/*
 * Extends Qt's widget-based font dialog with a combo box of sixteen named colours, each shown with
 * a swatch. The combo box goes into the dialog's own grid layout as a row just above its button
 * box. SelectedColour reads the chosen colour back from the item data, and SelectColour preselects
 * one.
 */
#include "editor/font_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>

namespace {

struct NamedColour {
    const char* name;
    QColor colour;
};

const NamedColour kColours[] = {
    {"Black", QColor(0, 0, 0)},       {"Maroon", QColor(128, 0, 0)},   {"Green", QColor(0, 128, 0)},
    {"Olive", QColor(128, 128, 0)},   {"Navy", QColor(0, 0, 128)},     {"Purple", QColor(128, 0, 128)},
    {"Teal", QColor(0, 128, 128)},    {"Gray", QColor(128, 128, 128)}, {"Silver", QColor(192, 192, 192)},
    {"Red", QColor(255, 0, 0)},       {"Lime", QColor(0, 255, 0)},     {"Yellow", QColor(255, 255, 0)},
    {"Blue", QColor(0, 0, 255)},      {"Fuchsia", QColor(255, 0, 255)}, {"Aqua", QColor(0, 255, 255)},
    {"White", QColor(255, 255, 255)},
};

} // namespace

FontDialog10::FontDialog10(QWidget* parent) : QFontDialog(QFont("Sans Serif", 8), parent) {
    setObjectName("FontDialog10");
    // The added row can only be shown in Qt's own widget dialog, whose layout() is the grid edited
    // below.
    setOption(QFontDialog::DontUseNativeDialog);
    colours_ = new QComboBox(this);
    colours_->setObjectName("FontColour");
    colours_->setAccessibleName("Colour");
    for (const auto& named : kColours) {
        QPixmap swatch(14, 14);
        swatch.fill(named.colour);
        // Each item stores its QColor as item data, which is what SelectedColour returns and what
        // SelectColour searches for.
        colours_->addItem(QIcon(swatch), named.name, named.colour);
    }
    auto* label = new QLabel("Co&lour:", this);
    label->setBuddy(colours_);
    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(colours_);
    row->addStretch();
    // If the layout is not a grid, the combo box is created but no row is added for it.
    if (auto* grid = qobject_cast<QGridLayout*>(layout())) {
        // Above the dialog's buttons, which move down a row to make room.
        auto* buttons = findChild<QDialogButtonBox*>();
        int at = buttons ? grid->indexOf(buttons) : -1;
        if (at < 0) {
            grid->addLayout(row, grid->rowCount(), 0, 1, grid->columnCount());
        } else {
            int buttonRow = 0, column = 0, rowSpan = 1, columnSpan = 1;
            grid->getItemPosition(at, &buttonRow, &column, &rowSpan, &columnSpan);
            grid->removeWidget(buttons);
            grid->addLayout(row, buttonRow, 0, 1, grid->columnCount());
            // The buttons return one row lower, keeping their column and span.
            grid->addWidget(buttons, buttonRow + 1, column, rowSpan, columnSpan);
        }
    }
}

// Before any choice, this is Black, because the first item is current.
QColor FontDialog10::SelectedColour() const { return colours_->currentData().value<QColor>(); }

void FontDialog10::SelectColour(const QColor& colour) {
    int index = colours_->findData(colour);
    // A colour missing from the list leaves the selection unchanged; only an exact match counts,
    // for example QColor(128, 0, 0) selects Maroon.
    if (index >= 0) colours_->setCurrentIndex(index);
}
