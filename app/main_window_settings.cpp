// qlr.ini: what the main window keeps from one run to the next.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>

#include "app/email_page.h"
#include "ui/file_chooser.h"
#include "app/main_window.h"
#include "app/password_store.h"
#include "app/preferences_page.h"
#include "app/templates_page.h"
#include "ui/text_codec.h"
#include "engine/profile_file.h"

namespace {

// qlr.ini keeps the charset it was written in (UTF-8, or Windows-1252 from older
// versions); the document reads and writes every text value in it.
QString ReadText(const quillory::ProfileDocument& ini, std::string_view section, std::string_view key) {
    // A missing key reads as "", so its box comes back empty; the text is decoded as UTF-8.
    return QString::fromStdString(ini.ReadText(section, key, ""));
}

void WriteText(quillory::ProfileDocument& ini, std::string_view section, std::string_view key,
               const QString& text) {
    // The text is encoded as UTF-8.
    ini.WriteText(section, key, text.toStdString());
}

// Empty and absolute paths are kept as they stand; anything else is taken relative to `folder`,
// e.g. "/opt/q" with "t/a.tpl" gives "/opt/q/t/a.tpl".
QString ResolveAgainst(const QString& folder, const QString& path) {
    if (path.isEmpty() || path.startsWith('/')) return path;
    return folder + '/' + path;
}

} // namespace

// The settings file is opened here and written only inside Update, after the password store has
// answered through Keep().
void TForm1::SaveSettings() {
    quillory::ProfileFile settings(LocalPath(SettingsFile()));
    // Everything goes to the file in one replacement, so a failure leaves it whole.
    if (Pc->currentIndex() == Pc->count() - 1) SelectPageByProgram(0);
    // The store is asked first: its wait must not fall between reading and writing the file.
    const bool passwordInStore = EmailTab->PasswordStore->Keep();
    // The lambda fills the document; writes later in its body replace earlier ones for the same
    // section and key.
    settings.Update([this, passwordInStore](quillory::ProfileDocument& ini) {
        for (const EntryBox& box : AllEntryBoxes())
            WriteText(ini, "Fields", std::to_string(box.tag), box.edit->text());
        for (const EntryBox& box : EmailTab->Boxes())
            WriteText(ini, "Email", std::to_string(box.tag), box.edit->text());
        // The loop above has just written the Email key "503" from its box; when the store holds
        // the password, that entry is overwritten with an empty text. MoveIntoTheStore clears the
        // same key once the store takes a password.
        if (passwordInStore) WriteText(ini, "Email", "503", QString());
        ini.WriteInteger("Panel", "Active", Pc->currentIndex());
        WriteText(ini, "Templates", "last", CurrentTemplate);
        ini.WriteBool("Preferences", "Diagnostics", PreferencesTab->CBDiagnostic->isChecked());
        ini.WriteBool("Preferences", "Pips", PreferencesTab->CBPips->isChecked());
        ini.WriteInteger("Preferences", "Refresh", PreferencesTab->RefreshPolicy());
        WriteText(ini, "Letters", "last", EntryPages[2]->LetterOpenEd->FileName());
        // The counter is read from the same document before it is written, so a file without it
        // gets 0 + 1 = 1 on the first save.
        ini.WriteInteger("Run", "Number", ini.ReadInteger("Run", "Number", 0) + 1);
        ini.WriteString("Templates", "ListBoxData", quillory::FormatColumnWidths(CurrentColumnWidths()));
        return true;
    });
}

// Restores the boxes and choices that SaveSettings wrote, reading the whole file once into a
// document.
void TForm1::RestoreSettings() {
    quillory::ProfileDocument ini = quillory::ProfileFile(LocalPath(SettingsFile())).Read();
    for (const EntryBox& box : EntryPages[0]->Boxes())
        box.edit->setText(ReadText(ini, "Fields", std::to_string(box.tag)));
    for (const EntryBox& box : EmailTab->Boxes())
        box.edit->setText(ReadText(ini, "Email", std::to_string(box.tag)));
    // Restore needs the Email boxes already filled from the file, since it reads the server, user
    // name and any stored password from them.
    EmailTab->PasswordStore->Restore(SettingsFile());
    // A missing key, or an index outside the tab widget's range, falls back to page 4; a stored 9
    // with six pages selects page 4.
    int active = ini.ReadInteger("Panel", "Active", 4);
    SelectPageByProgram(active >= 0 && active < Pc->count() ? active : 4);
    CurrentTemplate = ResolveAgainst(ProgramDir, ReadText(ini, "Templates", "last"));
    TemplatesTab->LMDFileOpenEdit1->ShowPath(CurrentTemplate);
    PreferencesTab->CBDiagnostic->setChecked(ini.ReadBool("Preferences", "Diagnostics", false));
    // Pips is on when the file does not say otherwise; Diagnostics is off.
    PreferencesTab->CBPips->setChecked(ini.ReadBool("Preferences", "Pips", true));
    PreferencesTab->SetRefreshPolicy(ini.ReadInteger("Preferences", "Refresh", 0));
    EntryPages[2]->LetterOpenEd->ShowPath(ResolveAgainst(ProgramDir, ReadText(ini, "Letters", "last")));
    // Exactly five entries, XL0 to XL4, are added, empty ones included, each with its address as
    // both text and item data.
    for (int n = 0; n < 5; ++n) {
        QString address = ReadText(ini, "WEB", "XL" + std::to_string(n));
        XLCBox->addItem(address, address);
    }
    XLCBox->setPlaceholderText("<Web Translation Sites>");
    // With no current item the combo box shows the placeholder rather than the first address.
    XLCBox->setCurrentIndex(-1);
}
