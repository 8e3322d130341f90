// The From: and To: texts as a person types them: a bare address
// ("kate@example.org") or one with a display name ("Kate Miller <kate@example.org>",
// "\"Miller, Kate\" <kate@example.org>").
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillory::mail {

struct Mailbox {
    std::string name;     // UTF-8; empty when none was given
    std::string address;  // the bare address, without angle brackets
};

// The first mailbox the text names; nothing when it names none (an empty text, "<<<").
std::optional<Mailbox> ParseMailbox(std::string_view text);

// How many mailboxes the text names: "a@example.org, Bo <b@example.org>" names two.
std::size_t CountMailboxes(std::string_view text);

// The address that goes to the server: the mailbox's bare address, or, when the text
// names no mailbox, the text itself without surrounding blanks.
std::string EnvelopeAddress(std::string_view text);

// The mailboxes of a Cc or Bcc text as typed, each as it stands without surrounding
// blanks: separated by "," or ";" (not inside quotes or angle brackets) or by " ::: " as
// contact exports join addresses. "Miller, Kate" <k@example.org>; bo@example.org gives two.
std::vector<std::string> SplitAddressList(std::string_view text);

// A line break, tab or other control character. Such an address must never reach the
// server: a line break there would end the command and start another.
bool HasControlCharacter(std::string_view text);

// The sentence that an address with such a character is refused with: "The recipient
// address "ann@example.org␣RCPT TO:…" contains a line break or another control
// character, so nothing was sent to it.", each control character shown as "␣" so that
// the sentence stays one line. `what` names the address ("recipient address", "address").
std::string ControlCharacterSentence(std::string_view address, std::string_view what = "recipient address");

}  // namespace quillory::mail
