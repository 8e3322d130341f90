// The letter sent as a PDF attachment instead of as the message: each recipient's
// letter is printed to a PDF when the send begins, kept in a folder of the send, and
// attached to a short message that a letter body file holds. The PDF's file in that
// folder is named by the recipient's address and values, so a list reordered or mended
// since the send began still finds each letter.
#pragma once

#include <string>
#include <string_view>

#include "engine/recipient_fields.h"

namespace quillory::mail {

// The name of the file in a send's PDF folder that holds `recipient`'s letter:
// "<print of the row's values>-<print of the address>.pdf", 16 hex digits each.
std::string LetterPdfFile(const Recipient& recipient);

// The file of `folder` that holds the recipient's letter (a path), empty when there is
// none: the one LetterPdfFile names, or, for a row whose address was mended since the
// letters were printed, the one file printed for the same values. A list of bare
// addresses has one letter for all, so any of its files will do.
std::string FindLetterPdf(const std::string& folder, const Recipient& recipient);

// The name the recipient sees: "<template> - <person>.pdf", such as "ENBirthday - Anna
// Miller.pdf". Characters a file name cannot hold on the usual systems become "_", and
// a long person's name is cut; without a person, "<template>.pdf".
std::string LetterPdfName(std::string_view templateName, std::string_view person);

// The message that carries the PDF: `fragment` (a letter body file's HTML, in
// `charset`) as a whole page in that charset.
std::string MessageWithPdf(std::string_view fragment, std::string_view charset);

} // namespace quillory::mail
