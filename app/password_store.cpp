#include "app/password_store.h"

#include <QEventLoop>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <memory>
#include <qt6keychain/keychain.h>

#include "ui/message_boxes.h"
#include "ui/text_codec.h"
#include "engine/profile_file.h"

namespace {

// A store that needs the person to unlock it may take a while; one that is missing
// answers at once.
constexpr int kStoreWaitMs = 60000;

struct StoreAnswer {
    bool arrived = false;
    QKeychain::Error error = QKeychain::OtherError;
    QString password;
    QPointer<QEventLoop> waiting;

    bool Ok() const { return arrived && error == QKeychain::NoError; }
};

// Runs one store request and waits for its answer without taking the person's input.
// An answer that comes after the wait has given up lands in state the request owns.
std::shared_ptr<StoreAnswer> Ask(QKeychain::Job* job) {
    auto answer = std::make_shared<StoreAnswer>();
    QEventLoop loop;
    answer->waiting = &loop;
    QObject::connect(job, &QKeychain::Job::finished, job, [answer](QKeychain::Job* done) {
        answer->arrived = true;
        answer->error = done->error();
        if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(done)) answer->password = read->textData();
        if (answer->waiting) answer->waiting->quit();
    });
    job->start();
    if (!answer->arrived) {
        QTimer::singleShot(kStoreWaitMs, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    answer->waiting = nullptr;
    return answer;
}

template <class Job>
Job* NewJob(const QString& key) {
    auto* job = new Job(MailPasswordStore::kService);
    job->setAutoDelete(true);
    job->setKey(key);
    return job;
}

} // namespace

MailPasswordStore::MailPasswordStore(QLineEdit* server, QLineEdit* user, QLineEdit* password, QObject* parent)
    : QObject(parent), server_(server), user_(user), password_(password) {}

QString MailPasswordStore::Key() const { return user_->text() + '@' + server_->text(); }

void MailPasswordStore::Restore(const QString& settingsFile) {
    const QString fromFile = password_->text();
    if (!fromFile.isEmpty()) {
        auto* write = NewJob<QKeychain::WritePasswordJob>(Key());
        write->setTextData(fromFile);
        if (!Ask(write)->Ok()) {
            TellOnceThatNoStoreAnswers();
            return;
        }
        try {
            quillory::ProfileFile(LocalPath(settingsFile)).WriteString("Email", "503", "");
        } catch (const std::exception&) {
            // The close writes the file again and reports what it cannot write.
        }
        return;
    }
    if (server_->text().isEmpty() && user_->text().isEmpty()) return;
    auto answer = Ask(NewJob<QKeychain::ReadPasswordJob>(Key()));
    if (answer->Ok())
        password_->setText(answer->password);
    else if (!answer->arrived || answer->error != QKeychain::EntryNotFound)
        TellOnceThatNoStoreAnswers();
}

bool MailPasswordStore::Keep() {
    const QString password = password_->text();
    if (password.isEmpty()) {
        // The person emptied the box: the store forgets the password too.
        if (password_->isModified()) Ask(NewJob<QKeychain::DeletePasswordJob>(Key()));
        return false;
    }
    auto* write = NewJob<QKeychain::WritePasswordJob>(Key());
    write->setTextData(password);
    if (Ask(write)->Ok()) return true;
    TellOnceThatNoStoreAnswers();
    return false;
}

void MailPasswordStore::TellOnceThatNoStoreAnswers() {
    if (told_) return;
    told_ = true;
    MessageBoxes::ShowWarning(password_->window(),
                              "No password safe of this desktop answers, so the mail password stays in the "
                              "settings file qlr.ini, where anyone who can read that file can read it.");
}
