#include "app/pdf_pages.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

PdfPages::PdfPages() : joined_(std::make_unique<QPDF>()) {
    joined_->emptyPDF();
}

PdfPages::~PdfPages() = default;

void PdfPages::Append(QByteArray pdf) {
    const QByteArray& kept = bytes_.emplace_back(std::move(pdf));
    auto source = std::make_unique<QPDF>();
    source->setSuppressWarnings(true);
    source->processMemoryFile("letter", kept.constData(), static_cast<size_t>(kept.size()));
    QPDFPageDocumentHelper target(*joined_);
    for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(*source).getAllPages())
        target.addPage(page, false);
    sources_.push_back(std::move(source));
}

QByteArray PdfPages::Joined() {
    QPDFWriter writer(*joined_);
    writer.setOutputMemory();
    writer.write();
    std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
    return QByteArray(reinterpret_cast<const char*>(buffer->getBuffer()),
                      static_cast<qsizetype>(buffer->getSize()));
}
