/*
 * Turns one chosen template into assembled letters without a window. SelectTemplate,
 * LoadCompanion, StoredEntries and ReadTemplate must be called in that order: they pick the
 * language variant and its companion file, load that file as the substitution list and its stored
 * entry texts, then preprocess the template and detect its charset. ValueSources adapts the
 * person's LetterValues, and any per-recipient texts, into the LetterSources interface that
 * AssembleLetter reads. It holds only references. Snapshot copies the template, the list and the
 * charset so LetterSnapshot can assemble on another thread with no link back to the session.
 */
#include "app/letter_session.h"

#include <QFileInfo>
#include <algorithm>

#include "engine/errors.h"
#include "engine/file_io.h"
#include "engine/language_variant.h"
#include "engine/preprocess.h"
#include "engine/recipient_fields.h"
#include "engine/template_fields.h"
#include "ui/text_codec.h"

namespace {

// Letter assembly's view of the values: texts and picture paths in the template's charset.
class ValueSources : public quillory::LetterSources {
public:
    ValueSources(const LetterValues& values, const RecipientTexts& perRecipient, quillory::Charset charset,
                 LetterReader reader)
        : values_(values), perRecipient_(perRecipient), charset_(charset), reader_(reader) {}

    std::optional<std::string> EntryText(int page, int entryTag) const override {
        // A tag from another page gives nullopt, which differs from the empty string given for a
        // tag on this page with no text.
        if (quillory::PageOfEntryTag(entryTag) != page) return std::nullopt;
        auto own = perRecipient_.entries.find(entryTag);
        // A recipient's own value replaces the box text whole and is not searched for column
        // fields.
        if (own != perRecipient_.entries.end()) return EncodeText(own->second, charset_, true);
        auto entry = values_.entries.find(entryTag);
        // A box with no value yields empty text rather than nullopt.
        if (entry == values_.entries.end()) return std::string();
        // Texts without a "<!--" cannot name a column, so the fill pass is skipped for them, as it
        // is when the recipient has no columns.
        if (perRecipient_.columns.empty() || !entry->second.contains(QLatin1String("<!--")))
            return EncodeText(entry->second, charset_, true);
        // The recipient's cells for the column titles the box names as fields.
        const std::string filled = quillory::FillColumnFields(Utf8(entry->second), perRecipient_.columns);
        return EncodeText(QString::fromUtf8(filled.data(), static_cast<qsizetype>(filled.size())), charset_, true);
    }

    std::string LetterBodyPath() const override {
        return values_.letterBodyPath.isEmpty() ? std::string() : LocalPath(values_.letterBodyPath);
    }

    // The pane reads a picture's path as a URL path: "%", "#" and "?" in a file name would
    // start an escape, a fragment or a query there, so they are written escaped.
    quillory::PictureSlotInfo PictureSlot(int slot) const override {
        // Slots are numbered 1 to 4 and index pictures 0 to 3; any other slot gives an empty slot
        // info.
        if (slot < 1 || slot > 4) return {};
        const LetterPicture& picture = values_.pictures[static_cast<size_t>(slot - 1)];
        std::string path = EncodeText(picture.path, charset_, true);
        // The escaping is a single pass, so a "%" it produces is never escaped again: "50%#1.png"
        // becomes "50%25%231.png".
        if (reader_ == LetterReader::Pane) {
            std::string escaped;
            for (char c : path)
                escaped += c == '%' ? "%25" : c == '#' ? "%23" : c == '?' ? "%3F" : std::string(1, c);
            path = std::move(escaped);
        }
        return {path, picture.size.width(), picture.size.height()};
    }

    // A letter body written in another charset than the template's is converted to it.
    std::optional<std::string> ReadLetterBody(const std::string& path) const override {
        auto bytes = quillory::ReadFileBytes(path);
        // An unreadable body passes its nullopt straight through.
        if (!bytes) return bytes;
        quillory::Charset body = quillory::DetectTextCharset(*bytes);
        // When the charsets differ, the body is converted through UTF-8: first decoded from its
        // detected charset, then encoded into the template's.
        if (body == charset_) return bytes;
        return quillory::FromUtf8(quillory::ToUtf8(*bytes, body), charset_, true);
    }

    std::string CurrentDateText() const override {
        // A fixed date text replaces the base class's current date.
        return values_.fixedDateText ? *values_.fixedDateText : LetterSources::CurrentDateText();
    }

private:
    const LetterValues& values_;
    const RecipientTexts& perRecipient_;
    quillory::Charset charset_;
    LetterReader reader_;
};

}  // namespace

LetterSession::LetterSession(const ProgramFolders& folders) : folders_(folders) {}

QString LetterSession::SelectTemplate(const QString& path) {
    // The current template changes even when no variant can be made for it.
    currentTemplate_ = path;
    quillory::LanguageVariant variant;
    try {
        variant = quillory::MakeLanguageVariant(LocalPath(path), languageIndex_);
    } catch (const quillory::LanguageVariantError&) {
        // On failure the companion becomes the template's bare file name before the error is
        // rethrown, so it never keeps the previous template's companion.
        companionFile_ = QFileInfo(path).fileName();
        throw;
    }
    companionFile_ = FromLocalPath(variant.companionPath);
    return FromLocalPath(variant.templatePath);
}

void LetterSession::LoadCompanion() {
    auto bytes = quillory::ReadFileBytes(LocalPath(companionFile_));
    // The throw comes before Reset, so a failed read leaves the previous substitution list in
    // place.
    if (!bytes) throw quillory::FileReadError(companionFile_.toStdString());
    substitutions_.Reset(*bytes);
}

void LetterSession::SaveSubstitutions() const {
    const std::string bytes = substitutions_.List().ToBytes();
    // An empty companion name is reported with the same error as a failed write.
    if (companionFile_.isEmpty() || !quillory::WriteFileAtomically(LocalPath(companionFile_), bytes))
        throw quillory::FileCreateError(companionFile_.toStdString());
}

EntryTexts LetterSession::StoredEntries() const {
    EntryTexts texts;
    if (!quillory::FileExists(LocalPath(companionFile_))) return texts;
    quillory::EntryTable entries;
    // The texts are read from the companion file in its own charset and decoded with the charset
    // the substitution list gives for that file.
    quillory::RestoreTemplateFields(LocalPath(companionFile_), entries);
    for (int page = 1; page < quillory::kEntryPageCount; ++page)
        for (int tag : quillory::EntryTagsOfPage(page))
            texts[tag] = DecodeText(entries.Text(tag), substitutions_.FileCharset());
    return texts;
}

bool LetterSession::ReadTemplate(const QString& variantPath) {
    // The reset comes first so that, if preprocessing throws, no template from an earlier call is
    // left behind.
    workingTemplate_.reset();
    auto bytes = quillory::ReadFileBytes(LocalPath(variantPath));
    // An unreadable file is preprocessed as empty text, so a working template is still set and its
    // charset detected; only the return value reports the failure.
    std::string preprocessed = quillory::PreprocessTemplate(bytes ? *bytes : std::string());
    templateCharset_ = quillory::DetectHtmlCharset(preprocessed);
    workingTemplate_ = std::move(preprocessed);
    return bytes.has_value();
}

void LetterSession::StoreEntries(const EntryTexts& entries) const {
    // With no companion file the texts are dropped without an error.
    if (companionFile_.isEmpty()) return;
    quillory::EntryTable table;
    for (const auto& [tag, text] : entries)
        table.SetText(tag, EncodeText(text, substitutions_.FileCharset(), false));
    quillory::SaveTemplateFields(LocalPath(companionFile_), table);
}

QString LetterSession::TemplatePicture(int slot) const {
    // The template names slot pictures by keys "L1" to "L4": slot 2 looks up "L2" and appends the
    // result to the templates folder path.
    return TemplatesFolder() + substitutions_.Lookup(QString("L%1").arg(slot));
}

void LetterSession::StorePictureNames(const std::array<QString, 4>& paths) {
    for (int slot = 1; slot <= 4; ++slot)
        substitutions_.SetValue(QString("L%1").arg(slot),
                                QFileInfo(paths[static_cast<size_t>(slot - 1)]).fileName());
    SaveSubstitutions();
}

std::string LetterSession::Assemble(const LetterValues& values, bool insertionMarks, LetterReader reader,
                                    const RecipientTexts& perRecipient) {
    if (!workingTemplate_) return {};
    ValueSources sources(values, perRecipient, templateCharset_, reader);
    std::string letter;
    // The session's maxima_ carries over from one call to the next, while a snapshot starts each
    // letter with fresh maxima.
    quillory::AssembleLetter(*workingTemplate_, letter,
                             {substitutions_.List(), sources, insertionMarks, maxima_});
    return letter;
}

LetterSnapshot LetterSession::Snapshot() const {
    // With no template the snapshot holds an empty string, and LetterSnapshot::Assemble then
    // returns nothing.
    return {workingTemplate_.value_or(std::string()), substitutions_.List(), templateCharset_};
}

std::string LetterSnapshot::Assemble(const LetterValues& values, LetterReader reader,
                                     const RecipientTexts& perRecipient) const {
    if (workingTemplate.empty()) return {};
    ValueSources sources(values, perRecipient, charset, reader);
    quillory::PictureMaxima maxima;
    return quillory::AssembleLetter(workingTemplate, {substitutions, sources, false, maxima});
}

std::string LetterSnapshot::FillSubject(const std::string& subject, const LetterValues& values,
                                        const RecipientTexts& perRecipient) const {
    // A subject is always filled as a mail reads it.
    ValueSources sources(values, perRecipient, charset, LetterReader::Mail);
    return quillory::FillSubject(subject, substitutions, sources, charset, &perRecipient.columns);
}

std::unique_ptr<quillory::LetterSources> LetterSession::Sources(const LetterValues& values,
                                                                LetterReader reader) const {
    // ValueSources keeps a reference to its recipient texts, so a static empty set is used because
    // it stays valid after this returns.
    static const RecipientTexts kNoRecipientTexts;
    return std::make_unique<ValueSources>(values, kNoRecipientTexts, templateCharset_, reader);
}
