// A real secret store, gnome-keyring, on the test's own session bus, with its keyrings in
// a temporary home. Started unlocked (its login keyring opened by an empty password) or
// locked: the login keyring made once, then the store started again without its password,
// as after a login that did not unlock it. This bus has no prompter, so a locked store
// can only refuse or keep silent, as on a desktop whose prompt cannot show.
#pragma once

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "wait_limit.h"

class SecretStore {
public:
    enum class Keyring { Unlocked, Locked };

    explicit SecretStore(Keyring keyring = Keyring::Unlocked) {
        QDir(home_.path()).mkdir("run");
        QFile::setPermissions(home_.filePath("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        Start(true);
        if (keyring == Keyring::Locked) {
            Stop();
            Start(false);
        }
    }
    ~SecretStore() { Stop(); }
    SecretStore(const SecretStore&) = delete;
    SecretStore& operator=(const SecretStore&) = delete;

    static bool Answers() {
        return QDBusConnection::sessionBus().interface()->isServiceRegistered("org.freedesktop.secrets");
    }

private:
    void Start(bool unlock) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", home_.path());
        environment.insert("XDG_DATA_HOME", home_.filePath("data"));
        environment.insert("XDG_RUNTIME_DIR", home_.filePath("run"));
        daemon_.setProcessEnvironment(environment);
        QStringList arguments{"--foreground", "--components=secrets"};
        if (unlock) arguments << "--unlock";
        daemon_.start("gnome-keyring-daemon", arguments);
        if (unlock) daemon_.write("\n");
        daemon_.closeWriteChannel();
        QDeadlineTimer deadline(kWaitMs);
        while (!Answers() && !deadline.hasExpired() && daemon_.state() != QProcess::NotRunning) QTest::qWait(50);
    }
    void Stop() {
        daemon_.terminate();
        if (!daemon_.waitForFinished(kWaitMs)) daemon_.kill();
        QDeadlineTimer deadline(kWaitMs);
        while (Answers() && !deadline.hasExpired()) QTest::qWait(50);
    }

    QTemporaryDir home_;
    QProcess daemon_;
};
