#include "engine/recipient_list_reader.h"

#include "engine/errors.h"

namespace quillory {

RecipientListReader::RecipientListReader(const std::string& path, std::size_t chunkSize)
    : path_(path), in_(path, std::ios::binary), chunkSize_(chunkSize == 0 ? 1 : chunkSize) {
    if (!in_) throw FileReadError(path);
}

bool RecipientListReader::Fill() {
    buffer_.erase(0, at_);
    at_ = 0;
    std::size_t kept = buffer_.size();
    buffer_.resize(kept + chunkSize_);
    in_.read(buffer_.data() + kept, static_cast<std::streamsize>(chunkSize_));
    buffer_.resize(kept + static_cast<std::size_t>(in_.gcount()));
    if (in_.bad()) throw FileReadError(path_);
    return buffer_.size() > kept;
}

bool RecipientListReader::Next(std::string& line) {
    for (std::size_t searched = at_;;) {
        if (skipLf_ && at_ < buffer_.size()) {
            skipLf_ = false;
            if (buffer_[at_] == '\n') ++at_;
            searched = at_;
        }
        std::size_t end = buffer_.find_first_of("\r\n", searched);
        if (end != std::string::npos) {
            line.assign(buffer_, at_, end - at_);
            at_ = end + 1;
            if (buffer_[end] == '\r') {
                if (at_ < buffer_.size())
                    at_ += buffer_[at_] == '\n';
                else
                    skipLf_ = true;  // a LF may begin the next chunk
            }
            ++lineNumber_;
            return true;
        }
        searched = buffer_.size() - at_;  // where the search goes on once Fill moved the rest to the front
        if (!Fill()) {
            if (at_ == buffer_.size()) return false;
            line.assign(buffer_, at_, std::string::npos);  // the last line, without a line end
            at_ = buffer_.size();
            ++lineNumber_;
            return true;
        }
    }
}

RecipientListSummary SummariseRecipientList(const std::string& path) {
    RecipientListReader reader(path);
    RecipientListSummary summary;
    bool utf8 = true;
    // Line ends are ASCII and never part of a UTF-8 sequence: line by line is the same
    // test as over the whole file.
    for (std::string line; reader.Next(line);) utf8 = utf8 && IsValidUtf8(line);
    summary.lines = reader.LineNumber();
    summary.charset = utf8 ? Charset::Utf8 : Charset::Windows1252;
    return summary;
}

} // namespace quillory
