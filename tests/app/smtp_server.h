// The loopback SMTP server of the mail tests (tests/mail/smtp_test_server.py) as the
// window tests start it.
#pragma once

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

// The loopback SMTP server of the mail tests, started with the given behaviour.
class SmtpServer {
public:
    explicit SmtpServer(QStringList flags) {
        inbox_.setAutoRemove(true);
        process_.start("/usr/bin/python3", QStringList {QUILLORY_SMTP_TEST_SERVER, "--record", inbox_.path()} + flags);
        if (process_.waitForReadyRead(120000)) port_ = QString::fromLatin1(process_.readLine()).trimmed();
    }
    ~SmtpServer() {
        process_.kill();
        process_.waitForFinished();
    }
    QString Port() const { return port_; }
    QStringList Received() const { return QDir(inbox_.path()).entryList({"*.eml"}, QDir::Files, QDir::Name); }
    QByteArray Message(int index) const {
        QFile file(inbox_.filePath(Received().value(index)));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // "mail_from" and "rcpt_tos" as the server heard them.
    QJsonObject Envelope(int index) const {
        QFile file(inbox_.filePath(Received().value(index).replace(".eml", ".json")));
        return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object()
                                              : QJsonObject();
    }

private:
    QTemporaryDir inbox_;
    QProcess process_;
    QString port_;
};
