/*
 * Decides how a send to a list begins when an earlier send left a journal for it.
 * ChooseListSendStart reviews the journal against the recipients and returns the default start,
 * from the top, when there is nothing to resume. Otherwise it asks, using buttons from
 * ListSendChoices and text from ListSendQuestion, and maps the answer to a ListStart.
 * ListToSendFrom turns parsed list contents into a recipient source: a table keeps its recipients
 * in memory, while an address list is read again line by line from its file. Counts and times are
 * written in English with grouped digits.
 */
#include "app/list_send_start.h"

#include <malloc.h>
#include <sys/stat.h>

#include <algorithm>

#include <QLocale>
#include <QStringList>

#include "mail/send_journal.h"
#include "mail/send_journal_place.h"
#include "ui/message_boxes.h"
#include "ui/text_codec.h"

using quillory::mail::ListStart;

ListToSend ListToSendFrom(quillory::RecipientListContents contents, const QString& path) {
    ListToSend list;
    list.table = contents.table.has_value();
    if (list.table) {
        list.recipients =
            std::make_unique<quillory::mail::RecipientVectorSource>(std::move(contents.recipients));
        return list;
    }
    // The parsed contents of an address list are dropped before the file is reopened as a line
    // source, so those lines are not held twice.
    contents = {};
    malloc_trim(0);  // a long list's lines were all in memory for a moment: give that memory back
    list.recipients = std::make_unique<quillory::mail::AddressLineSource>(LocalPath(path));
    return list;
}

namespace {

const QLocale& English() {
    static const QLocale english(QLocale::English, QLocale::UnitedStates);
    return english;
}

// The singular form is chosen only for exactly 1; zero takes the plural, as in "0 minutes ago".
QString Count(std::size_t count, const char* one, const char* many) {
    return QString(count == 1 ? one : many).arg(English().toString(static_cast<qulonglong>(count)));
}

}  // namespace

// The stop time is the modification time of the journal file at its current place; nothing is
// returned when stat fails, for example when there is no journal.
std::optional<std::time_t> ListSendStopped(const QString& listFile) {
    const std::string journal = quillory::mail::JournalPlacesFor(LocalPath(listFile)).Current();
    struct stat info {};
    if (::stat(journal.c_str(), &info) != 0) return std::nullopt;
    return info.st_mtime;
}

QString TimeAgo(std::time_t when, std::time_t now) {
    // A `when` in the future counts as zero seconds and reads "less than a minute ago".
    const long long seconds = std::max<long long>(0, static_cast<long long>(now - when));
    if (seconds < 60) return "less than a minute ago";
    const long long minutes = seconds / 60, hours = minutes / 60, days = hours / 24;
    if (minutes < 60) return Count(static_cast<std::size_t>(minutes), "%1 minute ago", "%1 minutes ago");
    // Hours are used below 48: 47 hours reads "47 hours ago" and 48 reads "2 days ago". 150
    // seconds gives 2 minutes, "2 minutes ago".
    if (hours < 48) return Count(static_cast<std::size_t>(hours), "%1 hour ago", "%1 hours ago");
    return Count(static_cast<std::size_t>(days), "%1 day ago", "%1 days ago");
}

QString StoppedSentence(const quillory::mail::JournalReview& review, std::optional<std::time_t> stopped,
                        std::time_t now) {
    // The total leaves out contacts without an address and repeated addresses. For example, 40
    // with the letter out of 100 gives "It stopped 3 hours ago after 40 of 100."
    const std::size_t all = review.haveLetter + review.notTried + review.failed + review.unknown;
    const QString count = QString("%1 of %2").arg(English().toString(static_cast<qulonglong>(review.haveLetter)),
                                                  English().toString(static_cast<qulonglong>(all)));
    return stopped ? QString("It stopped %1 after %2.").arg(TimeAgo(*stopped, now), count)
                   : QString("It stopped after %1.").arg(count);
}

// The choices come in a fixed order, and "Start again" is always added last, so the list is never
// empty. The standard buttons serve only as tags, which ChooseListSendStart maps back to a
// ListStart.
std::vector<ListSendChoice> ListSendChoices(const quillory::mail::JournalReview& review) {
    std::vector<ListSendChoice> choices;
    if (review.notTried > 0)
        choices.push_back({QMessageBox::Yes, "&Resume with those still to go", "go on with those still to go"});
    if (review.failed > 0)
        choices.push_back({QMessageBox::Retry, "Send to the &failed ones only", "send to the failed ones only"});
    if (review.unknown > 0)
        choices.push_back(
            {QMessageBox::YesToAll, "Send to the failed and &unknown ones", "send to the failed and unknown ones"});
    choices.push_back({QMessageBox::Ok, "&Start again", "start again from the top"});
    return choices;
}

QString ListSendQuestion(const quillory::mail::JournalReview& review, std::optional<std::time_t> stopped,
                         std::time_t now) {
    QStringList parts;
    parts << QString("This list was sent before: %1; %2.")
                 .arg(Count(review.haveLetter, "%1 already has the letter", "%1 already have the letter"),
                      Count(review.notTried, "%1 to go", "%1 to go") +
                          (review.mended > 0 ? Count(review.mended, ", %1 of them mended", ", %1 of them mended")
                                             : QString()));
    if (review.failed > 0)
        parts << Count(review.failed, "%1 failed and can be tried again.", "%1 failed and can be tried again.");
    if (review.unknown > 0)
        parts << Count(review.unknown,
                       "For %1 the outcome is unknown: the server had the whole message, but the connection "
                       "ended before it confirmed it, so the letter may have arrived.",
                       "For %1 the outcome is unknown: the server had the whole message, but the connection "
                       "ended before it confirmed it, so the letter may have arrived.");
    if (review.noAddress > 0)
        parts << Count(review.noAddress, "%1 contact has no address and gets no letter.",
                       "%1 contacts have no address and get no letter.");
    if (review.repeats > 0)
        parts << Count(review.repeats, "%1 address is listed again and gets one letter.",
                       "%1 addresses are listed again and get one letter.");
    const quillory::mail::JournalState& journal = review.journal;
    if (journal.ForeignCount() > 0) {
        QStringList examples;
        // Only the examples the journal offers are quoted, which can be fewer than the count.
        for (const std::string& address : journal.ForeignExamples())
            examples << "\"" + QString::fromUtf8(address) + "\"";
        parts << Count(journal.ForeignCount(), "%1 line of the journal names an address that is not in this list",
                       "%1 lines of the journal name addresses that are not in this list") +
                     QString(" (such as %1); those lines count for nobody.").arg(examples.join(", "));
    }
    if (journal.DamagedCount() > 0)
        parts << Count(journal.DamagedCount(), "%1 line of the journal cannot be read and counts for nobody.",
                       "%1 lines of the journal cannot be read and count for nobody.");
    parts << StoppedSentence(review, stopped, now);
    // Exactly the choices shown as buttons, in their order.
    QStringList named;
    for (const ListSendChoice& choice : ListSendChoices(review)) named << choice.named;
    // Three choices read "a, b or c" and a single one reads as itself; the list always has at
    // least "start again".
    QString choices = named.size() == 1 ? named.front()
                                         : named.mid(0, named.size() - 1).join(", ") + " or " + named.back();
    // Only the first letter is raised, so the sentence starts with a capital.
    choices[0] = choices[0].toUpper();
    parts << choices + "? " +
                 "Those still to go get the letter as it was when the send began, with its settings then.";
    return parts.join(' ');
}

ListSendStart ChooseListSendStart(QWidget* window, quillory::mail::RecipientSource& recipients,
                                  const QString& listFile) {
    ListSendStart start;
    quillory::mail::JournalReview review;
    try {
        const auto places = quillory::mail::JournalPlacesFor(LocalPath(listFile));
        // Any std::exception while finding or reviewing the journal makes the send start from the
        // top.
        review = quillory::mail::ReviewJournal(recipients, places.Current());
    } catch (const std::exception&) {
        return start;  // an unreadable journal: the list is sent from the top, as without one
    }
    // An empty journal, or one where everyone has the letter and no line is foreign or damaged,
    // asks nothing. Foreign or damaged lines alone still bring up the question, so the person sees
    // them.
    if (review.journal.Empty()) return start;
    // Everyone has the letter: the next send is a new one, from the top.
    if (review.notTried == 0 && review.failed == 0 && review.unknown == 0 &&
        review.journal.ForeignCount() == 0 && review.journal.DamagedCount() == 0)
        return start;

    QList<QPair<QMessageBox::StandardButton, QString>> answers;
    for (const ListSendChoice& choice : ListSendChoices(review)) answers.append({choice.answer, choice.button});
    // Cancel is always the last button offered.
    answers.append({QMessageBox::Cancel, "Cancel"});
    switch (MessageBoxes::AskChoice(window, "Send to the list", ListSendQuestion(review, ListSendStopped(listFile)),
                                    answers)) {
        case QMessageBox::Yes:
            start.start = ListStart::Resume;
            break;
        case QMessageBox::Retry:
            start.start = ListStart::FailedOnly;
            break;
        case QMessageBox::YesToAll:
            start.start = ListStart::FailedAndUnknown;
            break;
        // "Start again" keeps the default start: from the top, with go left true.
        case QMessageBox::Ok:
            break;
        // Cancel, or any other answer such as closing the box, stops the send.
        default:
            start.go = false;
    }
    return start;
}
