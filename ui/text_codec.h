// Where the program's text meets file bytes: each file's bytes are decoded by the
// charset found for that file, and text goes back into the same charset.
#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <string>
#include <string_view>

#include "engine/charset.h"

QString DecodeText(std::string_view bytes, quillory::Charset charset);
// Text as bytes in `charset`; characters it lacks become HTML references when `forHtml`.
std::string EncodeText(const QString& text, quillory::Charset charset, bool forHtml);
// Text as UTF-8 bytes, as the mail core takes addresses, subjects and settings.
inline std::string Utf8(const QString& text) {
    return EncodeText(text, quillory::Charset::Utf8, false);
}

// A path of the file system as the engine takes it, and back.
std::string LocalPath(const QString& path);
QString FromLocalPath(std::string_view path);

inline QByteArray ToByteArray(std::string_view bytes) {
    return QByteArray(std::to_address(bytes.begin()), static_cast<qsizetype>(bytes.size()));
}
