/*
 * Saves and restores the window's state in the session's settings file. SaveWindowSettings, used
 * at close, writes every value, the password and a run count. KeepWindowSettings writes the same
 * values while the person works, without touching the stored password. Both also store the entry
 * texts in the template's companion file through WriteBoth, which tries both writes even when the
 * first fails. RestoreWindowSettings reads the values back and returns the five web site entries;
 * WatchWindowSettings connects each saved control to a callback so any change can be noticed.
 */
#include "app/window_settings.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>
#include <exception>
#include <optional>

#include "app/email_page.h"
#include "app/entry_page.h"
#include "app/letter_session.h"
#include "app/password_store.h"
#include "app/preferences_page.h"
#include "app/sent_copy_box.h"
#include "app/templates_page.h"
#include "engine/language_variant.h"
#include "engine/profile_file.h"
#include "ui/file_chooser.h"
#include "ui/text_codec.h"

namespace {

// Tag of the e-mail page's password box; entry boxes are stored under their tags as keys.
constexpr int kPasswordTag = 503;
// Used as a default read value, so a missing key can be told apart from one stored empty.
constexpr const char* kMissing = "\x01 missing";

// qlr.ini keeps the charset it was written in (UTF-8, or Windows-1252 from older
// versions); the document reads and writes every text value in it.
QString ReadText(const quillory::ProfileDocument& ini, std::string_view section, std::string_view key) {
    return QString::fromStdString(ini.ReadText(section, key, ""));
}

bool WriteText(quillory::ProfileDocument& ini, std::string_view section, std::string_view key, const QString& text) {
    return ini.WriteText(section, key, text.toStdString());
}

QString ResolveAgainst(const QString& folder, const QString& path) {
    // An empty or absolute path is returned as it is; a relative one is joined to the folder, so
    // "/opt/q" and "templates/a.htm" give "/opt/q/templates/a.htm".
    if (path.isEmpty() || path.startsWith('/')) return path;
    return folder + '/' + path;
}

// The page a start shows: the information page is never one.
int ActivePage(const QTabWidget& pages) {
    // With six tabs and the last one current, 0 is stored.
    return pages.currentIndex() == pages.count() - 1 ? 0 : pages.currentIndex();
}

// Everything both the close and the saves while working write; true when a value changed.
// Without a `password` the file's password stays as it is: a missing key is written empty,
// so the keys keep their order in a new file.
bool WriteValues(quillory::ProfileDocument& ini, const WindowSettingsParts& parts,
                 const std::optional<QString>& password) {
    // Each write's result is OR-ed in with |=, which does not short-circuit, so every value is
    // still written after the first change.
    bool changed = false;
    for (const EntryPage* page : parts.entryPages)
        for (const EntryBox& box : page->Boxes())
            changed |= WriteText(ini, "Fields", std::to_string(box.tag), box.edit->text());
    for (const EntryBox& box : parts.email.Boxes()) {
        const std::string key = std::to_string(box.tag);
        if (box.tag != kPasswordTag)
            changed |= WriteText(ini, "Email", key, box.edit->text());
        else if (password)
            changed |= WriteText(ini, "Email", key, *password);
        else if (ini.ReadString("Email", key, kMissing) == kMissing)
            changed |= ini.WriteString("Email", key, "");
    }
    changed |= WriteText(ini, "Email", "507", parts.email.RecipListEd->FileName());
    changed |= WriteText(ini, "Email", "511", parts.email.PdfMessageEd->FileName());
    // 1 is stored only when the button with id 1 is checked; any other choice, or none, stores 0.
    changed |= ini.WriteInteger("Email", "Action", parts.email.RadioGroup1->checkedId() == 1 ? 1 : 0);
    changed |= ini.WriteInteger("Panel", "Active", ActivePage(parts.pages));
    changed |= WriteText(ini, "Templates", "last", parts.session.CurrentTemplate());
    changed |= ini.WriteInteger("Templates", "Language", parts.session.LanguageIndex());
    changed |= ini.WriteBool("Preferences", "Diagnostics", parts.preferences.CBDiagnostic->isChecked());
    changed |= ini.WriteBool("Preferences", "Pips", parts.preferences.CBPips->isChecked());
    changed |= ini.WriteInteger("Preferences", "Refresh", parts.preferences.RefreshPolicyIndex());
    changed |= ini.WriteBool("Preferences", "KeepConnection", parts.preferences.CBKeepConnection->isChecked());
    changed |= WriteText(ini, "Preferences", "MessagesPerMinute", parts.preferences.PacingEd->text());
    const SentCopyChoice sentCopy = parts.preferences.SentCopy->Values();
    changed |= ini.WriteBool("Preferences", "KeepSentCopy", sentCopy.keep);
    changed |= WriteText(ini, "Preferences", "ImapServer", sentCopy.server);
    changed |= WriteText(ini, "Preferences", "ImapPort", sentCopy.port);
    changed |= WriteText(ini, "Preferences", "SentFolder", sentCopy.folder);
    changed |= ini.WriteInteger("Preferences", "AttachmentLimitMB", parts.preferences.AttachmentLimitEd->value());
    changed |= ini.WriteBool("Preferences", "LetterAsPdf", parts.preferences.SendAsPdf());
    changed |= WriteText(ini, "Letters", "last", parts.entryPages[2]->LetterOpenEd->FileName());
    changed |= ini.WriteString("Templates", "ListBoxData",
                               quillory::FormatColumnWidths(parts.templates.ColumnWidths()));
    // The geometry bytes are stored as Base64 text.
    changed |= ini.WriteString("Window", "Geometry", parts.window.saveGeometry().toBase64().toStdString());
    return changed;
}

// The texts of every entry box go to the loaded template's companion file.
void StoreEntryTexts(const WindowSettingsParts& parts) {
    EntryTexts texts;
    // Each entry page adds its own texts to the same collection before it is stored.
    for (const EntryPage* page : parts.entryPages) page->ReadTexts(texts);
    parts.session.StoreEntries(texts);
}

// Runs both writes; the first failure is thrown once both have been tried.
void WriteBoth(const std::function<void()>& settings, const WindowSettingsParts& parts) {
    // The settings are written first; a failure is held until the entry texts have also been
    // tried.
    std::exception_ptr failure;
    try {
        settings();
    } catch (const std::exception&) {
        failure = std::current_exception();
    }
    try {
        StoreEntryTexts(parts);
    } catch (const std::exception&) {
        // When both writes fail, the first failure is the one rethrown.
        if (!failure) failure = std::current_exception();
    }
    if (failure) std::rethrow_exception(failure);
}

// Calls back on the moves, resizes and state changes of a window.
class WindowChanges : public QObject {
public:
    // Parented to the given object, so it is deleted along with it.
    WindowChanges(QObject* parent, std::function<void()> changed) : QObject(parent), changed_(std::move(changed)) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        // A load shows its template in the title: the template and its language are kept.
        if (type == QEvent::Move || type == QEvent::Resize || type == QEvent::WindowStateChange ||
            type == QEvent::WindowTitleChange)
            changed_();
        // The event is passed on, never swallowed.
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> changed_;
};

}  // namespace

void SaveWindowSettings(const WindowSettingsParts& parts) {
    quillory::ProfileFile settings(LocalPath(parts.session.SettingsFile()));
    // The information page is never left showing; page 0 is selected before the values are
    // written.
    if (parts.pages.currentIndex() == parts.pages.count() - 1) parts.selectPage(0);
    // The store is asked first: its wait must not fall between reading and writing the file.
    const bool passwordInStore = parts.email.PasswordStore->Keep();
    WriteBoth(
        [&] {
            settings.Update([&parts, passwordInStore](quillory::ProfileDocument& ini) {
                // When the store keeps the password, an empty string is written so the file holds
                // none; otherwise the password box's text is written.
                WriteValues(ini, parts, passwordInStore ? QString() : parts.email.PassEd->text());
                // The run number grows by one only on this save, not on the saves made while
                // working.
                ini.WriteInteger("Run", "Number", ini.ReadInteger("Run", "Number", 0) + 1);
                return true;
            });
        },
        parts);
    // KeepSettingsFileToItsOwner runs only when a non-empty password was written into the file.
    if (!passwordInStore && !parts.email.PassEd->text().isEmpty())
        KeepSettingsFileToItsOwner(parts.session.SettingsFile());
}

void KeepWindowSettings(const WindowSettingsParts& parts) {
    WriteBoth(
        [&parts] {
            quillory::ProfileFile(LocalPath(parts.session.SettingsFile()))
                .Update([&parts](quillory::ProfileDocument& ini) { return WriteValues(ini, parts, std::nullopt); });
        },
        parts);
}

QStringList RestoreWindowSettings(const WindowSettingsParts& parts) {
    LetterSession& session = parts.session;
    quillory::ProfileDocument ini = quillory::ProfileFile(LocalPath(session.SettingsFile())).Read();
    // Only the first entry page's boxes are restored from the "Fields" section.
    for (const EntryBox& box : parts.entryPages[0]->Boxes())
        box.edit->setText(ReadText(ini, "Fields", std::to_string(box.tag)));
    for (const EntryBox& box : parts.email.Boxes())
        box.edit->setText(ReadText(ini, "Email", std::to_string(box.tag)));
    // An "Action" of 1 is passed as true.
    parts.email.ShowList(ReadText(ini, "Email", "507"), ini.ReadInteger("Email", "Action", 0) == 1);
    // Until the person names another, the delivered message goes with a letter sent as a PDF.
    parts.email.PdfMessageEd->ShowPath(ResolveAgainst(
        session.ProgramDir(), ini.ReadString("Email", "511", kMissing) == kMissing ? QString("letters/pdf-message.txt")
                                                                                  : ReadText(ini, "Email", "511")));
    parts.email.PasswordStore->Restore(session.SettingsFile());
    const QByteArray geometry = QByteArray::fromBase64(QByteArray::fromStdString(ini.ReadString("Window", "Geometry", "")));
    // A missing or undecodable geometry leaves the window where it is.
    if (!geometry.isEmpty()) parts.window.restoreGeometry(geometry);
    int active = ini.ReadInteger("Panel", "Active", 4);
    // A stored page outside 0 to count()-1 falls back to page 4, which is also the default.
    parts.selectPage(active >= 0 && active < parts.pages.count() ? active : 4);
    session.SetCurrentTemplate(ResolveAgainst(session.ProgramDir(), ReadText(ini, "Templates", "last")));
    const int language = ini.ReadInteger("Templates", "Language", quillory::kEnglish);
    // A language outside kEnglish to kFrench falls back to kEnglish.
    session.SetLanguageIndex(language >= quillory::kEnglish && language <= quillory::kFrench ? language
                                                                                          : quillory::kEnglish);
    parts.templates.ShowTemplatePath(session.CurrentTemplate());
    parts.preferences.CBDiagnostic->setChecked(ini.ReadBool("Preferences", "Diagnostics", false));
    parts.preferences.CBPips->setChecked(ini.ReadBool("Preferences", "Pips", true));
    parts.preferences.SetRefreshPolicyIndex(ini.ReadInteger("Preferences", "Refresh", 0));
    parts.preferences.CBKeepConnection->setChecked(ini.ReadBool("Preferences", "KeepConnection", false));
    parts.preferences.PacingEd->setText(ReadText(ini, "Preferences", "MessagesPerMinute"));
    parts.preferences.SentCopy->Show({ini.ReadBool("Preferences", "KeepSentCopy", false),
                                      ReadText(ini, "Preferences", "ImapServer"),
                                      ReadText(ini, "Preferences", "ImapPort"),
                                      ReadText(ini, "Preferences", "SentFolder")});
    const int attachmentLimit = ini.ReadInteger("Preferences", "AttachmentLimitMB", 10);
    // A negative limit becomes 10 MB, which is also the default.
    parts.preferences.AttachmentLimitEd->setValue(attachmentLimit >= 0 ? attachmentLimit : 10);
    parts.preferences.SetSendAsPdf(ini.ReadBool("Preferences", "LetterAsPdf", false));
    parts.entryPages[2]->LetterOpenEd->ShowPath(
        ResolveAgainst(session.ProgramDir(), ReadText(ini, "Letters", "last")));
    QStringList sites;
    // Keys "XL0" to "XL4" give five entries; a missing key gives an empty string.
    for (int n = 0; n < 5; ++n) sites << ReadText(ini, "WEB", "XL" + std::to_string(n));
    return sites;
}

void WatchWindowSettings(const WindowSettingsParts& parts, QObject* context, const std::function<void()>& changed) {
    // These helpers are used only during this call; each connect keeps its own copy of `changed`,
    // and all of them end when `context` is destroyed.
    auto text = [&](QLineEdit* edit) { QObject::connect(edit, &QLineEdit::textChanged, context, changed); };
    auto box = [&](QAbstractButton* button) { QObject::connect(button, &QAbstractButton::toggled, context, changed); };
    // Typed, or chosen in a file dialog (which the box does not announce as typing).
    auto chooser = [&](FileChooser* files) {
        text(files->Edit());
        QObject::connect(files, &FileChooser::changed, context, changed);
    };
    auto group = [&](QButtonGroup* buttons) {
        QObject::connect(buttons, &QButtonGroup::idToggled, context, changed);
    };
    for (const EntryPage* page : parts.entryPages)
        for (const EntryBox& entry : page->Boxes()) text(entry.edit);
    for (const EntryBox& entry : parts.email.Boxes())
        if (entry.tag != kPasswordTag) text(entry.edit);
    chooser(parts.email.RecipListEd);
    chooser(parts.email.PdfMessageEd);
    group(parts.preferences.SendAsGroup);
    QObject::connect(&parts.email, &EmailPage::listChosen, context, changed);
    group(parts.email.RadioGroup1);
    box(parts.preferences.CBDiagnostic);
    box(parts.preferences.CBPips);
    box(parts.preferences.CBKeepConnection);
    group(parts.preferences.RefreshGroup);
    text(parts.preferences.PacingEd);
    box(parts.preferences.SentCopy->KeepCopy);
    for (QLineEdit* edit : {parts.preferences.SentCopy->ServerEd, parts.preferences.SentCopy->PortEd,
                            parts.preferences.SentCopy->FolderEd})
        text(edit);
    // A change to the attachment limit is reported as well.
    QObject::connect(parts.preferences.AttachmentLimitEd, &QSpinBox::valueChanged, context, changed);
    chooser(parts.entryPages[2]->LetterOpenEd);
    chooser(parts.templates.LMDFileOpenEdit1);
    // Resizing a catalogue column reports a change, because the column widths are saved too.
    QObject::connect(parts.templates.LMDListBox1->header(), &QHeaderView::sectionResized, context, changed);
    QObject::connect(&parts.pages, &QTabWidget::currentChanged, context, changed);
    // The window's event filter is parented to `context`, so it is deleted along with it.
    parts.window.installEventFilter(new WindowChanges(context, changed));
}
