// qlr.ini: what the main window keeps from one run to the next.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>

#include "app/email_page.h"
#include "app/file_chooser.h"
#include "app/main_window.h"
#include "app/preferences_page.h"
#include "app/templates_page.h"
#include "app/text_codec.h"
#include "engine/profile_file.h"

namespace {

// qlr.ini is written in UTF-8; a file that is not valid UTF-8 is read as Windows-1252.
struct SettingsText {
    quillory::Charset charset;
    QString Decode(const std::string& bytes) const { return DecodeText(bytes, charset); }
    static std::string Encode(const QString& text) { return EncodeText(text, quillory::Charset::Utf8, false); }
};

QString ResolveAgainst(const QString& folder, const QString& path) {
    if (path.isEmpty() || path.startsWith('/')) return path;
    return folder + '/' + path;
}

} // namespace

void TForm1::SaveSettings() {
    quillory::ProfileFile settings(LocalPath(SettingsFile()));
    // Everything goes to the file in one replacement, so a failure leaves it whole.
    if (Pc->currentIndex() == Pc->count() - 1) SelectPageByProgram(0);
    settings.Update([this](quillory::ProfileDocument& ini) {
        for (const EntryBox& box : AllEntryBoxes())
            ini.WriteString("Fields", std::to_string(box.tag), SettingsText::Encode(box.edit->text()));
        for (const EntryBox& box : EmailTab->Boxes())
            ini.WriteString("Email", std::to_string(box.tag), SettingsText::Encode(box.edit->text()));
        ini.WriteInteger("Panel", "Active", Pc->currentIndex());
        ini.WriteString("Templates", "last", SettingsText::Encode(CurrentTemplate));
        ini.WriteBool("Preferences", "Diagnostics", PreferencesTab->CBDiagnostic->isChecked());
        ini.WriteBool("Preferences", "Pips", PreferencesTab->CBPips->isChecked());
        ini.WriteInteger("Preferences", "Refresh", PreferencesTab->RefreshPolicy());
        ini.WriteString("Letters", "last", SettingsText::Encode(EntryPages[2]->LetterOpenEd->FileName()));
        ini.WriteInteger("Run", "Number", ini.ReadInteger("Run", "Number", 0) + 1);
        ini.WriteString("Templates", "ListBoxData", quillory::FormatColumnWidths(CurrentColumnWidths()));
        return true;
    });
}

void TForm1::RestoreSettings() {
    quillory::ProfileDocument ini = quillory::ProfileFile(LocalPath(SettingsFile())).Read();
    SettingsText text {quillory::DetectTextCharset(ini.Bytes())};
    for (const EntryBox& box : EntryPages[0]->Boxes())
        box.edit->setText(text.Decode(ini.ReadString("Fields", std::to_string(box.tag), "")));
    for (const EntryBox& box : EmailTab->Boxes())
        box.edit->setText(text.Decode(ini.ReadString("Email", std::to_string(box.tag), "")));
    int active = ini.ReadInteger("Panel", "Active", 4);
    SelectPageByProgram(active >= 0 && active < Pc->count() ? active : 4);
    CurrentTemplate = ResolveAgainst(ProgramDir, text.Decode(ini.ReadString("Templates", "last", "")));
    TemplatesTab->LMDFileOpenEdit1->ShowPath(CurrentTemplate);
    PreferencesTab->CBDiagnostic->setChecked(ini.ReadBool("Preferences", "Diagnostics", false));
    PreferencesTab->CBPips->setChecked(ini.ReadBool("Preferences", "Pips", true));
    PreferencesTab->SetRefreshPolicy(ini.ReadInteger("Preferences", "Refresh", 0));
    EntryPages[2]->LetterOpenEd->ShowPath(ResolveAgainst(ProgramDir, text.Decode(ini.ReadString("Letters", "last", ""))));
    for (int n = 0; n < 5; ++n) {
        QString address = text.Decode(ini.ReadString("WEB", "XL" + std::to_string(n), ""));
        XLCBox->addItem(address, address);
    }
    XLCBox->setPlaceholderText("<Web Translation Sites>");
    XLCBox->setCurrentIndex(-1);
}
