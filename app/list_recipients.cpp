/*
 * Links the entry pages and the session to the recipient-list reader. It gathers each box's tag
 * and visible caption, reads and parses a list file against those captions, the session's
 * substitution list and any stored field choices, and then turns one parsed recipient into the
 * RecipientTexts that letter assembly takes.
 */
#include "app/list_recipients.h"

#include <QLabel>

#include "app/entry_page.h"
#include "app/field_choices_store.h"
#include "engine/errors.h"
#include "engine/file_io.h"
#include "engine/recipient_table.h"
#include "engine/vcard_reader.h"
#include "ui/text_codec.h"

std::vector<quillory::EntryCaption> EntryCaptionsOf(const std::vector<EntryPage*>& pages) {
    std::vector<quillory::EntryCaption> captions;
    // Captions come page by page and, within each page, in box order.
    for (const EntryPage* page : pages)
        for (const EntryBox& box : page->Boxes()) captions.push_back({box.tag, box.label->text().toStdString()});
    return captions;
}

quillory::RecipientListContents ReadListRecipients(const QString& path, const LetterSession& session,
                                                   const std::vector<quillory::EntryCaption>& captions) {
    auto bytes = quillory::ReadFileBytes(LocalPath(path));
    if (!bytes) throw quillory::FileReadError(path.toStdString());
    quillory::CheckContactFileName(path.toStdString(), *bytes);
    const SubstitutionModel& substitutions = session.Substitutions();
    // Field choices are stored per list path; when none are stored a null pointer is passed
    // instead of an empty choice set.
    const std::optional<quillory::BoxChoices> chosen = StoredFieldChoices(session, path);
    return quillory::ReadRecipientListContents(*bytes, captions, substitutions.List(), substitutions.FileCharset(),
                                               chosen ? &*chosen : nullptr);
}

RecipientTexts RecipientTextsOf(const quillory::Recipient& recipient) {
    RecipientTexts texts;
    // Each value becomes the replacement text for its box tag, decoded from UTF-8.
    for (const auto& [tag, value] : recipient.values) texts.entries[tag] = QString::fromStdString(value);
    texts.columns = recipient.columns;
    return texts;
}
