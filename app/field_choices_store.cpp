/*
 * Keeps, for each recipient list, which list column fills which entry box, separately for each
 * template. Each list gets its own file under the settings folder, named by a hash of the list's
 * full path. That file records the path and one set of choices per template file name. Storing
 * reads the file first, so the choices of other templates survive.
 */
#include "app/field_choices_store.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

#include "app/letter_session.h"
#include "engine/file_io.h"
#include "ui/text_codec.h"

namespace {

QString FullPath(const QString& listPath) {
    // Relative paths and "." or ".." parts are resolved, so different spellings of one path give
    // the same key.
    return QDir::cleanPath(QFileInfo(listPath).absoluteFilePath());
}

QString TemplateName(const LetterSession& session) {
    return QFileInfo(session.CurrentTemplate()).fileName();
}

// The choices kept for the list; empty when there are none or the file is another list's.
quillory::FieldChoices ReadChoices(const LetterSession& session, const QString& listPath) {
    std::optional<std::string> bytes = quillory::ReadFileBytes(LocalPath(FieldChoicesFile(session, listPath)));
    if (!bytes) return {};
    quillory::FieldChoices choices = quillory::ReadFieldChoices(*bytes);
    if (choices.listPath != Utf8(FullPath(listPath))) return {};
    return choices;
}

}  // namespace

QString FieldChoicesFile(const LetterSession& session, const QString& listPath) {
    const QByteArray digest =
        QCryptographicHash::hash(FullPath(listPath).toUtf8(), QCryptographicHash::Sha256).toHex().left(24);
    // The file name is the first 24 hex digits of the SHA-256 of the full path, so equal paths
    // share a file.
    return QFileInfo(session.SettingsFile()).absolutePath() + "/field-matching/" + QString::fromLatin1(digest) +
           ".txt";
}

std::optional<quillory::BoxChoices> StoredFieldChoices(const LetterSession& session, const QString& listPath) {
    quillory::FieldChoices choices = ReadChoices(session, listPath);
    // Choices are keyed by the template's file name alone, without its folder.
    auto found = choices.templates.find(Utf8(TemplateName(session)));
    if (found == choices.templates.end()) return std::nullopt;
    return found->second;
}

QString StoreFieldChoices(const LetterSession& session, const QString& listPath,
                          const quillory::BoxChoices& choices) {
    quillory::FieldChoices kept = ReadChoices(session, listPath);
    kept.listPath = Utf8(FullPath(listPath));
    kept.templates[Utf8(TemplateName(session))] = choices;
    const QString file = FieldChoicesFile(session, listPath);
    if (!QDir().mkpath(QFileInfo(file).absolutePath()) ||
        !quillory::WriteFileAtomically(LocalPath(file), quillory::WriteFieldChoices(kept)))
        return "The chosen columns could not be kept in " + file + ".";
    return {};
}
