// Before a letter goes to a recipient list, everything that would go wrong is found
// (blank, malformed, joined or repeated addresses, fields left empty for some
// recipients, pictures that would not travel, columns that fill nothing) on a thread of
// its own, so the window stays responsive and Cancel stops it; then one window names
// the findings and the person chooses to send anyway or to put it right first.
#pragma once

#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "app/letter_session.h"
#include "engine/recipient_fields.h"
#include "mail/send_check.h"

class QThread;
class QWidget;

// One check of one list: what it reads is copied when it starts, so the window and its
// session go on meanwhile.
class ListSendCheck : public QObject {
    Q_OBJECT
public:
    ListSendCheck(const LetterSession& session, const LetterValues& values,
                  quillory::RecipientListContents contents, std::vector<quillory::EntryCaption> captions,
                  QObject* parent);
    ~ListSendCheck() override;

    // The copies and the list's folder the send would use, and the largest total of
    // attachments a letter may carry (0: no limit). Before Start.
    void SetExtras(const struct LetterExtras& extras, std::uint64_t attachmentLimit);
    void Start();
    // Asks the check to stop; `finished` follows with a cancelled result.
    void Cancel();
    // How far the check is, 0 to 100.
    int Percent() const;
    // Valid after `finished`.
    const quillory::mail::SendCheckResult& Result() const;
    // The list as read, handed on to the send after `finished`.
    quillory::RecipientListContents TakeContents();

signals:
    void finished();

private:
    struct Run;
    std::unique_ptr<Run> run_;
    QThread* thread_ = nullptr;
};

// What the person chose in the window of the check.
enum class CheckAnswer {
    Cancel,
    Send,            // "Send anyway", or there was nothing to tell
    SendLeavingOut,  // send, leaving out the recipients the findings name
    SendRepeatsToo,  // send, a letter for each row of a repeated address
};

// Shows the findings (when there are any) in the window of the check and calls `answer`
// with the person's choice. The window is modal to `window` but does not block the
// caller. A responder answering in advance says Yes to send, Discard to leave out.
void AskToSendToList(QWidget* window, const quillory::mail::SendCheckResult& check,
                     std::function<void(CheckAnswer answer)> answer);
