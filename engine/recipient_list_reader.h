// Reading a recipient list file as it goes, for lists too long to hold in memory: the
// same lines as ReadRecipientList gives for the whole file's text, one at a time. A
// byte-order mark is dropped and UTF-16 comes out as UTF-8, a piece at a time, so memory
// stays bounded by a chunk and a line.
#pragma once

#include <cstddef>
#include <fstream>
#include <memory>
#include <string>

#include "engine/charset.h"
#include "engine/recipient_list_text.h"

namespace quillory {

class RecipientListReader {
public:
    // Throws FileReadError when the file cannot be opened. `chunkSize`: bytes read at a
    // time.
    explicit RecipientListReader(const std::string& path, std::size_t chunkSize = 64 * 1024);

    // The next line, without its line end; false after the last one. Throws
    // FileReadError when reading fails part way, RecipientListError for UTF-16 that does
    // not decode.
    bool Next(std::string& line);
    // Lines handed out so far: the number of the last line given.
    std::size_t LineNumber() const { return lineNumber_; }
    // How the file is stored, as its first bytes show. Lines of UTF-16 come out as UTF-8;
    // others as the file has them (after a UTF-8 byte-order mark).
    ListEncoding Encoding() const { return start_.encoding; }

private:
    bool Fill();

    std::string path_;
    std::ifstream in_;
    ListStart start_;
    std::unique_ptr<Utf16Decoder> utf16_;
    std::string chunk_;
    std::string buffer_;
    std::size_t at_ = 0;
    std::size_t chunkSize_;
    std::size_t lineNumber_ = 0;
    bool skipLf_ = false;  // the last line ended with CR at the end of a chunk
};

struct RecipientListSummary {
    std::size_t lines = 0;
    Charset charset = Charset::Utf8;  // of the lines the reader hands out
};

// A pass over the file that counts its lines and finds their charset as
// DecodeRecipientList does for the whole file (one or two more passes for a file that is
// neither UTF-8 nor UTF-16), keeping no more than a chunk and a line in memory. Throws
// RecipientListError naming the file for one that is not text in a charset read here.
RecipientListSummary SummariseRecipientList(const std::string& path);

} // namespace quillory
