// The hostile letter of tests/app/hostile_letter.htm and the files it goes after.
#pragma once

#include <QFile>
#include <QImage>
#include <QString>

inline QString SavePicture(const QString& path, int width) {
    QImage picture(width, 10, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    picture.save(path);
    return path;
}

inline void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(bytes);
}

// The hostile letter with its blanks filled in: %L the listener, %S a folder it must not
// read, %T the templates folder and %C a picture the person chose.
inline QString HostileLetter(const QString& listener, const QString& outside, const QString& templates,
                      const QString& chosen) {
    QFile file(QUILLORY_SOURCE_DATA "/../tests/app/hostile_letter.htm");
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll())
        .replace("%L", listener)
        .replace("%S", outside)
        .replace("%T", templates)
        .replace("%C", chosen);
}
