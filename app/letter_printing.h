// Printing the letter on the default printer, its print preview, and the letter as a PDF
// file. The pane prints what it shows, so the letter is first shown without insertion
// marks.
#pragma once

#include <QObject>
#include <QString>
#include <functional>

class BrowserPane;
class LetterSession;
class QPrinter;
class QWidget;
struct LetterValues;

class LetterPrinting : public QObject {
    Q_OBJECT
public:
    LetterPrinting(QWidget* window, BrowserPane& pane, LetterSession& session,
                   std::function<LetterValues()> values);

    // Shows the letter without insertion marks and waits until the pane has it; false
    // without a template or when the pane did not load it.
    bool ShowPrintableLetter();
    // Writes the letter shown in the pane as a PDF with real text.
    bool SaveLetterAsPdf(const QString& file);
    void Print();
    void Preview();

private:
    void PaintLetter(QPrinter* printer);

    QWidget* window_;
    BrowserPane& pane_;
    LetterSession& session_;
    std::function<LetterValues()> values_;
};
