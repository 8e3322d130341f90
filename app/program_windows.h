// The program's five windows, created once, wired to each other, and kept for the whole
// run: the main window, the diagnostics window, the recipient list editor, the progress
// dialog and the letter editor. The program, the tests and the benchmarks build them here.
#pragma once

#include <QString>
#include <memory>

class TForm1;
class TForm3;
class TForm4;
class TForm10;
class TLoadDlg;

class ProgramWindows {
public:
    // Over the given program folder, or the running program's folders when it is empty.
    explicit ProgramWindows(const QString& programDir = {});
    ~ProgramWindows();
    ProgramWindows(const ProgramWindows&) = delete;
    ProgramWindows& operator=(const ProgramWindows&) = delete;

    TForm1& Main() { return *main_; }
    TForm3& Diagnostics() { return *diagnostics_; }
    TForm4& RecipientListEditor() { return *recipients_; }
    TLoadDlg& Progress() { return *progress_; }
    TForm10& LetterEditor() { return *letterEditor_; }

private:
    static void ConnectLetterEditor(TForm1& form1, TForm10& form10);
    static void ConnectRecipientListEditor(TForm1& form1, TForm4& form4);

    std::unique_ptr<TForm1> main_;
    std::unique_ptr<TForm3> diagnostics_;
    std::unique_ptr<TForm4> recipients_;
    std::unique_ptr<TLoadDlg> progress_;
    std::unique_ptr<TForm10> letterEditor_;
};
