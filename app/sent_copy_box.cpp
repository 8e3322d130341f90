/*
 * Builds the Sent folder group: a check box over a grid of three captioned edit boxes, which are
 * enabled only while the check box is ticked. Values reads all four settings as a SentCopyChoice
 * with the texts trimmed, and Show puts one back.
 */
#include "app/sent_copy_box.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

QLineEdit* AddBox(QGridLayout* grid, int row, const QString& caption, const QString& name,
                  const QString& placeholder, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setPlaceholderText(placeholder);
    auto* label = new QLabel(caption, parent);
    // The buddy lets the caption's "&" key move the focus to the edit.
    label->setBuddy(edit);
    // The caption without its "&" and colon, as a screen reader says it.
    edit->setAccessibleName(QString(caption).remove('&').remove(':'));
    grid->addWidget(label, row, 0);
    grid->addWidget(edit, row, 1);
    return edit;
}

} // namespace

SentCopyBox::SentCopyBox(QWidget* parent) : QGroupBox("Sent folder", parent) {
    setObjectName("SentCopy");
    KeepCopy = new QCheckBox("Keep a &copy in my Sent folder", this);
    KeepCopy->setObjectName("CBKeepSentCopy");
    KeepCopy->setToolTip("After the mail server has taken a letter, put the same message into the Sent folder of "
                         "your mailbox (IMAP), with the Email page's user name and password");
    auto* grid = new QGridLayout;
    ServerEd = AddBox(grid, 0, "IMAP serv&er:", "ImapServerEd", "imap. and your mail server's domain", this);
    PortEd = AddBox(grid, 1, "IMAP p&ort:", "ImapPortEd", "993", this);
    // This is only a hint to input methods; Values still returns whatever text the box holds.
    PortEd->setInputMethodHints(Qt::ImhDigitsOnly);
    PortEd->setMaximumWidth(80);
    FolderEd = AddBox(grid, 2, "&Folder:", "SentFolderEd", "the folder your server marks as Sent", this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(KeepCopy);
    layout->addLayout(grid);
    // The boxes only matter with copies.
    auto follow = [this](bool on) {
        for (QLineEdit* edit : {ServerEd, PortEd, FolderEd}) edit->setEnabled(on);
    };
    connect(KeepCopy, &QCheckBox::toggled, this, follow);
    // toggled fires only on a change, so the starting state (unticked, with the edits off) is set
    // by hand here.
    follow(false);
}

SentCopyChoice SentCopyBox::Values() const {
    return {KeepCopy->isChecked(), ServerEd->text().trimmed(), PortEd->text().trimmed(), FolderEd->text().trimmed()};
}

void SentCopyBox::Show(const SentCopyChoice& choice) {
    // When this changes the check box's state, toggled fires and enables or disables the edits to
    // match.
    KeepCopy->setChecked(choice.keep);
    ServerEd->setText(choice.server);
    PortEd->setText(choice.port);
    FolderEd->setText(choice.folder);
}

void SentCopyBox::ShowDefaultServer(const QString& server) {
    // An empty server puts back the generic hint.
    ServerEd->setPlaceholderText(server.isEmpty() ? QString("imap. and your mail server's domain") : server);
}
