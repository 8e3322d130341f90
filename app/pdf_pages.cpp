/*
 * Joins several PDF files into one output device as they arrive. The constructor writes the header
 * and reserves objects 1 to 3. Each Append parses one letter with qpdf and gives its pages and
 * everything reachable from them new numbers through LetterObjects, writing each object at once
 * and recording its byte offset. Finish writes the page tree, catalogue and information objects
 * into the reserved numbers, then the cross-reference table built from the offsets. Calls must be
 * the constructor, any number of Appends, then one Finish.
 */
#include "app/pdf_pages.h"

#include <QIODevice>
#include <algorithm>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <stdexcept>

namespace {

// The objects the joined file always has: its catalogue, page tree and information.
constexpr int kCatalog = 1, kPageTree = 2, kInformation = 3;

// A text as a PDF text string: UTF-16BE with its byte-order mark, in hexadecimal.
std::string PdfTextString(const QString& text) {
    // Each UTF-16 code unit becomes four hex digits, so "Q" gives "<FEFF0051>"; a character
    // outside the Basic Multilingual Plane becomes two units, its surrogate pair.
    static const char digits[] = "0123456789ABCDEF";
    std::string hex = "<FEFF";
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        for (int shift = 12; shift >= 0; shift -= 4) hex += digits[(unit >> shift) & 0xF];
    }
    return hex + ">";
}

// One letter's objects, renumbered into the joined file as they are written.
class LetterObjects {
public:
    // `newObject` hands out the joined file's next free object number.
    explicit LetterObjects(std::function<int()> newObject) : newObject_(std::move(newObject)) {}

    // The joined file's number for a letter's object, queued for writing when new.
    int Number(QPDFObjectHandle object) {
        // Objects are keyed by number and generation, so every reference to a shared object reuses
        // one new number and the object is queued only once per letter.
        auto [at, added] = numbers_.try_emplace(object.getObjGen(), 0);
        if (added) {
            at->second = newObject_();
            queue_.push_back(object);
        }
        return at->second;
    }
    // The queue is first in, first out; unparsing an object can queue more, so draining it writes
    // everything reachable from the pages.
    bool Next(QPDFObjectHandle& object) {
        if (queue_.empty()) return false;
        object = queue_.front();
        queue_.pop_front();
        return true;
    }

    // A value as PDF text, its references renumbered; `body` writes an object's own
    // value rather than a reference to it.
    void Unparse(QPDFObjectHandle value, std::string& text, bool body = false) {
        // References are always written with generation 0, because the joined file gives every
        // object a fresh number.
        if (value.isIndirect() && !body) {
            text += std::to_string(Number(value)) + " 0 R";
        } else if (value.isDictionary()) {
            UnparseDictionary(value, text);
        } else if (value.isArray()) {
            text += '[';
            // Each item is followed by a space, so an array of a reference mapped to 12 and the
            // number 0 becomes "[12 0 R 0 ]".
            for (QPDFObjectHandle item : value.aitems()) {
                Unparse(item, text);
                text += ' ';
            }
            text += ']';
        } else {
            text += value.unparseResolved();
        }
    }
    // A dictionary; a page's /Parent names the joined file's page tree instead of the
    // letter's, and a stream's /Length is the length of its data as written.
    void UnparseDictionary(QPDFObjectHandle dictionary, std::string& text, bool page = false,
                           long long streamLength = -1) {
        text += "<<";
        for (auto& [key, value] : dictionary.ditems()) {
            // Dropping /Parent keeps the letter's own page tree from being reached through its
            // pages.
            if (page && key == "/Parent") continue;
            // The original /Length is replaced, since it may itself be a reference and the data
            // written is the raw buffer.
            if (streamLength >= 0 && key == "/Length") continue;
            text += QPDFObjectHandle::newName(key).unparse();
            text += ' ';
            Unparse(value, text);
            text += ' ';
        }
        if (page) text += "/Parent " + std::to_string(kPageTree) + " 0 R ";
        if (streamLength >= 0) text += "/Length " + std::to_string(streamLength) + ' ';
        text += ">>";
    }

private:
    std::function<int()> newObject_;
    // Each letter's map is separate, so objects are never shared between letters.
    std::map<QPDFObjGen, int> numbers_;
    std::deque<QPDFObjectHandle> queue_;
};

} // namespace

PdfPages::PdfPages(QIODevice& out) : out_(out) {
    // Offsets 1 to 3 stay 0 until Finish writes those objects, and NewObject hands out numbers
    // from 4 on.
    offsets_.resize(kInformation);
    // The second header line is a comment of bytes above 127, marking the file as binary.
    Write("%PDF-1.7\n%\xE2\xE3\xCF\xD3\n");
}

// `written_` grows only after a complete write, so the offsets recorded from it match the bytes in
// the output.
void PdfPages::Write(const char* data, std::size_t size) {
    if (out_.write(data, static_cast<qint64>(size)) != static_cast<qint64>(size))
        throw PdfWriteError(out_.errorString().toStdString());
    written_ += size;
}

void PdfPages::Write(const std::string& text) { Write(text.data(), text.size()); }

// The new number is the vector's new size; the first call gives 4 and is stored at index 3.
int PdfPages::NewObject() {
    offsets_.push_back(0);
    return static_cast<int>(offsets_.size());
}

void PdfPages::BeginObject(int object) {
    // The offset is that of the "N 0 obj" line itself, as the cross-reference table requires.
    offsets_[static_cast<std::size_t>(object - 1)] = written_;
    Write(std::to_string(object) + " 0 obj\n");
}

void PdfPages::Append(const QByteArray& pdf) {
    QPDF letter;
    letter.setSuppressWarnings(true);
    // Input that qpdf cannot read as a PDF throws here, before anything of this letter is written.
    letter.processMemoryFile("letter", pdf.constData(), static_cast<std::size_t>(pdf.size()));
    // Resources and page sizes given once for a whole page tree go onto each page.
    letter.pushInheritedAttributesToPage();
    LetterObjects objects([this] { return NewObject(); });
    std::vector<QPDFObjGen> pageObjects;
    // Pages are numbered before any other object, so they are queued first and `pages_` keeps
    // their order.
    for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(letter).getAllPages()) {
        pageObjects.push_back(page.getObjectHandle().getObjGen());
        pages_.push_back(objects.Number(page.getObjectHandle()));
    }
    QPDFObjectHandle object;
    std::string text;
    while (objects.Next(object)) {
        const int number = objects.Number(object);
        text.clear();
        if (object.isStream()) {
            // The raw, still-encoded data is copied with /Filter and /DecodeParms as they stand,
            // so the declared length is that buffer's size.
            std::shared_ptr<Buffer> data = object.getRawStreamData();
            objects.UnparseDictionary(object.getDict(), text, false, static_cast<long long>(data->getSize()));
            text += "\nstream\n";
            BeginObject(number);
            Write(text);
            Write(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
            Write("\nendstream\nendobj\n");
            continue;
        }
        // A page's dictionary needs its /Parent replaced, so pages are told apart by the object
        // and generation numbers collected above.
        const bool page = std::find(pageObjects.begin(), pageObjects.end(), object.getObjGen()) != pageObjects.end();
        if (page)
            objects.UnparseDictionary(object, text, true);
        else
            objects.Unparse(object, text, true);
        BeginObject(number);
        Write(text);
        Write("\nendobj\n");
    }
}

void PdfPages::Finish(const QString& title) {
    std::string kids;
    for (int page : pages_) kids += std::to_string(page) + " 0 R ";
    BeginObject(kPageTree);
    // With no letters appended, the tree is "/Kids [] /Count 0".
    Write("<</Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages_.size()) + ">>\nendobj\n");
    BeginObject(kCatalog);
    Write("<</Type /Catalog /Pages " + std::to_string(kPageTree) + " 0 R>>\nendobj\n");
    BeginObject(kInformation);
    Write("<</Title " + PdfTextString(title) + " /Producer " + PdfTextString("Quillory") + ">>\nendobj\n");
    // startxref must give the offset of the "xref" keyword, taken before the table is written.
    const std::uint64_t table = written_;
    // The count includes free entry 0: three reserved objects and seven from letters give "0 11".
    std::string xref = "xref\n0 " + std::to_string(offsets_.size() + 1) + "\n0000000000 65535 f\r\n";
    char entry[32];
    for (std::uint64_t offset : offsets_) {
        // Each entry is exactly 20 bytes: ten zero-padded digits, the generation, "n" and CR LF.
        std::snprintf(entry, sizeof entry, "%010llu 00000 n\r\n", static_cast<unsigned long long>(offset));
        xref += entry;
    }
    Write(xref);
    Write("trailer\n<</Size " + std::to_string(offsets_.size() + 1) + " /Root " + std::to_string(kCatalog) +
          " 0 R /Info " + std::to_string(kInformation) + " 0 R>>\nstartxref\n" + std::to_string(table) +
          "\n%%EOF\n");
}
