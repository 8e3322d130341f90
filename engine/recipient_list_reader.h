// Reading a recipient list file as it goes, for lists too long to hold in memory: the
// same lines as ReadRecipientList gives for the whole file, one at a time.
#pragma once

#include <cstddef>
#include <fstream>
#include <string>

#include "engine/charset.h"

namespace quillory {

class RecipientListReader {
public:
    // Throws FileReadError when the file cannot be opened. `chunkSize`: bytes read at a
    // time.
    explicit RecipientListReader(const std::string& path, std::size_t chunkSize = 64 * 1024);

    // The next line, without its line end; false after the last one. Throws
    // FileReadError when reading fails part way.
    bool Next(std::string& line);
    // Lines handed out so far: the number of the last line given.
    std::size_t LineNumber() const { return lineNumber_; }

private:
    bool Fill();

    std::string path_;
    std::ifstream in_;
    std::string buffer_;
    std::size_t at_ = 0;
    std::size_t chunkSize_;
    std::size_t lineNumber_ = 0;
    bool skipLf_ = false;  // the last line ended with CR at the end of a chunk
};

struct RecipientListSummary {
    std::size_t lines = 0;
    Charset charset = Charset::Utf8;  // as DetectTextCharset finds it for the whole file
};

// One pass over the file that counts its lines and finds its charset, keeping no more
// than a chunk and a line in memory.
RecipientListSummary SummariseRecipientList(const std::string& path);

} // namespace quillory
