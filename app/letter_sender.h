// Sending the letter as an e-mail, driven by the Email page: one address or every line of
// a recipient list, with the progress dialog and a sentence for each failure a person
// can act on. The transfers run in a SendJob, so the program stays responsive meanwhile.
#pragma once

#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "mail/letter_message.h"

class LetterSession;
class ListSendReport;
class QWidget;
class SendJob;
class TLoadDlg;
struct AddressResult;
struct LetterValues;

// What the Email page asks for.
struct SendOrder {
    QString from;
    QString subject;
    QString to;                            // one address, when no recipient list is used
    std::optional<QString> recipientList;  // the list file, when one is used
    QString host, port, user, password;
};

class LetterSender : public QObject {
    Q_OBJECT
public:
    LetterSender(QWidget* window, LetterSession& session, TLoadDlg& progress,
                 std::function<LetterValues()> values);
    ~LetterSender() override;

    // Why a From: text cannot be sent from; empty when it can.
    static QString FromAddressProblem(const QString& from);

    bool Busy() const { return job_ != nullptr; }
    // Starts sending and returns; `finished` follows. Refused while a send runs.
    void Send(const SendOrder& order);
    // Stops the send under way; with `quietly`, its failures are no longer reported.
    void Cancel(bool quietly = false);

signals:
    void started();
    // What became of each address, as it happens.
    void addressDone(const AddressResult& result);
    void finished();

private:
    std::optional<QStringList> Addresses(const SendOrder& order);
    void Report(const AddressResult& result);
    void ShowFailure(const AddressResult& result);
    void TellJournalProblem();
    void ReportLeftOutPictures(const std::vector<quillory::mail::LeftOutPicture>& leftOut);
    void Finish();

    QWidget* window_;
    LetterSession& session_;
    TLoadDlg& progress_;
    std::function<LetterValues()> values_;
    SendJob* job_ = nullptr;
    bool quiet_ = false;
    std::unique_ptr<ListSendReport> report_;  // while a list is sent
    QList<int> lines_;                        // the list line of each address sent
    QStringList reportedLeftOut_;             // pictures left out of the messages of the current send
};
