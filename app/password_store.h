// The mail password kept in the desktop's secret store (the Secret Service, reached
// through QtKeychain), keyed by server and user name, instead of in the settings file.
// Where no secret store answers (none runs, or it is locked and its prompt cannot show),
// the password stays in the settings file as it always did, that file is made readable by
// its owner only, and the person is told so once, in the status bar.
//
// The Password box follows the account it belongs to: changing the Server or Username
// box shows that account's password (known in this run, or asked of the store in the
// background), never the one typed for another account. Nothing waits for the store at
// start; a send waits a few seconds at most for an answer still on its way.
#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

class QLineEdit;

// Makes the settings file readable and writable by its owner only, as a file that holds
// a password must be.
void KeepSettingsFileToItsOwner(const QString& settingsFile);

class MailPasswordStore : public QObject {
    Q_OBJECT
public:
    // Works on the Email page's server, user name and password boxes.
    MailPasswordStore(QLineEdit* server, QLineEdit* user, QLineEdit* password, QObject* parent = nullptr);

    // At start, after the boxes have been filled from the settings file: a password the
    // file holds moves into the store and then out of the file; otherwise the box gets
    // the stored password of that server and user when the store answers.
    void Restore(const QString& settingsFile);
    // The password of the account the boxes name, as a send uses it: waits for the
    // store's answer when it is still on its way, a few seconds at most.
    QString PasswordForSend();
    // The same for another account (a recorded send's server and user name).
    QString PasswordForAccount(const QString& server, const QString& user);
    // At close: puts the passwords typed in this run into the store (an emptied box
    // forgets its account's). True when the store keeps the shown account's password,
    // so the settings file must not.
    bool Keep();

    static constexpr const char* kService = "Quillory mail";
    // How long a store that does not answer is waited for before it counts as absent.
    static constexpr int kStoreWaitMs = 5000;

signals:
    // Said once a run: no store answered, so the settings file keeps the password.
    void noStoreAnswers(const QString& sentence);

private:
    QString Key() const;
    void AccountChanged();
    void Fetch(const QString& account);
    void Fetched(const QString& account, bool found, const QString& password, bool storeAnswered);
    // Shows an account's password in the box; not a password the person typed.
    void Show(const QString& password);
    bool Write(const QString& account, const QString& password);
    void MoveIntoTheStore(const QString& fromFile, const QString& settingsFile);
    void TellOnceThatNoStoreAnswers();

    QLineEdit* server_;
    QLineEdit* user_;
    QLineEdit* password_;
    QString account_;                // the account the Password box's text belongs to
    QHash<QString, QString> known_;  // passwords known in this run, by account
    QSet<QString> typed_;            // accounts whose password the person typed in this run
    QSet<QString> used_;             // accounts a send used in this run
    QSet<QString> fetching_;         // accounts asked of the store, answer not yet in
    QTimer fetchDelay_;              // one question per pause in typing a server or name
    bool following_ = false;  // from Restore() on
    bool showing_ = false;
    bool told_ = false;
};
