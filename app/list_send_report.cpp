#include "app/list_send_report.h"

#include <QLocale>

#include "app/send_job.h"

bool ListSendReport::Add(const AddressResult& result, const QString& kind, const QString& reason) {
    failures_.append({result.number, result.address, reason});
    if (kindsShown_.contains(kind)) return false;
    kindsShown_.insert(kind);
    return true;
}

QString ListSendReport::SummaryText(int sent, int count, int failed) {
    // The program speaks English; its numbers are grouped the English way.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    return QString("Sent %1 of %2; %3 failed")
        .arg(english.toString(sent), english.toString(count), english.toString(failed));
}
