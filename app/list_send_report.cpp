/*
 * Collects the problem recipients of a list send into four lists (failed, unknown outcome,
 * skipped, not copied) and remembers which failure kinds have already had their box, so the caller
 * opens one box per kind. SummaryText formats the closing line with English digit grouping.
 */
#include "app/list_send_report.h"

#include <QLocale>

#include "app/send_job.h"

bool ListSendReport::Add(const AddressResult& result, const QString& kind, const QString& reason) {
    // Every failure is kept for the report, even one of a kind already shown; the return value
    // only says whether this is the first of its kind.
    failures_.append({result.number, result.address, reason});
    if (kindsShown_.contains(kind)) return false;
    kindsShown_.insert(kind);
    return true;
}

void ListSendReport::AddAside(const AddressResult& result) {
    // Any outcome other than Skipped is filed as unknown.
    if (result.outcome == AddressResult::Outcome::Skipped)
        skipped_.append({result.number, result.address, "Skipped: " + result.error});
    else
        unknown_.append({result.number, result.address,
                         "Outcome unknown: the server had the whole message, but no answer came (" + result.error +
                             "); the letter may have arrived"});
}

void ListSendReport::AddNotCopied(const AddressResult& result) {
    notCopied_.append({result.number, result.address, "Sent, but not copied to the Sent folder: " + result.error});
}

QString ListSendReport::SummaryText(int sent, int count, int failed, int unknown, int skipped) {
    // The program speaks English; its numbers are grouped the English way.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    // With these grouping rules, 9996 of 10000 reads "Sent 9,996 of 10,000".
    QString text = QString("Sent %1 of %2; %3 failed")
                       .arg(english.toString(sent), english.toString(count), english.toString(failed));
    if (unknown > 0) text += QString("; %1 unknown").arg(english.toString(unknown));
    if (skipped > 0) text += QString("; %1 skipped").arg(english.toString(skipped));
    return text;
}
