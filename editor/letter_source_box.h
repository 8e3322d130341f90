// The letter editor's source box. A picture written into a letter as a data: address is
// megabytes of text on one line, which a text box lays out slowly and nobody reads; the
// box shows such an address shortened to a stand-in like "[long data 1, 6.0 MB, not
// shown]" and keeps the full text aside. Letter() gives the letter with every stand-in
// put back, so saving and the preview see exactly the text that was loaded; copying
// takes the full text along and pasting shortens again.
#pragma once

#include <QHash>
#include <QPlainTextEdit>

class LetterSourceBox : public QPlainTextEdit {
    Q_OBJECT
public:
    using QPlainTextEdit::QPlainTextEdit;

    // Replaces the text by `letter`, its long data: addresses shortened.
    void SetLetter(const QString& letter);
    // The whole letter, long data: addresses in full.
    QString Letter() const { return Restored(toPlainText()); }

    // Data: addresses with at least this many characters after the comma are shortened.
    static constexpr qsizetype kShortenFrom = 4096;

protected:
    QMimeData* createMimeDataFromSelection() const override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    // `text` with its long data: addresses shortened; the stand-ins are kept for Restored.
    QString Shortened(const QString& text);
    QString Restored(const QString& text) const;

    QHash<QString, QString> kept_;  // stand-in -> the data it stands for
    int lastNumber_ = 0;            // stand-ins are numbered across the whole run
};
