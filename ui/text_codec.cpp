/*
 * Converts between Qt strings and the engine's byte strings. Text goes through UTF-8 and the
 * engine's charset functions; paths use Qt's local file-name encoding.
 */
#include "ui/text_codec.h"

#include <QFile>

QString DecodeText(std::string_view bytes, quillory::Charset charset) {
    return QString::fromStdString(quillory::ToUtf8(bytes, charset));
}

std::string EncodeText(const QString& text, quillory::Charset charset, bool forHtml) {
    QByteArray utf8 = text.toUtf8();
    return quillory::FromUtf8(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())), charset,
                              forHtml);
}

std::string LocalPath(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

QString FromLocalPath(std::string_view path) {
    // decodeName reverses encodeName, so LocalPath and FromLocalPath give back the same path.
    return QFile::decodeName(ToByteArray(path));
}
