#include "app/program_windows.h"

#include <QFileInfo>
#include <QPushButton>

#include "app/diagnostics_window.h"
#include "app/email_page.h"
#include "app/entry_page.h"
#include "app/main_toolbars.h"
#include "app/main_window.h"
#include "app/progress_dialog.h"
#include "app/recipient_list_editor.h"
#include "editor/letter_editor.h"
#include "ui/file_chooser.h"
#include "ui/message_boxes.h"

namespace {

void ShowAndRaise(QWidget& window) {
    window.show();
    window.raise();
    window.activateWindow();
}

}  // namespace

// The letter editor, made the first time it is needed.
void ProgramWindows::ConnectLetterEditor(TForm1& form1, TForm10& form10) {
    FileChooser* letterChooser = form1.EntryPages[2]->LetterOpenEd;
    form10.SetLetterChooser([letterChooser] { return letterChooser->FileName(); });
    form10.SetMainRefreshAction(form1.Toolbars->RefreshA1);
    form1.Form10 = &form10;
}

// The recipient list editor, made the first time it is needed.
void ProgramWindows::ConnectRecipientListEditor(TForm1& form1, TForm4& form4) {
    FileChooser* listChooser = form1.EmailTab->RecipListEd;
    form4.SetRecipientListPath([listChooser] { return listChooser->FileName(); });
    form1.Form4 = &form4;
}

// The windows a person opens now and then, the letter editor and the recipient list
// editor, are made when first opened: a start that never needs them does not pay for them.
ProgramWindows::ProgramWindows(const QString& programDir) {
    main_ = std::make_unique<TForm1>(programDir);
    diagnostics_ = std::make_unique<TForm3>();
    progress_ = std::make_unique<TLoadDlg>(main_.get());
    main_->AttachWindows(diagnostics_.get(), progress_.get(), nullptr, nullptr);
    main_->AllowQuit = [this] { return !letterEditor_ || letterEditor_->AllowQuit(); };
    // The "Edit" button of the third page opens the letter editor on the chosen letter.
    FileChooser* letterChooser = main_->EntryPages[2]->LetterOpenEd;
    QObject::connect(main_->EntryPages[2]->BitBtn1, &QPushButton::clicked, main_.get(), [this, letterChooser] {
        TForm10& editor = LetterEditor();
        QString letter = letterChooser->FileName();
        if (!letter.isEmpty() && QFileInfo(letter).isFile()) {
            try {
                editor.LoadLetter(letter);
            } catch (const std::exception& error) {
                MessageBoxes::ShowMessage(main_.get(), QString::fromUtf8(error.what()));
                return;
            }
        }
        ShowAndRaise(editor);
    });
    // The "Edit" button of the Email page opens the recipient list editor on the chosen list.
    QObject::connect(main_->EmailTab->RecipEdBtn, &QPushButton::clicked, main_.get(),
                     [this] { ShowAndRaise(RecipientListEditor()); });
}

TForm4& ProgramWindows::RecipientListEditor() {
    if (!recipients_) {
        recipients_ = std::make_unique<TForm4>(main_->session_.ProgramDir());
        ConnectRecipientListEditor(*main_, *recipients_);
    }
    return *recipients_;
}

TForm10& ProgramWindows::LetterEditor() {
    if (!letterEditor_) {
        letterEditor_ = std::make_unique<TForm10>(main_->session_.ProgramDir());
        letterEditor_->SetHelpFolder(main_->session_.DeliveredDir() + "/help");
        ConnectLetterEditor(*main_, *letterEditor_);
    }
    return *letterEditor_;
}

// The progress dialog is a child of the main window and goes first; the main window,
// which the others serve, goes last.
ProgramWindows::~ProgramWindows() {
    progress_.reset();
    main_->Form10 = nullptr;
    main_->Form4 = nullptr;
    letterEditor_.reset();
    recipients_.reset();
    diagnostics_.reset();
    main_.reset();
}
