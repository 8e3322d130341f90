// The mail password kept in the desktop's secret store (the Secret Service, reached
// through QtKeychain), keyed by server and user name, instead of in the settings file.
// Where no secret store answers, the password stays in the settings file as it always
// did, and the person is told so once.
#pragma once

#include <QObject>
#include <QString>

class QLineEdit;

class MailPasswordStore : public QObject {
    Q_OBJECT
public:
    // Works on the Email page's server, user name and password boxes.
    MailPasswordStore(QLineEdit* server, QLineEdit* user, QLineEdit* password, QObject* parent = nullptr);

    // At start, after the boxes have been filled from the settings file: a password the
    // file holds moves into the store and out of the file; otherwise the box gets the
    // stored password of that server and user, if there is one.
    void Restore(const QString& settingsFile);
    // At close: puts the box's password into the store (an emptied box forgets it). True
    // when the store keeps it, so the settings file must not.
    bool Keep();

    static constexpr const char* kService = "Quillory mail";

private:
    QString Key() const;
    void TellOnceThatNoStoreAnswers();

    QLineEdit* server_;
    QLineEdit* user_;
    QLineEdit* password_;
    bool told_ = false;
};
