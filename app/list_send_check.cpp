/*
 * Checks a recipient list on a worker thread and then asks the person what to do. The constructor
 * copies everything the check reads into a Run. Start launches Run::Check on a QThread, and
 * `finished` is delivered back on the object's own thread. Cancel and the destructor both set the
 * shared cancel flag, and the destructor also waits for the thread. AskToSendToList then turns the
 * result into one CheckAnswer, either at once or when the dialog closes.
 */
#include "app/list_send_check.h"

#include <QThread>

#include "app/list_send_check_window.h"
#include "app/recipient_messages.h"
#include "ui/message_boxes.h"

// The worker touches only this Run, which the unique_ptr keeps at a fixed address for the object's
// whole life.
struct ListSendCheck::Run {
    LetterSnapshot snapshot;
    LetterValues values;
    quillory::RecipientListContents contents;
    std::vector<quillory::EntryCaption> captions;
    quillory::mail::PicturePolicy pictures;
    std::unique_ptr<quillory::LetterSources> boxes;
    quillory::mail::SendCheckProgress progress;
    quillory::mail::SendCheckResult result;
    bool hasTemplate = false;
    LetterExtras extras;
    std::uint64_t attachmentLimit = 0;

    void Check() {
        // Without a template the result stays default-constructed.
        if (!hasTemplate) return;
        const bool table = contents.table.has_value();
        result = quillory::mail::CheckBeforeSending({
            .recipients = contents.recipients,
            .workingTemplate = snapshot.workingTemplate,
            .substitutions = snapshot.substitutions,
            .boxes = *boxes,
            .templateCharset = snapshot.charset,
            .table = table ? &*contents.table : nullptr,
            .columns = table ? &contents.columns : nullptr,
            .pictures = pictures,
            .captions = &captions,
            .progress = &progress,
            .cc = extras.cc,
            .bcc = extras.bcc,
            .listFolder = extras.listFolder,
            .attachmentLimit = attachmentLimit,
        });
    }
};

ListSendCheck::ListSendCheck(const LetterSession& session, const LetterValues& values,
                             quillory::RecipientListContents contents, std::vector<quillory::EntryCaption> captions,
                             QObject* parent)
    : QObject(parent), run_(std::make_unique<Run>()) {
    run_->snapshot = session.Snapshot();
    run_->values = values;
    run_->contents = std::move(contents);
    run_->captions = std::move(captions);
    run_->pictures = PicturePolicyOf(session, values);
    // The sources refer to the copied values in Run, not to the caller's, so the copy on the line
    // above must come first.
    run_->boxes = session.Sources(run_->values, LetterReader::Mail);
    run_->hasTemplate = session.WorkingTemplate().has_value();
}

ListSendCheck::~ListSendCheck() {
    if (thread_) {
        run_->progress.cancel = true;
        thread_->wait();
    }
}

void ListSendCheck::SetExtras(const LetterExtras& extras, std::uint64_t attachmentLimit) {
    run_->extras = extras;
    run_->attachmentLimit = attachmentLimit;
}

void ListSendCheck::Start() {
    thread_ = QThread::create([run = run_.get()] {
        try {
            run->Check();
        } catch (const std::exception& error) {
            // A thrown error replaces any partial result with one finding that carries the error
            // text and names no places.
            run->result = {};
            run->result.findings.push_back({std::string("The list could not be checked: ") + error.what(), {}});
        }
    });
    // Parenting to this deletes the thread along with the object, after the destructor's wait.
    thread_->setParent(this);
    // The queued connection delivers `finished` on this object's thread, not the worker's.
    connect(thread_, &QThread::finished, this, &ListSendCheck::finished, Qt::QueuedConnection);
    thread_->start();
}

void ListSendCheck::Cancel() {
    run_->progress.cancel = true;
}

int ListSendCheck::Percent() const {
    const size_t total = run_->progress.total;
    // A total of zero gives 0 rather than a division by zero; 3 done of 8 gives 300 / 8 = 37.
    return total == 0 ? 0 : static_cast<int>(run_->progress.done * 100 / total);
}

const quillory::mail::SendCheckResult& ListSendCheck::Result() const {
    return run_->result;
}

quillory::RecipientListContents ListSendCheck::TakeContents() {
    // The contents are moved out, so a second call returns whatever the move left behind.
    return std::move(run_->contents);
}

void AskToSendToList(QWidget* window, const quillory::mail::SendCheckResult& check,
                     std::function<void(CheckAnswer answer)> answer) {
    // With no findings there is nothing to ask, so the answer is given synchronously.
    if (check.findings.empty()) {
        answer(CheckAnswer::Send);
        return;
    }
    if (auto given = MessageBoxes::AnswerGivenInAdvance(ListSendCheckWindow::kCaption,
                                                        ListSendCheckWindow::SummaryText(check),
                                                        ListSendCheckWindow::FullListText(check))) {
        // Yes maps to Send, Discard to SendLeavingOut and YesToAll to SendRepeatsToo; any other
        // button cancels.
        answer(*given == QMessageBox::Yes        ? CheckAnswer::Send
               : *given == QMessageBox::Discard  ? CheckAnswer::SendLeavingOut
               : *given == QMessageBox::YesToAll ? CheckAnswer::SendRepeatsToo
                                                 : CheckAnswer::Cancel);
        return;
    }
    auto* dialog = new ListSendCheckWindow(window, check);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The dialog is the connection's context, so the moved-in callback goes when the dialog is
    // deleted on close.
    QObject::connect(dialog, &QDialog::finished, dialog, [answer = std::move(answer)](int result) {
        answer(result == QDialog::Accepted                         ? CheckAnswer::Send
               : result == ListSendCheckWindow::kLeaveOutResult    ? CheckAnswer::SendLeavingOut
               : result == ListSendCheckWindow::kRepeatsTooResult ? CheckAnswer::SendRepeatsToo
                                                                   : CheckAnswer::Cancel);
    });
    // open() returns at once, so `answer` runs later, from the dialog's finished signal.
    dialog->open();
}
