// "Simple HTML Editor": the window in which letter bodies are written. The upper pane
// holds the HTML source, the lower one shows it rendered; the formatting commands wrap
// the selected source in tags.
#pragma once

#include <QMainWindow>
#include <functional>

#include "editor/letter_source_box.h"
#include "engine/charset.h"
#include "engine/editor_commands.h"

class BrowserPane;
class QAction;
class QFileDialog;
class FontDialog10;
class QMenuBar;
class QToolBar;

class TForm10 : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm10(const QString& programDir, QWidget* parent = nullptr);

    // The main window's letter chooser, read when Save As proposes a name.
    void SetLetterChooser(std::function<QString()> chooser) { letterChooser_ = std::move(chooser); }
    // The main window's Refresh, offered in the preview's context menu.
    void SetMainRefreshAction(QAction* refresh);
    // Where the help pages lie when not in the program folder (an installed program).
    void SetHelpFolder(const QString& folder) { helpFolder_ = folder; }

    // Loads a letter file (FileReadError when it cannot be read) and makes it CurrentFile.
    void LoadLetter(const QString& path);
    // Writes the text to a file (FileCreateError when it cannot be written).
    void SaveLetter(const QString& path);
    // Before the program ends: text that is in no file yet brings the closing question,
    // with Cancel to go back. False when the program should keep running.
    bool AllowQuit();
    QString CurrentFile;
    QString LettersFolder() const { return programDir_ + "/letters"; }
    QString PreviewPage() const;
    quillory::Charset FileCharset() const { return charset_; }

    LetterSourceBox* Memo10;
    BrowserPane* CppWebBrowser10;
    QAction *FileNew10, *FileOpen10, *FileSaveAs10, *Exit10;
    QAction *EditCut10, *EditCopy10, *EditPaste1, *EditUndo1, *MyEditUndo1;
    QAction *Bold1, *Italic1, *Underline1, *Font1, *Paragraph1, *Refresh1, *HelpContents1;

    // Seams for tests: the font and save dialogs can be answered in advance.
    std::function<std::optional<quillory::FontChoice>()> chooseFont;
    std::function<QString()> chooseSaveFile;

public slots:
    void Refresh1Execute();
    void FileNew10Execute();
    bool FileSaveAs10Execute();
    void Font1Execute();
    void Wrap(quillory::WrapCommand command);

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildActions();
    void BuildMenusAndToolbar(QMenuBar* menu);
    // A toolbar below the ones already there.
    QToolBar* AddToolbarRow(const QString& title, const QString& name);
    // Replaces the selection without recording the change for undo.
    void InsertWithoutUndo(const QString& text, int caretFromEnd);
    std::optional<quillory::FontChoice> AskFont();
    QString AskSaveFile();
    // Saves into CurrentFile, or through Save As when it names no file; false when
    // nothing was written.
    bool SaveForClose();

    QString programDir_;
    QString helpFolder_ = programDir_ + "/help";
    quillory::Charset charset_ = quillory::Charset::Utf8;
    bool saveAsCancelled_ = false;  // the last Save As dialog was cancelled
    std::function<QString()> letterChooser_;
    FontDialog10* fontDialog_;
    QFileDialog* saveDialog_;
};
