// The pages of several PDF files joined into one file, in the order they were added, as
// every letter of a list is printed into one PDF: each letter keeps its own pages, so
// each starts on a new page and looks as it does printed alone.
#pragma once

#include <QByteArray>
#include <deque>
#include <memory>

class QPDF;

class PdfPages {
public:
    PdfPages();
    ~PdfPages();

    // Adds the pages of one PDF file; throws std::exception when it cannot be read as one.
    void Append(QByteArray pdf);
    // The joined file.
    QByteArray Joined();

private:
    std::unique_ptr<QPDF> joined_;
    // The files whose pages were added: their objects are copied when the joined file is
    // written, so they stay until then.
    std::deque<QByteArray> bytes_;
    std::deque<std::unique_ptr<QPDF>> sources_;
};
