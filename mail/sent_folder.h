// Where a copy of a sent letter goes on the person's IMAP server: the server's name
// when the person leaves it to us, the folder a LIST reply marks as the Sent folder,
// and a folder name as IMAP writes it on the wire.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillory::mail {

// The IMAP server that goes with an SMTP server: "smtp.example.org" becomes
// "imap.example.org"; a name without an "smtp" label ("mail.example.org", an
// address) stays as it is. Blanks around the name are dropped.
std::string ImapHostFor(std::string_view smtpHost);

// One mailbox of a LIST reply: its name as the server wrote it (modified UTF-7) and
// whether its attributes hold \Sent.
struct ListedMailbox {
    std::string name;
    std::string delimiter;  // the hierarchy delimiter; empty for NIL
    bool sent = false;
};

// Reads one untagged line such as `* LIST (\HasNoChildren \Sent) "/" "Sent Items"`;
// nullopt for anything else (and for a name sent as a literal, which is not read).
std::optional<ListedMailbox> ParseListLine(std::string_view line);

// The folder for copies among the lines of a LIST reply: the first marked \Sent, else
// the first whose last level is named "Sent" (any case, such as "INBOX.Sent"); nullopt
// when there is neither.
std::optional<std::string> SentFolderOf(std::string_view listReply);

// A folder name as the person types it (UTF-8) in the modified UTF-7 of IMAP folder
// names: "Éléments envoyés" is "&AMk-l&AOk-ments envoy&AOk-s", "&" is "&-".
std::string ImapFolderName(std::string_view utf8);

} // namespace quillory::mail
