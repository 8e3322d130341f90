/*
 * Keeps the source box light by replacing the part after the comma of each long data: address with
 * a numbered marker, while kept_ maps each marker back to the text it replaced. Shortened runs in
 * SetLetter and on every paste. Restored runs in Letter() and when a selection is copied, so text
 * taken out that way carries the full data. The "data:" prefix and the media type stay visible.
 */
#include "editor/letter_source_box.h"

#include <QMimeData>
#include <algorithm>

namespace {

// Shortened leaves any text containing this prefix untouched, so typed text can never be mistaken
// for a marker it made.
const QString kStandInStart = QStringLiteral("[long data ");

// Characters that end a data: address in HTML source and in text.
bool EndsAddress(QChar c) {
    // In printable ASCII, only quotes, angle brackets, a closing parenthesis and a backtick end an
    // address. Outside that range, any whitespace does, including a newline.
    const char16_t u = c.unicode();
    if (u > u' ' && u < 0x7f)
        return u == u'"' || u == u'\'' || u == u'<' || u == u'>' || u == u')' || u == u'`';
    return c.isSpace();
}

// Where the comma that ends the media type of the data: address at `at` lies; -1 when
// the text there is no data: address.
qsizetype MediaTypeEnd(const QString& text, qsizetype at) {
    constexpr qsizetype kLongestMediaType = 256;
    // The comma must come within 256 characters after "data:", which keeps the scan short where
    // "data:" begins no address.
    const qsizetype limit = std::min(text.size(), at + 5 + kLongestMediaType);
    for (qsizetype i = at + 5; i < limit; ++i) {
        if (text[i] == u',') return i;
        if (EndsAddress(text[i])) return -1;
    }
    return -1;
}

}  // namespace

void LetterSourceBox::SetLetter(const QString& letter) {
    kept_.clear();
    setPlainText(Shortened(letter));
}

QString LetterSourceBox::Shortened(const QString& text) {
    // A text that already holds something like a stand-in is shown as it is, so that
    // restoring can never change it.
    if (text.contains(kStandInStart)) return text;
    QString shown;
    qsizetype copied = 0;
    for (qsizetype at = text.indexOf(u"data:", 0, Qt::CaseInsensitive); at >= 0;
         at = text.indexOf(u"data:", at, Qt::CaseInsensitive)) {
        const qsizetype comma = MediaTypeEnd(text, at);
        if (comma < 0) {
            at += 5;
            continue;
        }
        qsizetype end = comma + 1;
        while (end < text.size() && !EndsAddress(text[end])) ++end;
        // Payloads of 4096 characters or more are shortened. 6,000,000 characters show as "6.0 MB"
        // and 50,000 as "50 kB".
        if (end - comma - 1 >= kShortenFrom) {
            const qsizetype size = end - comma - 1;
            const QString shownSize = size < 1000000 ? QString("%1 kB").arg(size / 1000)
                                                     : QString("%1 MB").arg(double(size) / 1e6, 0, 'f', 1);
            QString standIn =
                QString("%1%2, %3, not shown]").arg(kStandInStart).arg(++lastNumber_).arg(shownSize);
            kept_.insert(standIn, text.mid(comma + 1, size));
            shown += QStringView(text).mid(copied, comma + 1 - copied);
            shown += standIn;
            copied = end;
        }
        // Scanning resumes at the end of the address, whether it was shortened or not.
        at = end;
    }
    // copied is still 0 when nothing was shortened, so the text comes back unchanged.
    if (copied == 0) return text;
    shown += QStringView(text).mid(copied);
    return shown;
}

QString LetterSourceBox::Restored(const QString& text) const {
    if (kept_.isEmpty()) return text;
    QString full;
    qsizetype copied = 0;
    for (qsizetype at = text.indexOf(kStandInStart); at >= 0; at = text.indexOf(kStandInStart, at)) {
        const qsizetype close = text.indexOf(u']', at);
        // A marker prefix with no closing bracket ends the scan. Unknown bracketed text is skipped
        // past its bracket.
        if (close < 0) break;
        auto found = kept_.constFind(text.mid(at, close + 1 - at));
        if (found == kept_.constEnd()) {
            at = close;
            continue;
        }
        full += QStringView(text).mid(copied, at - copied);
        full += *found;
        copied = at = close + 1;
    }
    if (copied == 0) return text;
    full += QStringView(text).mid(copied);
    return full;
}

QMimeData* LetterSourceBox::createMimeDataFromSelection() const {
    auto* data = new QMimeData;
    data->setText(Restored(textCursor().selectedText().replace(QChar::ParagraphSeparator, u'\n')));
    return data;
}

void LetterSourceBox::insertFromMimeData(const QMimeData* source) {
    if (!source->hasText()) return QPlainTextEdit::insertFromMimeData(source);
    QMimeData shortened;
    shortened.setText(Shortened(source->text()));
    QPlainTextEdit::insertFromMimeData(&shortened);
}
