// One letter in the making, without any window: the program's folders, the template and
// its language variant, the companion file whose lines are the SubstitutionList, the
// working template and its charset. It loads a template step by step, keeps each
// template's entry texts in its companion file, and assembles the letter from plain
// values, so a letter can be made for any recipient without a window in the way.
#pragma once

#include <QSize>
#include <QString>
#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/program_folders.h"
#include "app/substitution_model.h"
#include "engine/assemble.h"
#include "engine/charset.h"
#include "engine/recipient_fields.h"

// The texts of the entry boxes by tag (1101..1303).
using EntryTexts = std::map<int, QString>;

// What one recipient of a list puts into their letter: the entry texts their values
// replace, and their cells by column title, for the titles written as fields in the other
// boxes' texts and the subject ("Dear <!-- First Name -->,").
struct RecipientTexts {
    EntryTexts entries;
    quillory::ColumnValues columns;
};

struct LetterPicture {
    QString path;
    QSize size;                   // of the picture the slot holds; empty when it never held one
    bool chosenByPerson = false;  // rather than named by the template
};

// Everything a letter is assembled from besides the template: the person's values.
struct LetterValues {
    EntryTexts entries;
    QString letterBodyPath;
    std::array<LetterPicture, 4> pictures;
    std::optional<std::string> fixedDateText;  // for reproducible letters
};

// Who reads the letter: the pane reads picture paths as URL paths, a mail as file paths.
enum class LetterReader { Pane, Mail };

// A copy of what assembly reads, so that letters can be made on another thread (a list
// send) while the session and its windows go on.
struct LetterSnapshot {
    std::string workingTemplate;
    quillory::SubstitutionList substitutions;
    quillory::Charset charset = quillory::Charset::Utf8;

    // As LetterSession::Assemble, without insertion marks.
    std::string Assemble(const LetterValues& values, LetterReader reader,
                         const RecipientTexts& perRecipient = {}) const;
    // The subject (UTF-8) with its field directives, and the recipient's column titles
    // written as fields, filled in as the letter's are.
    std::string FillSubject(const std::string& subject, const LetterValues& values,
                            const RecipientTexts& perRecipient) const;
};

class LetterSession {
public:
    explicit LetterSession(const ProgramFolders& folders);

    const ProgramFolders& Folders() const { return folders_; }
    QString ProgramDir() const { return folders_.data; }
    QString DeliveredDir() const { return folders_.delivered; }
    QString TemplatesFolder() const { return folders_.data + "/templates/"; }
    QString SettingsFile() const { return folders_.settingsFile; }
    QString MailLetterFile() const { return folders_.mailLetterFile; }

    const QString& CurrentTemplate() const { return currentTemplate_; }
    void SetCurrentTemplate(const QString& path) { currentTemplate_ = path; }
    const QString& CompanionFile() const { return companionFile_; }
    int LanguageIndex() const { return languageIndex_; }
    void SetLanguageIndex(int index) { languageIndex_ = index; }
    bool HasTemplate() const { return workingTemplate_.has_value(); }
    const std::optional<std::string>& WorkingTemplate() const { return workingTemplate_; }
    quillory::Charset TemplateCharset() const { return templateCharset_; }
    SubstitutionModel& Substitutions() { return substitutions_; }
    const SubstitutionModel& Substitutions() const { return substitutions_; }

    // Loading a template, in the order the window takes the steps:
    // 1. `path` becomes the current template; returns the path of its language variant and
    //    takes that variant's companion file (LanguageVariantError for a name too short).
    QString SelectTemplate(const QString& path);
    // 2. The companion file becomes the SubstitutionList (FileReadError keeps the old one).
    void LoadCompanion();
    // Writes the SubstitutionList to the companion file (FileCreateError when it cannot).
    void SaveSubstitutions() const;
    // 3. The entry texts the companion file keeps for pages 2 and 3; none without the file.
    EntryTexts StoredEntries() const;
    // 4. The template through the pre-processing pass; false, and an empty working
    //    template, when its file cannot be read.
    bool ReadTemplate(const QString& variantPath);

    // Keeps the entry texts in the current companion file (FileError when it cannot).
    void StoreEntries(const EntryTexts& entries) const;
    // The file the template names for picture slot 1..4, in the templates folder.
    QString TemplatePicture(int slot) const;
    // Names the pictures of the four slots in the companion file and writes it.
    void StorePictureNames(const std::array<QString, 4>& paths);

    // The letter as bytes in the template's charset; empty before a template is loaded.
    // `perRecipient` replaces entry texts for one recipient of a list, and fills the column
    // titles written as fields in the other boxes.
    std::string Assemble(const LetterValues& values, bool insertionMarks, LetterReader reader,
                         const RecipientTexts& perRecipient = {});
    // What Assemble reads, copied; empty before a template is loaded.
    LetterSnapshot Snapshot() const;
    // Letter assembly's view of `values`, the way Assemble reads them; it refers to `values`,
    // which must outlive it.
    std::unique_ptr<quillory::LetterSources> Sources(const LetterValues& values, LetterReader reader) const;

private:
    ProgramFolders folders_;
    QString currentTemplate_;
    QString companionFile_;
    int languageIndex_ = 0;
    std::optional<std::string> workingTemplate_;
    quillory::Charset templateCharset_ = quillory::Charset::Utf8;
    quillory::PictureMaxima maxima_;
    SubstitutionModel substitutions_;
};
