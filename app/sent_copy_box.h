// The "Sent folder" box of the Preferences page: whether every letter sent is also put
// into the person's Sent folder over IMAP, and, when the defaults do not fit, which
// IMAP server, port and folder take the copies.
#pragma once

#include <QGroupBox>
#include <QString>

class QCheckBox;
class QLineEdit;

// The box's settings as the settings file keeps them; empty texts take the defaults.
struct SentCopyChoice {
    bool keep = false;
    QString server;  // empty: named after the SMTP server (smtp.example.org -> imap.example.org)
    QString port;    // empty: 993
    QString folder;  // empty: the folder the server marks as Sent
};

class SentCopyBox : public QGroupBox {
    Q_OBJECT
public:
    explicit SentCopyBox(QWidget* parent = nullptr);

    SentCopyChoice Values() const;
    void Show(const SentCopyChoice& choice);
    // Shows, in the empty server box, the server the copies go to when it stays empty.
    void ShowDefaultServer(const QString& server);

    QCheckBox* KeepCopy;
    QLineEdit* ServerEd;
    QLineEdit* PortEd;
    QLineEdit* FolderEd;
};
