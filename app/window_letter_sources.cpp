/*
 * Gives letter assembly what it needs from TForm1: entry box texts and picture paths are encoded
 * into TemplateCharset, the letter body chooser's path becomes a file-system path, and a body file
 * is read and converted into the template's charset.
 */
#include "app/window_letter_sources.h"

#include <QLineEdit>

#include "ui/file_chooser.h"
#include "app/main_window.h"
#include "app/picture_slot.h"
#include "app/templates_page.h"
#include "ui/text_codec.h"
#include "engine/file_io.h"

std::optional<std::string> WindowLetterSources::EntryText(int page, int entryTag) const {
    EntryBox* box = window_.FindEntryBox(page, entryTag);
    // When no box has this page and tag, the result is nullopt.
    if (!box) return std::nullopt;
    return EncodeText(box->edit->text(), window_.TemplateCharset, true);
}

std::string WindowLetterSources::LetterBodyPath() const {
    QString path = window_.EntryPages[2]->LetterOpenEd->FileName();
    // An empty chooser gives an empty string, not a converted path.
    return path.isEmpty() ? std::string() : LocalPath(path);
}

quillory::PictureSlotInfo WindowLetterSources::PictureSlot(int slot) const {
    // Slots are numbered from 1, so slot 1 reads Images[0].
    const ::PictureSlot* picture = window_.TemplatesTab->Images[static_cast<size_t>(slot - 1)];
    return {EncodeText(picture->Path(), window_.TemplateCharset, true), picture->Picture().width(),
            picture->Picture().height()};
}

std::optional<std::string> WindowLetterSources::ReadLetterBody(const std::string& path) const {
    auto bytes = quillory::ReadFileBytes(path);
    if (!bytes) return bytes;
    quillory::Charset body = quillory::DetectTextCharset(*bytes);
    // A body already in the template's charset is returned unchanged; otherwise it is converted
    // through UTF-8, for example Windows-1252 to UTF-8 and then to the template's charset.
    if (body == window_.TemplateCharset) return bytes;
    return quillory::FromUtf8(quillory::ToUtf8(*bytes, body), window_.TemplateCharset, true);
}
