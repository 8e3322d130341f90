// Where the send journal of a list is kept: beside the list as "<list>.journal", or,
// where that cannot be done safely (a folder that cannot be written, a symbolic link or
// anything but a plain file in the journal's place), in the person's state folder
// ($XDG_STATE_HOME, else ~/.local/state) under quillory/journals, named after the list
// and keyed by the list's full path. A journal is never written through a link.
#pragma once

#include <functional>
#include <string>

#include "mail/send_journal.h"

namespace quillory::mail {

struct JournalPlaces {
    std::string beside;  // the list's path + ".journal"
    std::string kept;    // in the state folder; empty when no state folder is known
    // The journal of the list's latest send: the state folder's when there is one.
    std::string Current() const;
};

JournalPlaces JournalPlacesFor(const std::string& listPath);

// The per-user folder journals go to when they cannot stay beside their list; empty
// when neither XDG_STATE_HOME nor a home folder is known.
std::string JournalStateFolder();

// Opens the journal a send writes to. `fresh`: a new, empty journal that replaces the
// old one (beside the list where that is safe, the state folder's one dropped then;
// otherwise the state folder's). Otherwise the current journal goes on; when it cannot
// be appended to safely, a new one in the state folder takes over, and `carryOver`
// writes into it what the old one knew. Throws FileCreateError when no place will do.
SendJournal OpenJournalForSend(const JournalPlaces& places, bool fresh,
                               const std::function<void(SendJournal&)>& carryOver);

} // namespace quillory::mail
