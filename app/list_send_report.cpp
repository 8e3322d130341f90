#include "app/list_send_report.h"

#include <QLocale>
#include <cstdio>

#include "app/send_job.h"
#include "mail/send_journal.h"
#include "ui/message_boxes.h"
#include "ui/text_codec.h"

using quillory::mail::SendOutcome;

ListSendReport::ListSendReport(int count, const QString& journalPath, bool fresh)
    : count_(count), journalPath_(journalPath) {
    const std::string path = LocalPath(journalPath);
    if (fresh) std::remove(path.c_str());  // a new send from the top starts a new journal
    try {
        journal_ = std::make_unique<quillory::mail::SendJournal>(path);
    } catch (const std::exception&) {
        JournalLost();
    }
}

ListSendReport::~ListSendReport() = default;

bool ListSendReport::Add(const AddressResult& result, int line, const QString& kind, const QString& reason) {
    Journal(result, line, reason);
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

// A refusal goes in with the server's reply, any other failure with its reason.
void ListSendReport::Journal(const AddressResult& result, int line, const QString& reason) {
    if (!journal_) return;
    SendOutcome outcome = SendOutcome::Sent;
    QString detail;
    if (result.outcome != AddressResult::Outcome::Sent) {
        const bool refused = result.kind == quillory::mail::SendError::Kind::Refused;
        outcome = refused ? SendOutcome::Refused : SendOutcome::Failed;
        detail = refused && !result.reply.isEmpty() ? result.reply : reason;
    }
    try {
        journal_->Record(static_cast<std::size_t>(line), outcome, result.address.toStdString(),
                         detail.toStdString());
    } catch (const std::exception&) {
        JournalLost();
    }
}

void ListSendReport::JournalLost() {
    journal_.reset();
    journalProblem_ = QString(
                          "The send journal \"%1\" cannot be written, so this send is not recorded in it. "
                          "The letters still go out.")
                          .arg(journalPath_);
}
