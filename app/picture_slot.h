// One of the four template picture slots: an 82 x 82 button showing its picture
// stretched to fill it. Its path shows as the tool tip.
#pragma once

#include <QImage>
#include <QToolButton>

class PictureSlot : public QToolButton {
    Q_OBJECT
public:
    PictureSlot(int number, QWidget* parent = nullptr);

    int Number() const { return number_; }
    const QString& Path() const { return path_; }
    // `chosenByPerson`: picked in the file dialog, rather than named by the template.
    void SetPath(const QString& path, bool chosenByPerson = false);
    bool ChosenByPerson() const { return chosenByPerson_; }
    const QImage& Picture() const { return picture_; }
    // Loads a picture file; false (and nothing changes) when it cannot be read.
    bool LoadPicture(const QString& file);

private:
    int number_;
    QString path_;
    bool chosenByPerson_ = false;
    QImage picture_;
};
