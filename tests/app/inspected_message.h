// A sent message as Python's e-mail parser reads it (tests/mail/inspect_message.py):
// headers, subject, the MIME tree, the HTML and plain texts, each leaf part's name, type
// and SHA-256. Tests that include it define QUILLORY_INSPECT_MESSAGE.
#pragma once

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <QTemporaryFile>

#include "wait_limit.h"

// `files` get their SHA-256 too, as "sha256:<path>".
inline QJsonObject Inspect(const QByteArray& message, const QStringList& files = {}) {
    QTemporaryFile file;
    if (!file.open()) return {};
    file.write(message);
    file.flush();
    QProcess python;
    python.start("/usr/bin/python3", QStringList{QUILLORY_INSPECT_MESSAGE, file.fileName()} + files);
    python.waitForFinished(kWaitMs);
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}
