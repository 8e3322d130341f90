// The record of a list send as the program makes and uses it: made from the letter
// session, the boxes and the Email page's settings when a send starts from the top, and
// turned back into the messages, the list, the server and the pacing of that send when it
// is resumed, so that those still to go get the letter as it was when the send began.
// A small index beside the settings file names the lists whose send may be unfinished,
// for the offer at start.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/letter_session.h"
#include "app/list_send_start.h"
#include "mail/list_sender.h"
#include "mail/send_record.h"

class RecipientMessages;

// The record of a send of `listFile` that starts now.
quillory::mail::SendRecord RecordOfListSend(const LetterSession& session, const LetterValues& values,
                                            const std::vector<quillory::EntryCaption>& captions,
                                            const QString& from, const QString& subject, bool fillSubject,
                                            const QString& listFile, const quillory::mail::SmtpServer& server,
                                            const quillory::mail::ListSendSettings& settings);

// A record found with the folder it lies in.
struct RecordedSend {
    quillory::mail::SendRecord record;
    std::string folder;
};

// The record of the latest send of `listFile`; nothing when there is none. Throws
// SendRecordError for one that cannot be used.
std::optional<RecordedSend> ListSendRecordOf(const QString& listFile);

// The messages of the recorded letter, its copies of the body and pictures in place of
// the files.
std::unique_ptr<RecipientMessages> RecordedMessages(const RecordedSend& send);
// The recorded letter for one recipient as the preview pane shows it (template's charset).
std::string RecordedLetterForPane(const RecordedSend& send, const quillory::Recipient& recipient);
// The list as the recorded send read it: the boxes' captions and field matching then.
// Throws as ReadListRecipients does.
ListToSend RecordedList(const quillory::mail::SendRecord& record);
quillory::mail::SmtpServer RecordedServer(const quillory::mail::SendRecord& record, const QString& password);
quillory::mail::ListSendSettings RecordedSettings(const quillory::mail::SendRecord& record);

// The index of sends that may be unfinished, beside the settings file.
void NoteListSend(const LetterSession& session, const QString& listFile);
void ForgetListSend(const LetterSession& session, const QString& listFile);
QStringList NotedListSends(const LetterSession& session);
