#include "app/picture_slot.h"

#include <QImageReader>
#include <QPixmap>

PictureSlot::PictureSlot(int number, QWidget* parent) : QToolButton(parent), number_(number) {
    setObjectName(QString("Image%1").arg(number));
    setAccessibleName(QString("Picture %1").arg(number));
    setFixedSize(82, 82);
    setIconSize(QSize(78, 78));
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    SetPath({});
}

void PictureSlot::SetPath(const QString& path, bool chosenByPerson) {
    path_ = path;
    chosenByPerson_ = chosenByPerson && !path.isEmpty();
    setToolTip(path.isEmpty() ? QString("Picture %1: click to choose a picture").arg(number_) : path);
    setAccessibleDescription(path);
}

bool PictureSlot::LoadPicture(const QString& file) {
    QImageReader reader(file);
    // Pictures are sized and shown upright, as a phone's portrait photo is meant to be
    // seen and as the pane draws it: turned by the orientation stored with it.
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull()) return false;
    picture_ = image;
    setIcon(QPixmap::fromImage(image.scaled(iconSize(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
    return true;
}
