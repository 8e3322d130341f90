// Loading a template: fields saved and restored, language variant, companion file,
// the pre-processing pass, pictures, captions, and the first letter.
#include <QButtonGroup>
#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QToolButton>

#include "ui/browser_pane.h"
#include "app/diagnostics_window.h"
#include "ui/file_chooser.h"
#include "ui/guarded.h"
#include "app/main_window.h"
#include "ui/message_boxes.h"
#include "app/picture_slot.h"
#include "app/preferences_page.h"
#include "app/progress_dialog.h"
#include "app/templates_page.h"
#include "ui/text_codec.h"
#include "app/window_letter_sources.h"
#include "engine/errors.h"
#include "engine/file_io.h"
#include "engine/language_variant.h"
#include "engine/preprocess.h"
#include "engine/profile_file.h"
#include "engine/template_fields.h"

using quillory::Charset;

void TForm1::LoadTemplate(const QString& path) {
    SetStatusText(ProgramDir);
    CurrentTemplate = path;
    TemplatesTab->LMDFileOpenEdit1->ShowPath(path);
    // The fields are saved to the previous template's companion before CompanionFile is replaced.
    // On the first load it is empty and nothing is written.
    SaveTemplateFields(CompanionFile);

    quillory::LanguageVariant variant;
    try {
        variant = quillory::MakeLanguageVariant(LocalPath(path), LanguageIndex);
    } catch (const quillory::LanguageVariantError&) {
        // When the variant cannot be made, CompanionFile becomes the template's bare file name
        // before the error goes on to the caller.
        CompanionFile = QFileInfo(path).fileName();
        throw;
    }
    // Only language indices 0 to 2 have a button to check.
    if (LanguageIndex >= 0 && LanguageIndex <= 2) LanguageButtons->button(LanguageIndex)->setChecked(true);
    const QString variantPath = FromLocalPath(variant.templatePath);
    CompanionFile = FromLocalPath(variant.companionPath);
    if (Form3) Form3->SetCompanionFile(CompanionFile);

    Form3->Substitutions().Load(CompanionFile);
    // companionCharset_ is set from the companion just loaded before the fields are restored,
    // because RestoreTemplateFields decodes with it.
    companionCharset_ = Form3->Substitutions().FileCharset();
    RestoreTemplateFields(CompanionFile);

    LoadDlg->ShowProgressText("Loading template", variantPath);
    LoadDlg->SetProgress(0, 0);
    LoadDlg->ReportProgress(2, 0);
    try {
        LoadVariant(variantPath);
    } catch (...) {
        LoadDlg->hide();  // a step that failed leaves no progress window behind
        throw;
    }
    // A throw from any earlier step skips this, so a load that fails adds no catalogue row.
    AddCatalogueEntry();
}

void TForm1::LoadVariant(const QString& variantPath) {
    const std::string localVariant = LocalPath(variantPath);

    // Clearing the working template first makes AssembleCurrentLetter and RefreshPreview return
    // early until this load stores the new one. After a throw it stays cleared.
    WorkingTemplate.reset();
    auto bytes = quillory::ReadFileBytes(localVariant);
    // An unreadable variant is reported by its path, and the load goes on with an empty template.
    if (!bytes) {
        LoadDlg->hide();
        MessageBoxes::ShowMessage(this, variantPath);
        bytes.emplace();
    }
    LoadDlg->SetProgress(0, 0);
    LoadDlg->ReportProgress(13, 0);

    if (PreferencesTab->CBDiagnostic->isChecked() && Form3) Form3->ShowAndRaise();
    std::string preprocessed = quillory::PreprocessTemplate(*bytes);
    LoadDlg->ReportProgress(20, 0);
    // Picture paths come from the L keys of the substitutions that LoadTemplate loaded from the
    // companion.
    LoadTemplatePictures();
    setWindowTitle("Quillory Template [" + QFileInfo(variantPath).fileName() + "]");
    // The charset is detected after pre-processing, from the text the pane will actually show.
    TemplateCharset = quillory::DetectHtmlCharset(preprocessed);
    WorkingTemplate = std::move(preprocessed);
    LoadDlg->ReportProgress(20, 0);

    // Captions are applied before visibility, because ApplyFieldVisibility reads the HIDE and
    // Unused markers from the captions this step sets.
    ApplyCaptions();
    ApplyFieldVisibility();
    std::string letter = AssembleCurrentLetter(PreferencesTab->CBPips->isChecked());
    LoadDlg->ReportProgress(20, 0);
    CppWebBrowser1->ShowInBrowser(ToByteArray(letter), TemplateCharset);
    LoadDlg->ReportProgress(20, 0);
    LoadDlg->hide();
}

namespace {

// The pane reads a picture's path as a URL path: "%", "#" and "?" in a file name would
// start an escape, a fragment or a query there, so they are written escaped.
class PaneLetterSources : public WindowLetterSources {
public:
    using WindowLetterSources::WindowLetterSources;
    quillory::PictureSlotInfo PictureSlot(int slot) const override {
        quillory::PictureSlotInfo info = WindowLetterSources::PictureSlot(slot);
        std::string escaped;
        for (char c : info.path)
            escaped += c == '%' ? "%25" : c == '#' ? "%23" : c == '?' ? "%3F" : std::string(1, c);
        info.path = std::move(escaped);
        return info;
    }
};

} // namespace

std::string TForm1::AssembleCurrentLetter(bool insertionMarks, bool forPane) {
    // With no template loaded the result is empty. forPane picks the escaped picture paths meant
    // for the pane; SendLetterTo asks for the unescaped window sources.
    if (!WorkingTemplate) return {};
    WindowLetterSources windowSources(*this);
    PaneLetterSources paneSources(*this);
    const quillory::LetterSources& sources = forPane ? paneSources : windowSources;
    std::string letter;
    quillory::AssembleLetter(*WorkingTemplate, letter,
                             {Form3->Substitutions().List(), sources, insertionMarks, Maxima});
    return letter;
}

void TForm1::SaveTemplateFields(const QString& companion) {
    if (companion.isEmpty()) return;
    quillory::EntryTable entries;
    for (const EntryBox& box : AllEntryBoxes())
        entries.SetText(box.tag, EncodeText(box.edit->text(), companionCharset_, false));
    try {
        quillory::SaveTemplateFields(LocalPath(companion), entries);
    } catch (const quillory::FileError& error) {
        // A companion file that cannot be read or written must not keep every other
        // template from loading: say what was not kept and go on.
        MessageBoxes::ShowWarning(this, QString::fromUtf8(error.what()) +
                                            "\nThe entries typed for that template were not saved.");
    }
}

void TForm1::RestoreTemplateFields(const QString& companion) {
    // A missing companion restores nothing, and the boxes keep their current text.
    if (!quillory::FileExists(LocalPath(companion))) return;
    quillory::EntryTable entries;
    quillory::RestoreTemplateFields(LocalPath(companion), entries);
    // Only pages 1 and 2 are restored; the boxes on page 0 keep what they hold.
    for (int page = 1; page < 3; ++page)
        for (const EntryBox& box : EntryPages[static_cast<size_t>(page)]->Boxes())
            box.edit->setText(DecodeText(entries.Text(box.tag), companionCharset_));
}

void TForm1::LoadTemplatePictures() {
    LogLine("Loading bitmaps");
    for (PictureSlot* slot : TemplatesTab->Images) {
        // Slot 2 looks up key "L2", whose value is taken as a file name inside the templates
        // folder.
        QString path = TemplatesFolder() + Form3->Substitutions().Lookup(QString("L%1").arg(slot->Number()));
        // A missing path, or one that is not a file, clears the slot. A picture that exists but
        // fails to load keeps its path and is only logged.
        if (!QFileInfo(path).isFile()) {
            slot->SetPath({});
            continue;
        }
        slot->SetPath(path);
        if (!slot->LoadPicture(path)) LogLine("Cannot load " + path);
    }
}

void TForm1::ApplyCaptions() {
    const SubstitutionModel& subs = Form3->Substitutions();
    for (int page = 0; page < 3; ++page) {
        LogLine(QString("Changing captions on page %1").arg(page));
        for (const EntryBox& box : EntryPages[static_cast<size_t>(page)]->Boxes()) {
            // A box's caption key is its tag less 1000, so tag 1103 reads key "103".
            QString key = QString::number(box.tag - 1000);
            if (subs.HasKey(key)) EntryPage::SetCaption(box, subs.Lookup(key));
        }
    }
    for (int i = 1; i <= 3; ++i) {
        // The first three tabs take their captions from keys "100", "200" and "300".
        QString key = QString::number(i * 100);
        if (subs.HasKey(key)) Pc->setTabText(i - 1, subs.Lookup(key));
    }
}

void TForm1::ApplyFieldVisibility() {
    for (int page = 0; page < 3; ++page) {
        for (const EntryBox& box : EntryPages[static_cast<size_t>(page)]->Boxes()) {
            // Any caption containing "HIDE" hides both the label and its box.
            bool visible = !box.label->text().contains("HIDE");
            box.label->setVisible(visible);
            box.edit->setVisible(visible);
        }
        // A hidden page is also disabled, so Ctrl+Tab and assistive technology skip it.
        bool used = !Pc->tabText(page).contains("Unused");
        Pc->setTabVisible(page, used);
        Pc->setTabEnabled(page, used);
    }
}

void TForm1::ImageXExecute(PictureSlot* slot) {
    QString chosen = QFileDialog::getOpenFileName(
        this, "Choose a picture", slot->Path().isEmpty() ? TemplatesFolder() : slot->Path(),
        "Pictures (*.bmp *.jpg *.jpeg *.png *.gif);;Bitmaps (*.bmp);;JPEG Images (*.jpg *.jpeg);;All Files (*)",
        nullptr, QFileDialog::DontUseNativeDialog);
    // A cancelled dialog still goes on to rewrite the L keys of every slot. Only a picture that
    // fails to load returns without saving.
    if (!chosen.isEmpty()) {
        if (!slot->LoadPicture(chosen)) {
            MessageBoxes::ShowMessage(this, "Cannot load the picture " + chosen);
            return;
        }
        // The second argument marks the slot as chosen by the person, and SendLetterTo attaches
        // only slots marked this way.
        slot->SetPath(chosen, true);
    }
    Guarded(this, [this] {
        for (PictureSlot* each : TemplatesTab->Images)
            Form3->Substitutions().SetValue(QString("L%1").arg(each->Number()), QFileInfo(each->Path()).fileName());
        Form3->Substitutions().Save(CompanionFile);
    });
}
