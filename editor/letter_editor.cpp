/*
 * Runs the letter editor window, with the HTML source box above a preview pane and commands that
 * wrap the selection in tags, insert font tags, edit the text and save it. Every command that
 * changes the text ends in Refresh1Execute, which builds PreviewPage from Memo10->Letter() and
 * loads it into the pane. The key filter and window activation also lead to that refresh. Text
 * inserted by commands goes through InsertWithoutUndo. LoadLetter sets charset_ and CurrentFile,
 * and SaveLetter writes with that same charset. Load, save, New and close keep CurrentFile, the
 * title and the document's modified flag in step, and AllowQuit reads that flag.
 */
#include "editor/letter_editor.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QIcon>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QStandardPaths>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <utility>

#include "ui/browser_pane.h"
#include "ui/message_boxes.h"
#include "ui/text_codec.h"
#include "editor/font_dialog.h"
#include "engine/errors.h"
#include "engine/file_io.h"
#include "engine/letter_body.h"

using quillory::WrapCommand;

namespace {

// parts.value(1, parts.value(0)) falls back to the short text, so a hint without a bar, such as
// "Help Contents", gives both tips the same text. The default shortcut is empty and leaves the
// action without one.
QAction* MakeAction(QObject* parent, const QString& name, const QString& caption, const QString& hint,
                    const QKeySequence& shortcut = {}) {
    auto* action = new QAction(caption, parent);
    action->setObjectName(name);
    // Hints read "short|long": the short text is the tool tip, the long one the status tip.
    QStringList parts = hint.split('|');
    action->setToolTip(parts.value(0));
    action->setStatusTip(parts.value(1, parts.value(0)));
    if (!shortcut.isEmpty()) action->setShortcut(shortcut);
    return action;
}

// "Simple HTML Editor", followed by the name of the letter file when there is one.
QString EditorTitle(const QString& file) {
    // fileName() of an empty path is empty, which gives the plain title. ".../letters/a.txt" gives
    // "Simple HTML Editor [a.txt]".
    QString name = QFileInfo(file).fileName();
    return name.isEmpty() ? QString("Simple HTML Editor") : QString("Simple HTML Editor [%1]").arg(name);
}

// Toolbar pictures come from the desktop's icon theme. Where the desktop names none
// (no desktop session, or a platform that looks in no icon folder), the icon folders of
// the system and the Adwaita theme are used; a command without a picture shows its caption.
void UseDesktopIcons() {
    // edit-cut serves as a probe: if the current theme already finds it, the search paths and
    // theme names are left alone.
    if (QIcon::hasThemeIcon("edit-cut")) return;
    QStringList paths = QIcon::themeSearchPaths();
    // Each generic data folder's icons subfolder is appended once, after the existing paths, so
    // folders Qt already searches keep their precedence.
    for (const QString& data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        if (!paths.contains(data + "/icons")) paths << data + "/icons";
    QIcon::setThemeSearchPaths(paths);
    // A theme name that is already set is kept, and Adwaita only fills an empty fallback, so the
    // desktop's theme still wins wherever it has the icon.
    if (QIcon::themeName().isEmpty())
        QIcon::setThemeName("Adwaita");
    else if (QIcon::fallbackThemeName().isEmpty())
        QIcon::setFallbackThemeName("Adwaita");
}

// The text is split on \n and the empty piece after a final newline is dropped, so "a\nb\n" gives
// two lines, not three. Empty text gives no lines, so an empty letter previews and saves with no
// lines at all.
QStringList Lines(const QString& text) {
    if (text.isEmpty()) return {};
    QStringList lines = text.split('\n');
    if (text.endsWith('\n')) lines.removeLast();
    return lines;
}

} // namespace

TForm10::TForm10(const QString& programDir, QWidget* parent) : QMainWindow(parent), programDir_(programDir) {
    setObjectName("TForm10");
    setWindowTitle("Simple HTML Editor");
    resize(544, 454);

    Memo10 = new LetterSourceBox(this);
    Memo10->setObjectName("Memo10");
    Memo10->setAccessibleName("Letter source");
    Memo10->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Memo10->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab puts a tab character into the source instead of moving the focus.
    Memo10->setTabChangesFocus(false);
    // eventFilter sees the box's key presses, so edit shortcuts run the refreshing commands and
    // Enter or Space can refresh the preview.
    Memo10->installEventFilter(this);

    CppWebBrowser10 = new BrowserPane(this);
    CppWebBrowser10->setObjectName("CppWebBrowser10");
    CppWebBrowser10->setAccessibleName("Letter preview");
    // The preview takes focus only on a click, so tabbing never leaves the source for it.
    CppWebBrowser10->setFocusPolicy(Qt::ClickFocus);
    // The context menu lists the pane's own actions, which SetMainRefreshAction adds to.
    CppWebBrowser10->setContextMenuPolicy(Qt::ActionsContextMenu);
    // The pane starts its page now, while the window is not yet on screen: the page
    // puts its own render widget into the pane, and a window already shown would have to
    // be destroyed and made anew for it (on X11, just when it becomes the active window).
    CppWebBrowser10->NavigateBrowser(QUrl("about:blank"));

    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->setObjectName("Splitter1");
    splitter->setHandleWidth(5);
    splitter->addWidget(Memo10);
    splitter->addWidget(CppWebBrowser10);
    splitter->setSizes({176, 250});
    // With collapsing off, neither pane can be dragged down to nothing.
    splitter->setChildrenCollapsible(false);

    BuildActions();
    BuildMenusAndToolbar(menuBar());
    setCentralWidget(splitter);

    // The dialogs are made once and kept, so each opening starts from the state left by the last
    // one.
    fontDialog_ = new FontDialog10(this);
    saveDialog_ = new QFileDialog(this, "Save As", LettersFolder(), "Text Files (*.txt)");
    saveDialog_->setAcceptMode(QFileDialog::AcceptSave);
    saveDialog_->setDefaultSuffix("txt");
    // With DontConfirmOverwrite, an existing file is overwritten without a question.
    saveDialog_->setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::DontConfirmOverwrite);
}

void TForm10::BuildActions() {
    FileNew10 = MakeAction(this, "FileNew10", "New", "New|Starts a new letter");
    FileOpen10 = MakeAction(this, "FileOpen10", "&Open...", "Open|Opens an existing file", QKeySequence::Open);
    FileOpen10->setEnabled(false);  // letters are opened with the Edit button of the main window
    FileSaveAs10 = MakeAction(this, "FileSaveAs10", "Save &As...", "Save As|Saves the active file with a new name",
                              QKeySequence::SaveAs);
    Exit10 = MakeAction(this, "Exit10", "E&xit", "Exit|Quits the application");
    EditCut10 = MakeAction(this, "EditCut10", "Cu&t", "Cut|Cuts the selection and puts it on the Clipboard",
                           QKeySequence::Cut);
    EditCopy10 = MakeAction(this, "EditCopy10", "&Copy", "Copy|Copies the selection and puts it on the Clipboard",
                            QKeySequence::Copy);
    EditPaste1 = MakeAction(this, "EditPaste1", "&Paste", "Paste|Inserts Clipboard contents", QKeySequence::Paste);
    EditUndo1 = MakeAction(this, "EditUndo1", "&Undo", "Undo|Reverts the last action", QKeySequence::Undo);
    MyEditUndo1 = MakeAction(this, "MyEditUndo1", "Undo", "Undo|Reverts the last action");
    Bold1 = MakeAction(this, "Bold1", "Bold", "Bold|Makes the selection bold", QKeySequence::Bold);
    Italic1 = MakeAction(this, "Italic1", "Italic", "Italic|Makes the selection italic", QKeySequence::Italic);
    Underline1 = MakeAction(this, "Underline1", "Underline", "Underline|Underlines the selection",
                            QKeySequence::Underline);
    Font1 = MakeAction(this, "Font1", "Font", "Font|Puts the selection in a font, size and colour");
    Paragraph1 = MakeAction(this, "Paragraph1", "Paragraph", "Paragraph|Makes the selection a paragraph");
    Refresh1 = MakeAction(this, "Refresh1", "Refresh", "Refresh|Shows the letter in the preview", QKeySequence::Refresh);
    HelpContents1 = MakeAction(this, "HelpContents1", "&Contents", "Help Contents", QKeySequence::HelpContents);
    // Close is stored in no member. It stays a child of the window, so the findChildren calls
    // below still reach it.
    auto* closeWindow = MakeAction(this, "Close10", "Close", "Close|Closes the editor", QKeySequence::Close);
    connect(closeWindow, &QAction::triggered, this, &QWidget::close);
    const std::pair<QAction*, const char*> icons[] = {
        {FileNew10, "document-new"},         {FileOpen10, "document-open"},
        {FileSaveAs10, "document-save-as"},  {EditCut10, "edit-cut"},
        {EditCopy10, "edit-copy"},           {EditPaste1, "edit-paste"},
        {MyEditUndo1, "edit-undo"},          {Bold1, "format-text-bold"},
        {Italic1, "format-text-italic"},     {Underline1, "format-text-underline"},
        {Font1, "preferences-desktop-font"}, {Paragraph1, "format-justify-left"},
        {Refresh1, "view-refresh"}};
    // The search paths must be set before fromTheme runs, or the lookups below would use the old
    // ones.
    UseDesktopIcons();
    // fromTheme gives a null icon when no theme has the name, and BuildMenusAndToolbar tests for
    // exactly that.
    for (const auto& [action, iconName] : icons) action->setIcon(QIcon::fromTheme(iconName));
    // WindowShortcut lets the shortcuts work while focus is in either pane. Adding every action to
    // the window also makes shortcuts work for actions shown in no menu or toolbar, such as Close.
    for (QAction* action : findChildren<QAction*>()) action->setShortcutContext(Qt::WindowShortcut);
    addActions(findChildren<QAction*>());

    // thenRefresh turns a text-box step into a slot that redraws the preview right after the step.
    // The step is captured by copy into the returned lambda.
    auto thenRefresh = [this](auto&& step) {
        return [this, step] {
            step();
            Refresh1Execute();
        };
    };
    connect(FileNew10, &QAction::triggered, this, &TForm10::FileNew10Execute);
    connect(FileSaveAs10, &QAction::triggered, this, [this] { FileSaveAs10Execute(); });
    connect(EditCut10, &QAction::triggered, this, thenRefresh([this] { Memo10->cut(); }));
    connect(EditCopy10, &QAction::triggered, this, thenRefresh([this] { Memo10->copy(); }));
    connect(EditPaste1, &QAction::triggered, this, thenRefresh([this] { Memo10->paste(); }));
    connect(EditUndo1, &QAction::triggered, this, thenRefresh([this] { Memo10->undo(); }));
    // The toolbar's Undo has no shortcut and only forwards to EditUndo1, so both run the same undo
    // followed by a refresh.
    connect(MyEditUndo1, &QAction::triggered, EditUndo1, &QAction::trigger);
    connect(Bold1, &QAction::triggered, this, [this] { Wrap(WrapCommand::Bold); });
    connect(Italic1, &QAction::triggered, this, [this] { Wrap(WrapCommand::Italic); });
    connect(Underline1, &QAction::triggered, this, [this] { Wrap(WrapCommand::Underline); });
    connect(Paragraph1, &QAction::triggered, this, [this] { Wrap(WrapCommand::Paragraph); });
    connect(Font1, &QAction::triggered, this, &TForm10::Font1Execute);
    connect(Refresh1, &QAction::triggered, this, &TForm10::Refresh1Execute);
    // helpFolder_ defaults to programDir_/help until SetHelpFolder changes it.
    connect(HelpContents1, &QAction::triggered, this,
            [this] { CppWebBrowser10->ShowLocalFile(helpFolder_ + "/hlp2.htm"); });
}

QToolBar* TForm10::AddToolbarRow(const QString& title, const QString& name) {
    auto* toolbar = new QToolBar(title, this);
    toolbar->setObjectName(name);
    toolbar->setMovable(false);
    toolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);  // a command without a picture shows its caption
    addToolBar(toolbar);
    return toolbar;
}

void TForm10::BuildMenusAndToolbar(QMenuBar* menu) {
    QMenu* file = menu->addMenu("&File");
    file->addActions({FileNew10, FileOpen10, FileSaveAs10});
    file->addSeparator();
    file->addAction(Exit10);  // no command is bound to it
    // The Edit menu shows EditUndo1, while the toolbar shows MyEditUndo1.
    menu->addMenu("&Edit")->addActions({EditCut10, EditCopy10, EditPaste1, EditUndo1});
    menu->addMenu("F&ormat")->addActions({Font1, Bold1, Italic1, Underline1});
    menu->addMenu("&Help")->addAction(HelpContents1);

    const QList<QAction*> fileAndEdit = {FileNew10, FileOpen10, FileSaveAs10, EditCut10, EditCopy10, EditPaste1,
                                         MyEditUndo1};
    const QList<QAction*> format = {Bold1, Italic1, Underline1, Font1, Paragraph1, Refresh1};
    QToolBar* toolbar = AddToolbarRow("Editor toolbar", "ToolBar1");
    toolbar->addActions({FileNew10, FileOpen10, FileSaveAs10});
    toolbar->addSeparator();
    toolbar->addActions({EditCut10, EditCopy10, EditPaste1, MyEditUndo1});
    // With pictures one row holds every command at the window's design size. Where the
    // desktop has no icon theme the commands show their captions, which need two rows:
    // the format commands go to the second, so that none hides behind the extension arrow.
    bool allPictured = true;
    // A single action without an icon is enough to split the commands into two rows.
    for (QAction* action : fileAndEdit + format) allPictured = allPictured && !action->icon().isNull();
    if (allPictured) {
        toolbar->addSeparator();
    } else {
        // The break makes the next toolbar start on a new row below the first.
        addToolBarBreak();
        toolbar = AddToolbarRow("Format toolbar", "ToolBar2");
    }
    // toolbar is now either the first row or the new second one, so this block fills whichever row
    // holds the format commands.
    toolbar->addActions({Bold1, Italic1, Underline1, Font1});
    toolbar->addSeparator();
    toolbar->addAction(Paragraph1);
    toolbar->addSeparator();
    toolbar->addAction(Refresh1);
}

void TForm10::SetMainRefreshAction(QAction* refresh) {
    // The entry belongs to the preview pane and only triggers the given action, so that action's
    // own connections decide what the refresh does.
    auto* entry = new QAction("Refresh", CppWebBrowser10);
    entry->setObjectName("PopupMenu1Refresh");
    connect(entry, &QAction::triggered, refresh, &QAction::trigger);
    CppWebBrowser10->addAction(entry);
}

QString TForm10::PreviewPage() const {
    QString page = "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\"><html><head>"
                   "<title>Untitled</title></head><body>";
    // Letter() gives the text with long data addresses put back in full. Each line ends in CRLF,
    // and an empty letter gives an empty body.
    for (const QString& line : Lines(Memo10->Letter())) page += line + "\r\n";
    return page + "</body></html>";
}

void TForm10::Refresh1Execute() {
    // The wait cursor covers loading the page. The page is always sent as UTF-8, whatever charset
    // the letter's file uses.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    CppWebBrowser10->ShowInBrowser(PreviewPage().toUtf8(), quillory::Charset::Utf8);
    QApplication::restoreOverrideCursor();
}

void TForm10::InsertWithoutUndo(const QString& text, int caretFromEnd) {
    QTextDocument* document = Memo10->document();
    // Command insertions are not recorded for undo (recording stays on for typing).
    document->setUndoRedoEnabled(false);
    QTextCursor cursor = Memo10->textCursor();
    // insertText replaces the selection when there is one.
    cursor.insertText(text);
    // The caret moves left from the end of the inserted text, so with 4 it stops four characters
    // before that end, and with 0 it stays after the text.
    cursor.movePosition(QTextCursor::Left, QTextCursor::MoveAnchor, caretFromEnd);
    Memo10->setTextCursor(cursor);
    document->setUndoRedoEnabled(true);
}

void TForm10::Wrap(WrapCommand command) {
    // selectedText marks line breaks with U+2029, and these become \n so the engine sees plain
    // lines. toStdString below passes the text on as UTF-8.
    QString selected = Memo10->textCursor().selectedText().replace(QChar::ParagraphSeparator, "\n");
    quillory::TextInsertion insertion = quillory::WrapSelection(command, selected.toStdString());
    InsertWithoutUndo(QString::fromStdString(insertion.text), static_cast<int>(insertion.caretFromEnd));
    Refresh1Execute();
}

std::optional<quillory::FontChoice> TForm10::AskFont() {
    // When a test sets chooseFont, its answer is used instead of the modal dialog.
    if (chooseFont) return chooseFont();
    if (fontDialog_->exec() != QDialog::Accepted) return std::nullopt;
    QFont font = fontDialog_->selectedFont();
    QColor colour = fontDialog_->SelectedColour();
    quillory::FontChoice choice;
    choice.face = font.family().toStdString();
    // pointSize() is -1 for a font sized in pixels, and that value is passed on as it is.
    choice.pointSize = font.pointSize();
    choice.red = colour.red();
    choice.green = colour.green();
    choice.blue = colour.blue();
    choice.bold = font.bold();
    choice.italic = font.italic();
    choice.underline = font.underline();
    return choice;
}

void TForm10::Font1Execute() {
    std::optional<quillory::FontChoice> font = AskFont();
    // Cancelling the dialog leaves the text and the preview untouched.
    if (!font) return;
    QString selected = Memo10->textCursor().selectedText().replace(QChar::ParagraphSeparator, "\n");
    quillory::TextInsertion insertion = quillory::BuildFontTag(*font, selected.toStdString());
    InsertWithoutUndo(QString::fromStdString(insertion.text), static_cast<int>(insertion.caretFromEnd));
    Refresh1Execute();
}

void TForm10::FileNew10Execute() {
    // The question comes only when the box holds text. Clearing follows whatever the answer or the
    // save's outcome.
    if (!Memo10->toPlainText().isEmpty() &&
        MessageBoxes::AskYesNo(this, "Save", "Do you want to save the current file?"))
        FileSaveAs10Execute();
    Memo10->clear();
    Memo10->document()->setModified(false);
    CurrentFile.clear();
    setWindowTitle(EditorTitle(CurrentFile));
    // A new letter is written as UTF-8 unless a later load sets another charset.
    charset_ = quillory::Charset::Utf8;
    Refresh1Execute();
}

QString TForm10::AskSaveFile() {
    if (chooseSaveFile) return chooseSaveFile();
    // The folder is set on every call, so the dialog opens in the letters folder rather than where
    // it was last left.
    saveDialog_->setDirectory(LettersFolder());
    QString chooser = letterChooser_ ? letterChooser_() : QString();
    // CurrentFile is proposed only when the main window's chosen letter exists on disk and a file
    // is current.
    if (quillory::FileExists(LocalPath(chooser)) && !CurrentFile.isEmpty()) saveDialog_->selectFile(CurrentFile);
    // Cancel and an empty selection both give an empty string, which the caller treats as
    // cancelled.
    if (saveDialog_->exec() != QDialog::Accepted || saveDialog_->selectedFiles().isEmpty()) return {};
    return saveDialog_->selectedFiles().first();
}

bool TForm10::FileSaveAs10Execute() {
    QString file = AskSaveFile();
    // The flag is set on every call and before writing. A write failure then returns false with
    // the flag still false, which lets closeEvent tell it apart from a cancel.
    saveAsCancelled_ = file.isEmpty();
    if (file.isEmpty()) return false;
    try {
        SaveLetter(file);
    } catch (const quillory::FileError& error) {
        MessageBoxes::ShowMessage(this, QString::fromUtf8(error.what()));
        return false;
    }
    // CurrentFile and the title change only after the write has succeeded.
    CurrentFile = file;
    setWindowTitle(EditorTitle(CurrentFile));
    return true;
}

void TForm10::LoadLetter(const QString& path) {
    auto bytes = quillory::ReadFileBytes(LocalPath(path));
    if (!bytes) throw quillory::FileReadError(path.toStdString());
    // The body lines are joined with \n and no final newline. The charset is then guessed from the
    // whole text before it is decoded.
    std::vector<std::string> lines = quillory::ReadLetterBodyLines(*bytes);
    std::string joined;
    for (size_t i = 0; i < lines.size(); ++i) joined += (i ? "\n" : "") + lines[i];
    charset_ = quillory::DetectTextCharset(joined);
    Memo10->SetLetter(DecodeText(joined, charset_));
    // Loading counts as no change, so the flag is cleared after SetLetter has filled the box.
    Memo10->document()->setModified(false);
    CurrentFile = path;
    setWindowTitle(EditorTitle(CurrentFile));
}

void TForm10::SaveLetter(const QString& path) {
    std::vector<std::string> lines;
    // Each line of the full letter is encoded back in the charset it was loaded with, so a file is
    // written in the same charset it was read in.
    for (const QString& line : Lines(Memo10->Letter())) lines.push_back(EncodeText(line, charset_, true));
    quillory::SaveLetterBody(LocalPath(path), lines);
    // A FileError thrown by SaveLetterBody skips this line, so the text stays marked as modified.
    Memo10->document()->setModified(false);
}

bool TForm10::SaveForClose() {
    // When CurrentFile names no existing file, the letter goes through Save As, and its result is
    // returned.
    if (!quillory::FileExists(LocalPath(CurrentFile))) return FileSaveAs10Execute();
    try {
        SaveLetter(CurrentFile);
    } catch (const quillory::FileError& error) {
        MessageBoxes::ShowMessage(this, QString::fromUtf8(error.what()));
        return false;
    }
    return true;
}

void TForm10::closeEvent(QCloseEvent* event) {
    // The question is asked on every close, whether the text was changed or not.
    if (MessageBoxes::AskYesNo(this, "Save", "Do you want to save this file?")) {
        // A file that cannot be written keeps the window open; a cancelled Save As does not.
        saveAsCancelled_ = false;
        if (!SaveForClose() && !saveAsCancelled_) {
            event->ignore();
            return;
        }
    } else {
        // With the flag cleared, AllowQuit later lets the program end without asking again.
        Memo10->document()->setModified(false);  // the person chose not to keep this text in a file
    }
    event->accept();  // the window hides; text and CurrentFile stay for the next showing
}

bool TForm10::AllowQuit() {
    if (!Memo10->document()->isModified()) return true;
    // The window is shown and raised so the question appears over the text it concerns.
    if (isHidden()) show();
    raise();
    switch (MessageBoxes::AskYesNoCancel(this, "Save", "Do you want to save this file?")) {
    case QMessageBox::Yes: return SaveForClose();
    case QMessageBox::No: return true;
    // Cancel, or any other answer, keeps the program running.
    default: return false;
    }
}

void TForm10::changeEvent(QEvent* event) {
    // The refresh runs once the activation has been handled: reloading the preview can
    // replace windows of the pane, which must not happen while the toolkit still
    // notifies the windows of the activation.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        QMetaObject::invokeMethod(this, &TForm10::Refresh1Execute, Qt::QueuedConnection);
    QMainWindow::changeEvent(event);
}

bool TForm10::eventFilter(QObject* watched, QEvent* event) {
    // Only key presses in the source box are handled here, and everything else goes to the base
    // filter.
    if (watched != Memo10 || event->type() != QEvent::KeyPress) return QMainWindow::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    // The text box would take Ctrl+X, C, V and Z itself; the editor's commands also refresh.
    const std::pair<QKeySequence::StandardKey, QAction*> edits[] = {{QKeySequence::Cut, EditCut10},
                                                                    {QKeySequence::Copy, EditCopy10},
                                                                    {QKeySequence::Paste, EditPaste1},
                                                                    {QKeySequence::Undo, EditUndo1}};
    for (const auto& [standard, action] : edits) {
        // matches() compares against the platform's standard binding for the command. Consuming
        // the key keeps the box from acting on it a second time.
        if (key->matches(standard)) {
            action->trigger();
            return true;
        }
    }
    bool control = key->modifiers() & Qt::ControlModifier;
    bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    bool space = key->key() == Qt::Key_Space;
    // Keys other than Enter and Space reach the box unchanged and cause no refresh.
    if (!enter && !space) return QMainWindow::eventFilter(watched, event);
    if (control) {
        // Ctrl+Enter: a visible line break; Ctrl+Space: a hard space. The key's own
        // line break or space follows the inserted text.
        InsertWithoutUndo(enter ? "<br />\n" : "&nbsp; ", 0);
        Refresh1Execute();
        // Focus goes back to the source after a refresh.
        Memo10->setFocus();
        return true;
    }
    // Plain Enter and Space go on to the box. The zero-delay timer refreshes only after the box
    // has inserted the character, so the preview includes it.
    QTimer::singleShot(0, this, [this] {
        Refresh1Execute();
        Memo10->setFocus();
    });
    return QMainWindow::eventFilter(watched, event);
}
