// What would go wrong if a recipient list were sent now, found before anything is sent:
// blank or malformed addresses, cells that hold several addresses, the same address
// twice, copies to no address, fields the template uses that some recipients' letters
// would leave empty, pictures that would not travel, attachments that are missing,
// cannot be read or are too large, and columns of the list that fill nothing. Each kind
// of problem is one finding: a sentence that names the first few places, and every
// place for the full list. The check takes time in proportion to the list, may run on
// a thread of its own, tells how far it is and stops when asked.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/charset.h"
#include "engine/letter_sources.h"
#include "engine/recipient_fields.h"
#include "engine/recipient_table.h"
#include "engine/substitution_list.h"
#include "mail/letter_message.h"

namespace quillory::mail {

// Watched and stopped from another thread while the check runs.
struct SendCheckProgress {
    std::atomic<std::size_t> done{0};  // steps taken, out of `total`
    std::atomic<std::size_t> total{0};
    std::atomic<bool> cancel{false};
};

struct SendCheckRequest {
    const std::vector<Recipient>& recipients;
    std::string_view workingTemplate;
    const SubstitutionList& substitutions;
    const LetterSources& boxes;  // the entry boxes, letter body and picture slots
    Charset templateCharset;
    // For a table: its rows are checked for more fields than the header has columns, its
    // reading doubts are told, and so is an address column found by its cells rather than
    // its title; `columns` tells which columns fill no box. Null for a one-address-a-line
    // list.
    const RecipientTable* table = nullptr;
    const ColumnMatch* columns = nullptr;
    // Which pictures the letters may send, as the send itself is told.
    PicturePolicy pictures;
    // The entry boxes' captions, by which the findings name them; a box without one is
    // named by its field.
    const std::vector<EntryCaption>* captions = nullptr;
    SendCheckProgress* progress = nullptr;
    // The Email page's Cc and Bcc boxes, for the recipients whose own cells give none.
    std::string cc = {};
    std::string bcc = {};
    // The folder a relative name in the Attachment column starts from (the list's), and
    // the largest total of attachments a letter may carry, in bytes (0: no limit).
    std::string listFolder = {};
    std::uint64_t attachmentLimit = 0;
};

struct SendCheckFinding {
    std::string summary;             // one sentence; it names at most the first few places
    std::vector<std::string> items;  // every place or address it is about, for the full list
    // The recipients it is about (their positions in the list, from 0) whose letters the
    // send can leave out; empty for a finding about the whole list.
    std::vector<std::size_t> recipients = {};
};

struct SendCheckResult {
    std::vector<SendCheckFinding> findings;  // empty when nothing would go wrong
    std::size_t letters = 0;                 // letters that would go out: recipients with a usable address
    std::size_t repeats = 0;                 // of those, recipients whose address an earlier one has
    bool table = false;                      // the list is a table: its recipients are rows, not lines
    bool cancelled = false;
    // Every recipient a finding names that the send can leave out, ascending, once each.
    std::vector<std::size_t> RecipientsToLeaveOut() const;
};

// A usable address: a mailbox with a bare address of the form local@domain, neither
// part empty, without blanks or control characters, and not longer than a mail server
// takes.
bool IsUsableAddress(std::string_view text);

// A text of the list as a finding shows it: control characters as their visible
// pictures (a NUL as U+2400), so that nothing after them is lost to a screen reader, and
// a long text cut to its beginning and its length.
std::string ShownValue(std::string_view text, std::size_t characters = 60);

// The findings, in this order: addresses, cells with several addresses, duplicates,
// copies (Cc and Bcc) that are no addresses, empty fields, pictures, attachments that
// cannot be attached or are too large together, the table's rows and columns. A field the template uses that
// no recipient's letter fills is no finding: the person left it empty on purpose.
SendCheckResult CheckBeforeSending(const SendCheckRequest& request);

}  // namespace quillory::mail
