/*
 * Streams a recipient list file line by line and sizes it up. The constructor reads a head of up
 * to 4096 bytes to recognise the mark and encoding, then seeks past the mark. Next looks in
 * buffer_ for CR or LF; when there is none, Fill drops the text already handed out and appends the
 * next chunk, decoded from UTF-16 when needed. SummariseRecipientList makes up to three passes,
 * each with a fresh reader.
 */
#include "engine/recipient_list_reader.h"

#include "engine/errors.h"
#include "engine/text_util.h"

namespace quillory {

RecipientListReader::RecipientListReader(const std::string& path, std::size_t chunkSize)
    : path_(path), in_(path, std::ios::binary), chunkSize_(chunkSize == 0 ? 1 : chunkSize) {
    if (!in_) throw FileReadError(path);
    std::string head(4096, '\0');
    in_.read(head.data(), static_cast<std::streamsize>(head.size()));
    if (in_.bad()) throw FileReadError(path_);
    head.resize(static_cast<std::size_t>(in_.gcount()));
    start_ = RecognizeListStart(head);
    // A file shorter than the head sets the stream's fail bits, and seekg would fail without this
    // clear.
    in_.clear();
    in_.seekg(static_cast<std::streamoff>(start_.markLength));
    if (start_.encoding == ListEncoding::Utf16Le || start_.encoding == ListEncoding::Utf16Be)
        utf16_ = std::make_unique<Utf16Decoder>(start_.encoding == ListEncoding::Utf16Be,
                                                std::string(FileNameOf(path_)));
}

bool RecipientListReader::Fill() {
    // Only the unread rest stays, so the buffer holds no more than a line and a chunk.
    buffer_.erase(0, at_);
    at_ = 0;
    chunk_.resize(chunkSize_);
    in_.read(chunk_.data(), static_cast<std::streamsize>(chunkSize_));
    chunk_.resize(static_cast<std::size_t>(in_.gcount()));
    if (in_.bad()) throw FileReadError(path_);
    if (!utf16_) {
        buffer_ += chunk_;
        return !chunk_.empty();
    }
    if (chunk_.empty()) {
        utf16_->Finish();
        return false;
    }
    utf16_->Decode(chunk_, buffer_);
    return true;  // a piece of one byte may give no character yet
}

bool RecipientListReader::Next(std::string& line) {
    for (std::size_t searched = at_;;) {
        // A CR ended the last line at the buffer's end; an LF at the start of the new text belongs
        // to that line end.
        if (skipLf_ && at_ < buffer_.size()) {
            skipLf_ = false;
            if (buffer_[at_] == '\n') ++at_;
            searched = at_;
        }
        std::size_t end = buffer_.find_first_of("\r\n", searched);
        if (end != std::string::npos) {
            line.assign(buffer_, at_, end - at_);
            at_ = end + 1;
            // CR LF is one line end: for "a\r\nb" the line is "a" and at_ moves on to "b".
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
        // At the end of the file, "a\nb" gives "b" as the last line, but "a\n" gives no empty
        // line, because at_ is already at the end.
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
    std::string name(FileNameOf(path));
    RecipientListReader reader(path);
    RecipientListSummary summary;
    bool utf8 = true, nul = false;
    // Line ends are ASCII and never part of a UTF-8 sequence: line by line is the same
    // test as over the whole file.
    for (std::string line; reader.Next(line);) {
        utf8 = utf8 && IsValidUtf8(line);
        nul = nul || Contains(line, std::string_view("\0", 1));
    }
    summary.lines = reader.LineNumber();
    // A NUL refuses the file even when the rest is valid UTF-8.
    if (nul) throw RecipientListError(NotTextRefusal(name));
    if (utf8) return summary;
    // With a UTF-8 mark, invalid bytes are refused rather than taken as some other charset.
    if (reader.Encoding() == ListEncoding::Utf8WithMark) throw RecipientListError(UndecodableRefusal(name, "UTF-8"));

    ListCharsetGuess guess;
    RecipientListReader again(path);
    for (std::string line; again.Next(line);) {
        guess.Feed(line);
        // Each line is followed by an LF, so the guess sees the text with its line ends in one
        // form.
        guess.Feed("\n");
    }
    summary.charset = guess.Result(name);
    // Windows-1252 is returned without a check pass; any other guessed charset must decode every
    // line strictly.
    if (summary.charset == Charset::Windows1252) return summary;
    RecipientListReader check(path);
    for (std::string line; check.Next(line);)
        if (!ToUtf8Strictly(line, summary.charset))
            throw RecipientListError(UndecodableRefusal(name, summary.charset.Name()));
    return summary;
}

} // namespace quillory
