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

// The "Edit" button of the third page opens the letter editor on the chosen letter.
void ProgramWindows::ConnectLetterEditor(TForm1& form1, TForm10& form10) {
    FileChooser* letterChooser = form1.EntryPages[2]->LetterOpenEd;
    form10.SetLetterChooser([letterChooser] { return letterChooser->FileName(); });
    form10.SetMainRefreshAction(form1.Toolbars->RefreshA1);
    form1.AllowQuit = [&form10] { return form10.AllowQuit(); };
    QObject::connect(form1.EntryPages[2]->BitBtn1, &QPushButton::clicked, &form10,
                     [&form1, &form10, letterChooser] {
                         QString letter = letterChooser->FileName();
                         if (!letter.isEmpty() && QFileInfo(letter).isFile()) {
                             try {
                                 form10.LoadLetter(letter);
                             } catch (const std::exception& error) {
                                 MessageBoxes::ShowMessage(&form1, QString::fromUtf8(error.what()));
                                 return;
                             }
                         }
                         ShowAndRaise(form10);
                     });
}

// The "Edit" button of the Email page opens the recipient list editor on the chosen list.
void ProgramWindows::ConnectRecipientListEditor(TForm1& form1, TForm4& form4) {
    FileChooser* listChooser = form1.EmailTab->RecipListEd;
    form4.SetRecipientListPath([listChooser] { return listChooser->FileName(); });
    QObject::connect(form1.EmailTab->RecipEdBtn, &QPushButton::clicked, &form4,
                     [&form4] { ShowAndRaise(form4); });
}

ProgramWindows::ProgramWindows(const QString& programDir) {
    main_ = std::make_unique<TForm1>(programDir);
    diagnostics_ = std::make_unique<TForm3>();
    recipients_ = std::make_unique<TForm4>(main_->session_.ProgramDir());
    progress_ = std::make_unique<TLoadDlg>(main_.get());
    letterEditor_ = std::make_unique<TForm10>(main_->session_.ProgramDir());
    letterEditor_->SetHelpFolder(main_->session_.DeliveredDir() + "/help");
    main_->AttachWindows(diagnostics_.get(), progress_.get(), recipients_.get(), letterEditor_.get());
    ConnectLetterEditor(*main_, *letterEditor_);
    ConnectRecipientListEditor(*main_, *recipients_);
}

// The progress dialog is a child of the main window and goes first; the main window,
// which the others serve, goes last.
ProgramWindows::~ProgramWindows() {
    progress_.reset();
    letterEditor_.reset();
    recipients_.reset();
    diagnostics_.reset();
    main_.reset();
}
