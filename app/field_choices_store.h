// Where the person's choice of columns for a recipient list is kept, so that it holds the
// next time the list is used, after a restart too: one small file per list in the folder
// "field-matching" beside qlr.ini (the per-user settings folder of an installed program),
// named after the list's full path, with a part per template.
#pragma once

#include <QString>
#include <optional>

#include "engine/field_choices.h"

class LetterSession;

// The file that keeps the choices for the list.
QString FieldChoicesFile(const LetterSession& session, const QString& listPath);

// The boxes' columns chosen for the list and the session's template; nothing when the
// person never chose them (or the file cannot be read).
std::optional<quillory::BoxChoices> StoredFieldChoices(const LetterSession& session, const QString& listPath);

// Keeps the choice for the list and the session's template, beside those for other
// templates. Returns a sentence when the file cannot be written, else an empty text.
QString StoreFieldChoices(const LetterSession& session, const QString& listPath,
                          const quillory::BoxChoices& choices);
