// Dovecot on loopback (tests/mail/imap_test_server.py) as the window tests start it, with
// one user, kate (password "secret"), and its folders read back over IMAP.
#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

class ImapServer {
public:
    explicit ImapServer(QStringList flags = {}) {
        process_.start("/usr/bin/python3",
                       QStringList {QUILLORY_MAIL_TEST_SCRIPTS "/imap_test_server.py", "--dir", home_.path()} + flags);
        if (process_.waitForReadyRead(120000)) port_ = QString::fromLatin1(process_.readLine()).trimmed();
    }
    ~ImapServer() {
        const QByteArray pid = ReadAll(home_.filePath("run/master.pid")).trimmed();
        process_.kill();  // Dovecot follows the script it was started by
        process_.waitForFinished();
        for (int i = 0; i < 200 && !pid.isEmpty() && Running(pid); ++i) QTest::qSleep(25);
    }
    QString Port() const { return port_; }

    struct Kept {
        QByteArray bytes;
        QByteArray flags;
    };
    // The messages of `folder`, its name as IMAP writes it.
    QList<Kept> Read(const QString& folder) const {
        QTemporaryDir out;
        QProcess reader;
        reader.start("/usr/bin/python3", {QUILLORY_MAIL_TEST_SCRIPTS "/imap_read_folder.py", "--port", port_,
                                          "--folder", folder, "--out", out.path()});
        reader.waitForFinished(60000);
        const int count = reader.readAllStandardOutput().trimmed().toInt();
        QList<Kept> kept;
        for (int number = 1; number <= count; ++number) {
            const QString stem = out.filePath(QString::asprintf("%04d", number));
            kept.append({ReadAll(stem + ".eml"), ReadAll(stem + ".flags")});
        }
        return kept;
    }

private:
    static QByteArray ReadAll(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // A process that has ended but is not yet reaped runs no more.
    static bool Running(const QByteArray& pid) {
        const QByteArray stat = ReadAll("/proc/" + QString::fromLatin1(pid) + "/stat");
        const qsizetype name = stat.lastIndexOf(')');
        return name >= 0 && name + 2 < stat.size() && stat[name + 2] != 'Z';
    }

    QTemporaryDir home_;
    QProcess process_;
    QString port_;
};
