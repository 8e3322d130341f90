// The recipients of a list as a send goes through them: an address-a-line list read from
// its file as it goes (a long list never sits in memory), or a table's rows already read.
// Each recipient has its number in the list: the line of an address list, the row of a
// table below its header; the send journal names recipients by that number and their address.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "engine/charset.h"
#include "engine/recipient_fields.h"
#include "engine/recipient_list_reader.h"

namespace quillory::mail {

class RecipientSource {
public:
    virtual ~RecipientSource() = default;
    // How many recipients the list holds.
    virtual std::size_t Count() const = 0;
    // Back before the first recipient.
    virtual void Restart() = 0;
    // The next recipient and its number (from 1); false after the last.
    virtual bool Next(Recipient& recipient, std::size_t& number) = 0;
};

// A one-address-a-line file: each line as it stands, in UTF-8, without values. Throws
// FileReadError when the file cannot be read.
class AddressLineSource : public RecipientSource {
public:
    explicit AddressLineSource(std::string path);
    std::size_t Count() const override { return summary_.lines; }
    void Restart() override;
    bool Next(Recipient& recipient, std::size_t& number) override;

private:
    std::string path_;
    RecipientListSummary summary_;
    std::unique_ptr<RecipientListReader> reader_;
    std::string line_;
};

// Recipients held in memory, such as the rows of a table, numbered from 1.
class RecipientVectorSource : public RecipientSource {
public:
    explicit RecipientVectorSource(std::vector<Recipient> recipients) : recipients_(std::move(recipients)) {}
    std::size_t Count() const override { return recipients_.size(); }
    void Restart() override { next_ = 0; }
    bool Next(Recipient& recipient, std::size_t& number) override;

private:
    std::vector<Recipient> recipients_;
    std::size_t next_ = 0;
};

}  // namespace quillory::mail
