// The letter message as it goes on the wire: MIME with CR LF line ends everywhere.
#pragma once

#include <ctime>
#include <string>

#include "mail/letter_message.h"

namespace quillory::mail {

// The whole message, headers and body, ready to be handed to TransmitMessage (which
// takes care of SMTP's dot-stuffing). Reads the picture files now; SendError of kind
// Picture when one cannot be read. `date` goes into the Date header in local time.
// The message's Cc mailboxes go into the Cc: header, its blind copies nowhere. With
// attachments (`message.attachments`: a name, a type and the bytes, from a file by
// ReadAttachmentFile or made by the program) the message is multipart/mixed: the letter
// first, then each attachment with "Content-Disposition: attachment".
std::string WriteMessage(const LetterMessage& message, std::time_t date);

} // namespace quillory::mail
