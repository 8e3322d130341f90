/*
 * Builds the record of a list send from the live letter session when the send starts, and turns a
 * stored record back into the messages, recipient list, server and pacing of that send when it is
 * resumed. RecordOfListSend copies the snapshot, values, captions, list identity and field
 * choices. ListSendRecordOf finds a record, and RecordedMessages, RecordedList, RecordedServer and
 * RecordedSettings each rebuild one piece from it. Paths are kept as local-encoded std::string and
 * texts as UTF-8, and are converted back to QString on the way out. A separate index folder beside
 * the settings file holds one small file per noted list, containing that list's absolute path;
 * NoteListSend writes it, ForgetListSend removes it and NotedListSends reads it.
 */
#include "app/list_send_record.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <ctime>

#include "app/field_choices_store.h"
#include "app/list_recipients.h"
#include "app/recipient_messages.h"
#include "engine/errors.h"
#include "engine/file_io.h"
#include "engine/vcard_reader.h"
#include "ui/text_codec.h"

namespace {

// Passes the explicit byte count, so the whole string is decoded rather than stopping at the first
// null byte.
QString Text(const std::string& utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// Rebuilds the letter as recorded: the working template, the substitutions parsed back from their
// saved bytes, and the charset named by its stored name.
LetterSnapshot SnapshotOf(const quillory::mail::SendRecord& record) {
    LetterSnapshot snapshot;
    snapshot.workingTemplate = record.workingTemplate;
    snapshot.substitutions.LoadFromBytes(record.substitutions);
    snapshot.charset = quillory::Charset(record.charset);
    return snapshot;
}

// The recorded values, with the record's copies of the body and the pictures.
LetterValues ValuesOf(const RecordedSend& send) {
    // Stored paths are resolved with StoredPath against the record's own folder, so the values
    // point at the record's copies and not at the files the letter first named.
    const quillory::mail::SendRecord& record = send.record;
    LetterValues values;
    for (const auto& [tag, text] : record.entries) values.entries[tag] = Text(text);
    if (!record.letterBody.path.empty())
        values.letterBodyPath = FromLocalPath(record.StoredPath(send.folder, record.letterBody));
    // A slot whose recorded path is empty keeps its default value, so a picture slot that was
    // empty when the send began stays empty on resume.
    for (size_t slot = 0; slot < values.pictures.size(); ++slot) {
        const quillory::mail::RecordedPicture& picture = record.pictures[slot];
        if (picture.file.path.empty()) continue;
        values.pictures[slot] = {FromLocalPath(record.StoredPath(send.folder, picture.file)),
                                 QSize(picture.width, picture.height), picture.chosenByPerson};
    }
    return values;
}

// The index lives in an "unfinished-sends" folder inside the directory that holds the session's
// settings file.
QString IndexFolder(const LetterSession& session) {
    return QFileInfo(session.SettingsFile()).absolutePath() + "/unfinished-sends";
}

// The name is the first 24 characters of the content hash of the list's absolute local path, so a
// relative and an absolute path to the same list map to one index file.
QString IndexFile(const LetterSession& session, const QString& listFile) {
    const std::string path = LocalPath(QFileInfo(listFile).absoluteFilePath());
    return IndexFolder(session) + "/" +
           QString::fromStdString(quillory::mail::ContentHash(path).substr(0, 24));
}

}  // namespace

quillory::mail::SendRecord RecordOfListSend(const LetterSession& session, const LetterValues& values,
                                            const std::vector<quillory::EntryCaption>& captions,
                                            const QString& from, const QString& subject, bool fillSubject,
                                            const QString& listFile, const quillory::mail::SmtpServer& server,
                                            const quillory::mail::ListSendSettings& settings) {
    quillory::mail::SendRecord record;
    record.started = std::time(nullptr);
    record.templatePath = LocalPath(session.CurrentTemplate());
    const QString title = session.Substitutions().Lookup("TITLE").trimmed();
    // A TITLE substitution that is blank after trimming falls back to the template's file name.
    record.templateTitle = Utf8(title.isEmpty() ? QFileInfo(session.CurrentTemplate()).fileName() : title);
    const LetterSnapshot snapshot = session.Snapshot();
    record.workingTemplate = snapshot.workingTemplate;
    record.substitutions = snapshot.substitutions.ToBytes();
    record.charset = std::string(quillory::CharsetName(snapshot.charset));
    // The substitutions file's charset is kept apart from the template's, because RecordedList
    // reads the list's companion texts with it.
    record.companionCharset = std::string(quillory::CharsetName(session.Substitutions().FileCharset()));
    for (const auto& [tag, text] : values.entries) record.entries[tag] = Utf8(text);
    for (const quillory::EntryCaption& caption : captions)
        record.captions.emplace_back(caption.tag, caption.caption);
    if (!values.letterBodyPath.isEmpty()) record.letterBody.path = LocalPath(values.letterBodyPath);
    for (size_t slot = 0; slot < values.pictures.size(); ++slot) {
        const LetterPicture& picture = values.pictures[slot];
        // A picture path of only whitespace counts as empty, and the slot is left blank in the
        // record.
        if (picture.path.trimmed().isEmpty()) continue;
        // A path that ends in a space is opened without it, as the message does.
        QString path = picture.path;
        // Only one trailing space is removed: "a.png  " becomes "a.png ".
        if (path.endsWith(' ')) path.chop(1);
        record.pictures[slot] = {
            {LocalPath(path), {}}, picture.size.width(), picture.size.height(), picture.chosenByPerson};
    }
    record.subject = Utf8(subject);
    record.from = Utf8(from);
    record.fillSubject = fillSubject;
    record.listPath = LocalPath(QFileInfo(listFile).absoluteFilePath());
    // The list identity is set only when the list file can be read now; otherwise it keeps its
    // default.
    if (auto bytes = quillory::ReadFileBytes(LocalPath(listFile)))
        record.listIdentity = quillory::mail::ListIdentity(*bytes);
    if (auto chosen = StoredFieldChoices(session, listFile)) record.fieldChoices = *chosen;
    record.server = server;
    record.server.password.clear();  // asked of the password store at each send
    record.keepConnection = settings.keepConnection;
    record.repeatsToo = settings.repeatsToo;
    record.messagesPerMinute = settings.messagesPerMinute;
    // The pause is truncated to whole seconds, so 1500 ms is stored as 1 and 800 ms as 0.
    // RecordedSettings ignores values below 1, so a sub-second pause comes back as the default
    // pause.
    record.retryPauseSeconds =
        static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(settings.retry.pause).count());
    return record;
}

std::optional<RecordedSend> ListSendRecordOf(const QString& listFile) {
    const std::string folder =
        quillory::mail::SendRecordPlacesFor(LocalPath(QFileInfo(listFile).absoluteFilePath())).Current();
    std::optional<quillory::mail::SendRecord> record = quillory::mail::ReadSendRecord(folder);
    if (!record) return std::nullopt;
    return RecordedSend{std::move(*record), folder};
}

std::unique_ptr<RecipientMessages> RecordedMessages(const RecordedSend& send) {
    const quillory::mail::SendRecord& record = send.record;
    LetterValues values = ValuesOf(send);
    quillory::mail::PicturePolicy pictures;
    // Picture lookups are relative to the directory of the template as recorded, not the session's
    // current template.
    pictures.templateFolder = LocalPath(QFileInfo(Text(record.templatePath)).absolutePath());
    // The record's copies stand for the slots' pictures, wherever those were.
    for (const LetterPicture& picture : values.pictures)
        if (!picture.path.isEmpty()) pictures.chosenFiles.push_back(LocalPath(picture.path));
    pictures.decodesAsPicture = DecodesAsPicture;
    // The recipients' letters are assembled from the recorded snapshot and values, so changes made
    // in the session after the send began do not reach them.
    auto messages = std::make_unique<RecipientMessages>(SnapshotOf(record), std::move(values), std::move(pictures),
                                                        Text(record.from), Text(record.subject), record.fillSubject);
    // The copies as the send began; attachments from the list's folder.
    messages->SetExtras({record.cc, record.bcc, LocalPath(QFileInfo(Text(record.listPath)).absolutePath())});
    return messages;
}

std::string RecordedLetterForPane(const RecordedSend& send, const quillory::Recipient& recipient) {
    // Rebuilds the snapshot and values on each call and assembles the letter for the pane reader
    // with this recipient's texts.
    return SnapshotOf(send.record).Assemble(ValuesOf(send), LetterReader::Pane, RecipientTextsOf(recipient));
}

ListToSend RecordedList(const quillory::mail::SendRecord& record) {
    // The list is read again from its recorded absolute path, not from wherever the caller now has
    // it open.
    const QString path = Text(record.listPath);
    auto bytes = quillory::ReadFileBytes(record.listPath);
    // An unreadable list throws FileReadError rather than returning an empty list.
    if (!bytes) throw quillory::FileReadError(record.listPath);
    quillory::CheckContactFileName(record.listPath, *bytes);
    std::vector<quillory::EntryCaption> captions;
    for (const auto& [tag, caption] : record.captions) captions.push_back({tag, caption});
    quillory::SubstitutionList substitutions;
    substitutions.LoadFromBytes(record.substitutions);
    return ListToSendFrom(quillory::ReadRecipientListContents(
                              *bytes, captions, substitutions, quillory::Charset(record.companionCharset),
                              record.fieldChoices ? &*record.fieldChoices : nullptr),
                          path);
}

quillory::mail::SmtpServer RecordedServer(const quillory::mail::SendRecord& record, const QString& password) {
    // The record never holds a password (RecordOfListSend clears it), so the caller must supply
    // one for each send.
    quillory::mail::SmtpServer server = record.server;
    server.password = Utf8(password);
    return server;
}

quillory::mail::ListSendSettings RecordedSettings(const quillory::mail::SendRecord& record) {
    quillory::mail::ListSendSettings settings;
    settings.keepConnection = record.keepConnection;
    settings.repeatsToo = record.repeatsToo;
    settings.messagesPerMinute = record.messagesPerMinute;
    // A stored pause below one second leaves the settings' default retry pause in place.
    if (record.retryPauseSeconds >= 1) settings.retry.pause = std::chrono::seconds(record.retryPauseSeconds);
    return settings;
}

void NoteListSend(const LetterSession& session, const QString& listFile) {
    // mkpath creates the index folder when it is missing. Writing again for the same list replaces
    // its index file with the same path.
    QDir().mkpath(IndexFolder(session));
    quillory::WriteFileAtomically(LocalPath(IndexFile(session, listFile)),
                                  LocalPath(QFileInfo(listFile).absoluteFilePath()));
}

void ForgetListSend(const LetterSession& session, const QString& listFile) {
    // A missing index file is not an error; the result of remove is ignored.
    QFile::remove(IndexFile(session, listFile));
}

QStringList NotedListSends(const LetterSession& session) {
    QStringList lists;
    const QDir folder(IndexFolder(session));
    // Files are read in name order, which is hash order rather than list order. An empty or
    // unreadable file is skipped, and the paths returned may name lists that no longer exist.
    for (const QString& name : folder.entryList(QDir::Files, QDir::Name)) {
        auto bytes = quillory::ReadFileBytes(LocalPath(folder.filePath(name)));
        if (bytes && !bytes->empty()) lists << FromLocalPath(*bytes);
    }
    return lists;
}
