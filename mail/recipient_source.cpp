/*
 * Hands a send its recipients one at a time, either read line by line from an address file or
 * taken from a vector in memory.
 */
#include "mail/recipient_source.h"

namespace quillory::mail {

AddressLineSource::AddressLineSource(std::string path)
    : path_(std::move(path)), summary_(SummariseRecipientList(path_)) {
    Restart();
}

void AddressLineSource::Restart() {
    // Restarting opens a fresh reader at the file's first line.
    reader_ = std::make_unique<RecipientListReader>(path_);
}

bool AddressLineSource::Next(Recipient& recipient, std::size_t& number) {
    if (!reader_->Next(line_)) return false;
    number = reader_->LineNumber();
    recipient.address = ToUtf8(line_, summary_.charset);
    recipient.values.clear();
    recipient.where = "line " + std::to_string(number);
    return true;
}

bool RecipientVectorSource::Next(Recipient& recipient, std::size_t& number) {
    if (next_ >= recipients_.size()) return false;
    recipient = recipients_[next_++];
    // next_ has already moved on, so the first recipient gets number 1.
    number = next_;
    return true;
}

}  // namespace quillory::mail
