#include "app/password_store.h"

#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <memory>
#include <qt6keychain/keychain.h>

#include "engine/profile_file.h"
#include "ui/text_codec.h"

namespace {

// A pause this long in typing a server or user name asks the store for that account.
constexpr int kFetchDelayMs = 400;

template <class Job>
Job* NewJob(const QString& account) {
    auto* job = new Job(MailPasswordStore::kService);
    job->setAutoDelete(true);
    job->setKey(account);
    return job;
}

// Runs one store request and waits for its answer, a bounded time, without taking the
// person's input. An answer that comes after the wait has given up lands in state the
// request owns. True when the store did what was asked.
bool AskAndWait(QKeychain::Job* job) {
    struct Answer {
        bool arrived = false;
        bool ok = false;
        QPointer<QEventLoop> waiting;
    };
    auto answer = std::make_shared<Answer>();
    QEventLoop loop;
    answer->waiting = &loop;
    QObject::connect(job, &QKeychain::Job::finished, job, [answer](QKeychain::Job* done) {
        answer->arrived = true;
        answer->ok = done->error() == QKeychain::NoError || done->error() == QKeychain::EntryNotFound;
        if (answer->waiting) answer->waiting->quit();
    });
    job->start();
    if (!answer->arrived) {
        QTimer::singleShot(MailPasswordStore::kStoreWaitMs, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    answer->waiting = nullptr;
    return answer->ok;
}

} // namespace

void KeepSettingsFileToItsOwner(const QString& settingsFile) {
    QFile::setPermissions(settingsFile, QFile::ReadOwner | QFile::WriteOwner);
}

MailPasswordStore::MailPasswordStore(QLineEdit* server, QLineEdit* user, QLineEdit* password, QObject* parent)
    : QObject(parent), server_(server), user_(user), password_(password) {
    fetchDelay_.setSingleShot(true);
    fetchDelay_.setInterval(kFetchDelayMs);
    connect(&fetchDelay_, &QTimer::timeout, this, [this] {
        if (!known_.contains(account_)) Fetch(account_);
    });
    // Typed, pasted or set through the accessibility interface: the person's password for
    // the account shown.
    connect(password_, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!following_ || showing_) return;
        known_[account_] = text;
        typed_.insert(account_);
    });
}

QString MailPasswordStore::Key() const { return user_->text() + '@' + server_->text(); }

void MailPasswordStore::Restore(const QString& settingsFile) {
    account_ = Key();
    following_ = true;
    // From now on the Password box follows the account that the other two boxes name.
    connect(server_, &QLineEdit::textChanged, this, &MailPasswordStore::AccountChanged, Qt::UniqueConnection);
    connect(user_, &QLineEdit::textChanged, this, &MailPasswordStore::AccountChanged, Qt::UniqueConnection);
    const QString fromFile = password_->text();
    if (fromFile.isEmpty()) {
        if (!server_->text().isEmpty() || !user_->text().isEmpty()) Fetch(account_);
        return;
    }
    // The file holds a password: nobody else may read it while it is there, and it moves
    // into the store, leaving the file only once the store has it.
    KeepSettingsFileToItsOwner(settingsFile);
    known_[account_] = fromFile;
    typed_.insert(account_);
    MoveIntoTheStore(fromFile, settingsFile);
}

void MailPasswordStore::MoveIntoTheStore(const QString& fromFile, const QString& settingsFile) {
    const QString account = account_;
    auto* write = NewJob<QKeychain::WritePasswordJob>(account);
    write->setTextData(fromFile);
    auto answered = std::make_shared<bool>(false);
    connect(write, &QKeychain::Job::finished, this,
            [this, account, fromFile, settingsFile, answered](QKeychain::Job* done) {
                *answered = true;
                if (done->error() != QKeychain::NoError) {
                    TellOnceThatNoStoreAnswers();
                    return;
                }
                if (known_.value(account) == fromFile) typed_.remove(account);
                try {
                    quillory::ProfileFile(LocalPath(settingsFile)).WriteString("Email", "503", "");
                } catch (const std::exception&) {
                    // The close writes the file again and reports what it cannot write.
                }
            });
    // A locked store whose prompt cannot show never answers: it counts as absent, and the
    // password stays where it is until the store takes it.
    QTimer::singleShot(kStoreWaitMs, this, [this, answered] {
        if (!*answered) TellOnceThatNoStoreAnswers();
    });
    write->start();
}

void MailPasswordStore::AccountChanged() {
    const QString account = Key();
    if (account == account_) return;
    account_ = account;
    if (known_.contains(account)) {
        Show(known_.value(account));
        return;
    }
    Show(QString());
    if (!server_->text().isEmpty() || !user_->text().isEmpty()) fetchDelay_.start();
}

void MailPasswordStore::Fetch(const QString& account) {
    if (fetching_.contains(account)) return;
    fetching_.insert(account);
    auto* read = NewJob<QKeychain::ReadPasswordJob>(account);
    connect(read, &QKeychain::Job::finished, this, [this, account](QKeychain::Job* done) {
        const auto* answer = static_cast<QKeychain::ReadPasswordJob*>(done);
        Fetched(account, done->error() == QKeychain::NoError, answer->textData(),
                done->error() == QKeychain::NoError || done->error() == QKeychain::EntryNotFound);
    });
    // A store that keeps silent (locked, its prompt unable to show) counts as absent.
    QTimer::singleShot(kStoreWaitMs, this, [this, account] {
        if (fetching_.remove(account)) TellOnceThatNoStoreAnswers();
    });
    read->start();
}

void MailPasswordStore::Fetched(const QString& account, bool found, const QString& password, bool storeAnswered) {
    fetching_.remove(account);
    if (!storeAnswered) {
        TellOnceThatNoStoreAnswers();
        return;
    }
    // What the person typed meanwhile wins over what the store had.
    if (!found || typed_.contains(account)) return;
    known_[account] = password;
    if (account == account_) Show(password);
}

void MailPasswordStore::Show(const QString& password) {
    showing_ = true;
    password_->setText(password);
    showing_ = false;
}

QString MailPasswordStore::PasswordForSend() {
    if (fetchDelay_.isActive()) {
        fetchDelay_.stop();
        Fetch(account_);
    }
    if (fetching_.contains(account_)) {
        QEventLoop loop;
        QTimer poll;
        connect(&poll, &QTimer::timeout, &loop, [this, &loop] {
            if (!fetching_.contains(account_)) loop.quit();
        });
        poll.start(20);
        QTimer::singleShot(kStoreWaitMs, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    used_.insert(account_);
    return password_->text();
}

QString MailPasswordStore::PasswordForAccount(const QString& server, const QString& user) {
    const QString account = user + '@' + server;
    if (account == account_) return PasswordForSend();
    if (!known_.contains(account)) {
        Fetch(account);
        QEventLoop loop;
        QTimer poll;
        connect(&poll, &QTimer::timeout, &loop, [this, &loop, account] {
            if (!fetching_.contains(account)) loop.quit();
        });
        poll.start(20);
        QTimer::singleShot(kStoreWaitMs, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    return known_.value(account);
}

bool MailPasswordStore::Write(const QString& account, const QString& password) {
    if (password.isEmpty()) {
        // An emptied box forgets the account's password.
        AskAndWait(NewJob<QKeychain::DeletePasswordJob>(account));
        return false;
    }
    auto* write = NewJob<QKeychain::WritePasswordJob>(account);
    write->setTextData(password);
    if (AskAndWait(write)) return true;
    TellOnceThatNoStoreAnswers();
    return false;
}

bool MailPasswordStore::Keep() {
    // Passwords typed for accounts that a send used; a name typed halfway is not one.
    for (const QString& account : std::as_const(typed_))
        if (account != account_ && used_.contains(account)) Write(account, known_.value(account));
    if (typed_.contains(account_)) return Write(account_, password_->text());
    // Shown as the store gave it: the store keeps it already.
    return !password_->text().isEmpty() && known_.contains(account_);
}

void MailPasswordStore::TellOnceThatNoStoreAnswers() {
    if (told_) return;
    told_ = true;
    emit noStoreAnswers("No password safe of this desktop answers, so the mail password stays in the settings "
                        "file qlr.ini, which only you can read.");
}
