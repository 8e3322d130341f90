// Where a list send begins: the list opened as its recipients, and, when the list's
// journal tells of an earlier send of the same list, the person's choice: go on with
// those who do not have the letter yet, send to the failed ones only (and, when they ask,
// to those whose letter may or may not have arrived), or start again from the top.
#pragma once

#include <QMessageBox>
#include <QString>
#include <ctime>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "engine/recipient_fields.h"
#include "mail/list_sender.h"
#include "mail/recipient_source.h"

class QWidget;

// The recipients of a list file as a send reads them: an address-a-line list is read as
// it goes (a long one never sits in memory), a table's rows are read at once with the
// values their columns give the boxes.
struct ListToSend {
    std::unique_ptr<quillory::mail::RecipientSource> recipients;
    bool table = false;
};

// The list read from `path` as a send goes through it: a table's rows as read; an
// address list's lines are let go and read again from the file as the send goes.
ListToSend ListToSendFrom(quillory::RecipientListContents contents, const QString& path);

struct ListSendStart {
    bool go = true;  // false: the person cancelled
    quillory::mail::ListStart start = quillory::mail::ListStart::FromTheTop;
};

// The question, when the journal of `listFile` (beside it or in the state folder) tells
// of a send that left anyone without the letter. The question names what the journal
// holds that the list does not explain.
ListSendStart ChooseListSendStart(QWidget* window, quillory::mail::RecipientSource& recipients,
                                  const QString& listFile);

// When the latest send of a list stopped: the time of its journal's last change; nothing
// without a journal.
std::optional<std::time_t> ListSendStopped(const QString& listFile);

// "12 minutes ago", "2 hours ago", "3 days ago", as a person says it.
QString TimeAgo(std::time_t when, std::time_t now);
// "It stopped 12 minutes ago after 12 of 30." (how many addresses have the letter of all
// those that get one).
QString StoppedSentence(const quillory::mail::JournalReview& review, std::optional<std::time_t> stopped,
                        std::time_t now);

// The choices the question offers for the list and its journal: a button's answer and
// its text, and the words the question names it with.
struct ListSendChoice {
    QMessageBox::StandardButton answer;
    QString button;
    QString named;
};
std::vector<ListSendChoice> ListSendChoices(const quillory::mail::JournalReview& review);

// What the question says about the list and its journal, naming the choices offered.
QString ListSendQuestion(const quillory::mail::JournalReview& review, std::optional<std::time_t> stopped,
                         std::time_t now = std::time(nullptr));
