// The letter editor's font dialog: face, size, styles and one of the sixteen classic
// colours. It remembers the last font confirmed in it.
#pragma once

#include <QColor>
#include <QFontDialog>

class QComboBox;

class FontDialog10 : public QFontDialog {
    Q_OBJECT
public:
    explicit FontDialog10(QWidget* parent = nullptr);
    QColor SelectedColour() const;
    void SelectColour(const QColor& colour);

private:
    QComboBox* colours_;
};
