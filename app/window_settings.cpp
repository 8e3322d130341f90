#include "app/window_settings.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QTabWidget>

#include "app/email_page.h"
#include "app/entry_page.h"
#include "app/letter_session.h"
#include "app/password_store.h"
#include "app/preferences_page.h"
#include "app/templates_page.h"
#include "engine/profile_file.h"
#include "ui/file_chooser.h"
#include "ui/text_codec.h"

namespace {

// qlr.ini keeps the charset it was written in (UTF-8, or Windows-1252 from older
// versions); the document reads and writes every text value in it.
QString ReadText(const quillory::ProfileDocument& ini, std::string_view section, std::string_view key) {
    return QString::fromStdString(ini.ReadText(section, key, ""));
}

void WriteText(quillory::ProfileDocument& ini, std::string_view section, std::string_view key,
               const QString& text) {
    ini.WriteText(section, key, text.toStdString());
}

QString ResolveAgainst(const QString& folder, const QString& path) {
    if (path.isEmpty() || path.startsWith('/')) return path;
    return folder + '/' + path;
}

}  // namespace

void SaveWindowSettings(const WindowSettingsParts& parts) {
    quillory::ProfileFile settings(LocalPath(parts.session.SettingsFile()));
    if (parts.pages.currentIndex() == parts.pages.count() - 1) parts.selectPage(0);
    // The store is asked first: its wait must not fall between reading and writing the file.
    const bool passwordInStore = parts.email.PasswordStore->Keep();
    settings.Update([&parts, passwordInStore](quillory::ProfileDocument& ini) {
        for (const EntryPage* page : parts.entryPages)
            for (const EntryBox& box : page->Boxes())
                WriteText(ini, "Fields", std::to_string(box.tag), box.edit->text());
        for (const EntryBox& box : parts.email.Boxes())
            WriteText(ini, "Email", std::to_string(box.tag), box.edit->text());
        if (passwordInStore) WriteText(ini, "Email", "503", QString());
        ini.WriteInteger("Panel", "Active", parts.pages.currentIndex());
        WriteText(ini, "Templates", "last", parts.session.CurrentTemplate());
        ini.WriteBool("Preferences", "Diagnostics", parts.preferences.CBDiagnostic->isChecked());
        ini.WriteBool("Preferences", "Pips", parts.preferences.CBPips->isChecked());
        ini.WriteInteger("Preferences", "Refresh", parts.preferences.RefreshPolicyIndex());
        ini.WriteBool("Preferences", "KeepConnection", parts.preferences.CBKeepConnection->isChecked());
        WriteText(ini, "Preferences", "MessagesPerMinute", parts.preferences.PacingEd->text());
        WriteText(ini, "Letters", "last", parts.entryPages[2]->LetterOpenEd->FileName());
        ini.WriteInteger("Run", "Number", ini.ReadInteger("Run", "Number", 0) + 1);
        ini.WriteString("Templates", "ListBoxData",
                        quillory::FormatColumnWidths(parts.templates.ColumnWidths()));
        return true;
    });
    if (!passwordInStore && !parts.email.PassEd->text().isEmpty())
        KeepSettingsFileToItsOwner(parts.session.SettingsFile());
}

QStringList RestoreWindowSettings(const WindowSettingsParts& parts) {
    LetterSession& session = parts.session;
    quillory::ProfileDocument ini = quillory::ProfileFile(LocalPath(session.SettingsFile())).Read();
    for (const EntryBox& box : parts.entryPages[0]->Boxes())
        box.edit->setText(ReadText(ini, "Fields", std::to_string(box.tag)));
    for (const EntryBox& box : parts.email.Boxes())
        box.edit->setText(ReadText(ini, "Email", std::to_string(box.tag)));
    parts.email.PasswordStore->Restore(session.SettingsFile());
    int active = ini.ReadInteger("Panel", "Active", 4);
    parts.selectPage(active >= 0 && active < parts.pages.count() ? active : 4);
    session.SetCurrentTemplate(ResolveAgainst(session.ProgramDir(), ReadText(ini, "Templates", "last")));
    parts.templates.ShowTemplatePath(session.CurrentTemplate());
    parts.preferences.CBDiagnostic->setChecked(ini.ReadBool("Preferences", "Diagnostics", false));
    parts.preferences.CBPips->setChecked(ini.ReadBool("Preferences", "Pips", true));
    parts.preferences.SetRefreshPolicyIndex(ini.ReadInteger("Preferences", "Refresh", 0));
    parts.preferences.CBKeepConnection->setChecked(ini.ReadBool("Preferences", "KeepConnection", false));
    parts.preferences.PacingEd->setText(ReadText(ini, "Preferences", "MessagesPerMinute"));
    parts.entryPages[2]->LetterOpenEd->ShowPath(
        ResolveAgainst(session.ProgramDir(), ReadText(ini, "Letters", "last")));
    QStringList sites;
    for (int n = 0; n < 5; ++n) sites << ReadText(ini, "WEB", "XL" + std::to_string(n));
    return sites;
}
