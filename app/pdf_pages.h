// Every letter of a list printed into one PDF file, joined as the letters come: each
// letter's pages are written to the file at once and its PDF let go, so the memory a
// long list needs stays that of one letter (plus a few bytes per object written). Each
// letter keeps its own pages, so each starts on a new page and looks as it does printed
// alone.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

#include <stdexcept>

class QIODevice;

// The joined file could not be written; what() is the system's reason.
class PdfWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class PdfPages {
public:
    // Writes to `out`, which must be open for writing and stay so until Finish().
    explicit PdfPages(QIODevice& out);

    // Adds the pages of one PDF file; throws std::exception when it cannot be read as
    // one, PdfWriteError when the output cannot be written.
    void Append(const QByteArray& pdf);
    // Writes the page tree, the document's title and the cross-reference table; throws
    // PdfWriteError when they cannot be written.
    void Finish(const QString& title);

    int PageCount() const { return static_cast<int>(pages_.size()); }

private:
    void Write(const std::string& text);
    void Write(const char* data, std::size_t size);
    int NewObject();
    void BeginObject(int object);

    QIODevice& out_;
    std::uint64_t written_ = 0;
    std::vector<std::uint64_t> offsets_;  // by object number - 1
    std::vector<int> pages_;              // the page objects, in order
};
