#include "app/list_send_report.h"

#include <QLocale>

#include "app/send_job.h"
#include "ui/message_boxes.h"

bool ListSendReport::Add(const AddressResult& result, const QString& kind, const QString& reason) {
    if (result.outcome == AddressResult::Outcome::Sent) {
        ++sent_;
        return false;
    }
    failures_.append(QString("%1: %2").arg(result.address, reason));
    if (kindsShown_.contains(kind)) return false;
    kindsShown_.insert(kind);
    return true;
}

void ListSendReport::ShowSummary(QWidget* window) const {
    MessageBoxes::ShowWarning(window, SummaryText(sent_, count_, static_cast<int>(failures_.size())),
                              failures_.join('\n'));
}

QString ListSendReport::SummaryText(int sent, int count, int failed) {
    // The program speaks English; its numbers are grouped the English way.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    return QString("Sent %1 of %2; %3 failed")
        .arg(english.toString(sent), english.toString(count), english.toString(failed));
}
