// Before a letter goes to a recipient list, one dialog names everything that would go
// wrong (blank, malformed or repeated addresses, fields left empty for some recipients,
// pictures that cannot be read, columns that fill nothing), and the person chooses to
// send anyway or to put it right first.
#pragma once

#include <string>
#include <vector>

#include "app/letter_session.h"
#include "engine/recipient_fields.h"

class QWidget;

// The findings for sending the letter made of `values` to `contents`; empty when nothing
// would go wrong.
std::vector<std::string> FindListProblems(const LetterSession& session, const LetterValues& values,
                                          const quillory::RecipientListContents& contents);

// True when there is nothing to tell, or when the person chose "Send anyway".
bool ConfirmListSend(QWidget* window, const std::vector<std::string>& findings);
