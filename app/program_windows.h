// The program's five windows, wired to each other and kept for the whole run: the main
// window, the diagnostics window and the progress dialog made at once, the recipient list
// editor and the letter editor when first opened. The program, the tests and the
// benchmarks build them here.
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
    // Made by the first call.
    TForm4& RecipientListEditor();
    TLoadDlg& Progress() { return *progress_; }
    // Made by the first call.
    TForm10& LetterEditor();

private:
    static void ConnectLetterEditor(TForm1& form1, TForm10& form10);
    static void ConnectRecipientListEditor(TForm1& form1, TForm4& form4);

    std::unique_ptr<TForm1> main_;
    std::unique_ptr<TForm3> diagnostics_;
    std::unique_ptr<TForm4> recipients_;
    std::unique_ptr<TLoadDlg> progress_;
    std::unique_ptr<TForm10> letterEditor_;
};
