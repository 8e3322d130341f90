/*
 * Builds the Email page's boxes and send options, turns them into a SendOrder, and hands that
 * order to the LetterSender given to Attach. Attach must run before any send, because the button
 * handlers use the sender without checking for it, and Attach also sets the boxes' enabled state.
 * While a send runs, the sender's started and finished signals disable both send buttons and move
 * the focus away and back again. Choosing a recipient list, either in the dialog or by typing its
 * path, emits listChosen only when the path differs from the one last announced.
 */
#include "app/email_page.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QVBoxLayout>

#include "app/letter_sender.h"
#include "engine/file_io.h"
#include "mail/mail_address.h"
#include "mail/send_check.h"
#include "ui/text_codec.h"
#include "app/password_store.h"
#include "ui/file_chooser.h"
#include "ui/file_dialogs.h"
#include "ui/message_boxes.h"

EmailPage::EmailPage(QWidget* parent) : QWidget(parent) {
    auto* grid = new QGridLayout;
    // Each box gets a numeric tag, stored both as a widget property and in boxes_, which Boxes
    // exposes in the order the boxes are added here.
    ServerEd = AddBox(grid, 0, 0, 501, "ServerEd", "Server address");
    PortEd = AddBox(grid, 0, 1, 504, "PortEd", "Port");
    UserEd = AddBox(grid, 2, 0, 502, "UserEd", "Username");
    PassEd = AddBox(grid, 2, 1, 503, "PassEd", "Password");
    FromEd = AddBox(grid, 4, 0, 505, "FromEd", "From:");
    ToEd = AddBox(grid, 4, 1, 506, "ToEd", "To:");
    CcEd = AddBox(grid, 6, 0, 509, "CcEd", "C&c:");
    BccEd = AddBox(grid, 6, 1, 510, "BccEd", "&Bcc:");
    CcEd->setAccessibleName("Cc:");
    BccEd->setAccessibleName("Bcc:");
    CcEd->setToolTip("Addresses that get a copy of every letter, separated by commas (Alt+C); a list's Cc "
                     "column gives a recipient's own");
    BccEd->setToolTip("Addresses that get a blind copy of every letter: no recipient sees them (Alt+B); a "
                      "list's Bcc column gives a recipient's own");
    SubjectEd = AddBox(grid, 8, 0, 508, "SubjectEd", "Subject");
    // The subject box is placed again across both columns, so it spans the width of the page.
    grid->addWidget(SubjectEd, 9, 0, 1, 2);
    PassEd->setEchoMode(QLineEdit::Password);
    // The store works through the server, user and password boxes themselves.
    PasswordStore = new MailPasswordStore(ServerEd, UserEd, PassEd, this);
    PortEd->setPlaceholderText("25");
    PortEd->setInputMethodHints(Qt::ImhDigitsOnly);

    auto* send = new QGroupBox("Action", this);
    SingleAddress = new QRadioButton("Send a single email", send);
    UseRecipientList = new QRadioButton("Use recipient list", send);
    SingleAddress->setChecked(true);
    RadioGroup1 = new QButtonGroup(this);
    RadioGroup1->setObjectName("RadioGroup1");
    // The ids 0 and 1 are what RadioGroup1Click, Order and the list box's handler test to tell a
    // single address from a list.
    RadioGroup1->addButton(SingleAddress, 0);
    RadioGroup1->addButton(UseRecipientList, 1);
    RecipListEd = new FileChooser("Recipient List", send);
    RecipListEd->setObjectName("RecipListEd");
    // The list box carries tag 507, in the same numbering as the other entry boxes.
    RecipListEd->Edit()->setProperty("tag", 507);
    // The chooser starts out showing the *.txt pattern, and ShowList keeps it when it is given no
    // path.
    RecipListEd->ShowPath("*.txt");
    auto* listLabel = new QLabel("&Recipient List", send);
    listLabel->setBuddy(RecipListEd->Edit());
    RecipEdBtn = new QPushButton("E&dit", send);
    RecipEdBtn->setObjectName("RecipEdBtn");
    RecipEdBtn->setAccessibleName("Edit recipient list");
    MatchFieldsBtn = new QPushButton("Match &fields...", send);
    MatchFieldsBtn->setObjectName("MatchFieldsBtn");
    MatchFieldsBtn->setAccessibleName("Match fields");
    MatchFieldsBtn->setToolTip("Choose which column of the list fills which entry box (Alt+F)");
    PdfMessageEd = new FileChooser("Message with the PDF", send);
    PdfMessageEd->setObjectName("PdfMessageEd");
    PdfMessageEd->setToolTip("The message a letter sent as a PDF attachment rides on: a letter file, as the letter "
                             "editor writes them (the Preferences page chooses to send letters as PDFs)");
    auto* pdfMessageLabel = new QLabel("Message &with the PDF", send);
    pdfMessageLabel->setBuddy(PdfMessageEd->Edit());
    SendMailBtn = new QPushButton("&Send", this);
    SendMailBtn->setObjectName("SendMailBtn");
    SendMailBtn->setAccessibleName("Send");
    SendMailBtn->setToolTip("Send the letter as an e-mail");
    SendTestBtn = new QPushButton("Send a &test to me", this);
    SendTestBtn->setObjectName("SendTestBtn");
    SendTestBtn->setAccessibleName("Send a test to me");
    SendTestBtn->setToolTip("Send the letter the first recipient of the list would get to your From: address");

    auto* sendLayout = new QGridLayout(send);
    sendLayout->addWidget(SingleAddress, 0, 0);  // the two actions side by side
    sendLayout->addWidget(UseRecipientList, 0, 1);
    sendLayout->addWidget(listLabel, 2, 0, 1, 2);
    sendLayout->addWidget(RecipListEd, 3, 0);
    sendLayout->addWidget(RecipEdBtn, 3, 1);
    sendLayout->addWidget(MatchFieldsBtn, 4, 1);
    sendLayout->addWidget(pdfMessageLabel, 5, 0, 1, 2);
    sendLayout->addWidget(PdfMessageEd, 6, 0, 1, 2);

    auto* columns = new QHBoxLayout;
    columns->addLayout(grid, 3);
    auto* right = new QVBoxLayout;
    right->addWidget(send);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(SendTestBtn);
    buttons->addWidget(SendMailBtn);
    right->addLayout(buttons);
    right->addStretch();
    columns->addLayout(right, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addStretch();
}

void EmailPage::Attach(LetterSender& sender, const QString& listFolder) {
    sender_ = &sender;
    listFolder_ = listFolder;
    connect(SendMailBtn, &QPushButton::clicked, this, &EmailPage::SendMailBtnClick);
    connect(SendTestBtn, &QPushButton::clicked, this, &EmailPage::SendTestBtnClick);
    // The focus leaves a button while it is disabled during the send, and comes back to
    // where the person was once the send and its windows are over.
    connect(&sender, &LetterSender::started, this, [this] {
        // This is connected before the buttons' own handlers, so the focus is recorded while it
        // still sits on an enabled button; once recorded, it is kept until finished clears it.
        if (!focusBeforeSend_) focusBeforeSend_ = window()->focusWidget();  // a list's send starts after its check
    });
    for (QPushButton* button : {SendMailBtn, SendTestBtn}) {
        connect(&sender, &LetterSender::started, button, [button] { button->setEnabled(false); });
        connect(&sender, &LetterSender::finished, button, [button] { button->setEnabled(true); });
    }
    // This is connected after the buttons' re-enabling handlers, so the focus can come back to a
    // send button itself.
    connect(&sender, &LetterSender::finished, this, [this] {
        // The QPointer is null if the widget was destroyed in the meantime.
        if (focusBeforeSend_ && focusBeforeSend_->isEnabled() && focusBeforeSend_->isVisible())
            focusBeforeSend_->setFocus(Qt::OtherFocusReason);
        focusBeforeSend_ = nullptr;
    });
    // A choice by click, key or accessible Toggle action.
    connect(RadioGroup1, &QButtonGroup::idToggled, this, [this](int item, bool checked) {
        // idToggled fires both for the button turned off and for the one turned on; only the one
        // turned on updates the page.
        if (checked) RadioGroup1Click(item);
    });
    connect(RecipListEd, &FileChooser::browseRequested, this, [this] {
        // The focus goes back to where the person was, whatever the dialog's closing did.
        const QPointer<QWidget> before = window()->focusWidget();
        // The guard runs on every way out of the lambda, including a cancelled dialog.
        const auto restoreFocus = qScopeGuard([before] {
            if (before && before->isEnabled() && before->isVisible()) before->setFocus(Qt::OtherFocusReason);
        });
        QString chosen = FileDialogs::ChooseFileToOpen(this, "Choose a recipient list", listFolder_,
                                                       "Recipient Lists (*.txt *.csv *.tsv *.vcf);;Text Files (*.txt);;CSV Files (*.csv);;"
                                                       "Tab-separated Files (*.tsv);;Contact files (*.vcf);;All Files (*)");
        if (chosen.isEmpty()) return;
        RecipListEd->ShowPath(chosen);
        // Recording the path keeps the box's editingFinished from announcing the same list a
        // second time.
        announcedList_ = chosen;
        emit listChosen();
    });
    connect(PdfMessageEd, &FileChooser::browseRequested, this, [this] {
        const QPointer<QWidget> before = window()->focusWidget();
        const auto restoreFocus = qScopeGuard([before] {
            if (before && before->isEnabled() && before->isVisible()) before->setFocus(Qt::OtherFocusReason);
        });
        // The dialog opens at the current message file, or in the list folder when no file has
        // been chosen.
        const QString start = PdfMessageEd->FileName().isEmpty() ? listFolder_ : PdfMessageEd->FileName();
        const QString chosen = FileDialogs::ChooseFileToOpen(this, "Choose the message that goes with the PDF", start,
                                                             "Letters (*.txt *.htm *.html);;All Files (*)");
        if (!chosen.isEmpty()) PdfMessageEd->SetChosenPath(chosen);
    });
    connect(RecipListEd->Edit(), &QLineEdit::editingFinished, this, [this] {
        const QString path = RecipListEd->FileName();
        // Leaving the box announces a list only when its path changed and the list option is
        // chosen; typing while in single-address mode is never announced.
        if (path == announcedList_ || RadioGroup1->checkedId() != 1) return;
        announcedList_ = path;
        emit listChosen();
    });
    // Sets the enabled state for the default single-address choice; a later ShowList that checks
    // the list option changes it through idToggled.
    RadioGroup1Click(0);
}

void EmailPage::ShowList(const QString& path, bool useList) {
    if (!path.isEmpty()) RecipListEd->ShowPath(path);
    // Taking the shown path as already announced keeps an unchanged box from emitting listChosen
    // when the person leaves it.
    announcedList_ = RecipListEd->FileName();
    (useList ? UseRecipientList : SingleAddress)->setChecked(true);
}

void EmailPage::RadioGroup1Click(int item) {
    // Item 0 enables the To: box; item 1 enables the list chooser and Match fields instead.
    ToEd->setEnabled(item == 0);
    RecipListEd->setEnabled(item != 0);
    MatchFieldsBtn->setEnabled(item != 0);
}

std::optional<SendOrder> EmailPage::Order() {
    QString fromProblem = LetterSender::FromAddressProblem(FromEd->text());
    if (!fromProblem.isEmpty()) {
        MessageBoxes::ShowError(this, fromProblem);
        return std::nullopt;
    }
    // The To: field and the list field start empty. The callback lets the sender look up a stored
    // password for any server and user pair, and it captures the store rather than the page.
    SendOrder order{FromEd->text(), SubjectEd->text(), {}, {}, ServerEd->text(), PortEd->text(),
                    UserEd->text(), PasswordStore->PasswordForSend(),
                    [store = PasswordStore](const QString& server, const QString& user) {
                        return store->PasswordForAccount(server, user);
                    }};
    // Without the list option, recipientList stays unset, and the send buttons read that as a
    // single letter.
    if (RadioGroup1->checkedId() == 1) order.recipientList = RecipListEd->FileName();
    order.pdfMessage = PdfMessageEd->FileName();
    order.cc = CcEd->text();
    order.bcc = BccEd->text();
    return order;
}

void EmailPage::SendMailBtnClick() {
    if (sender_->Busy()) return;  // one send at a time
    std::optional<SendOrder> order = Order();
    if (!order) return;
    if (!order->recipientList) {
        // One address: what stands before a ";" of the first 199 characters.
        ToEd->setText(ToEd->text().left(199).section(';', 0, 0));
        order->to = ToEd->text();
        // A list's check names copies that go nowhere; one letter is held back here.
        for (QLineEdit* box : {CcEd, BccEd})
            for (const std::string& copy : quillory::mail::SplitAddressList(box->text().toStdString()))
                if (!quillory::mail::IsUsableAddress(copy)) {
                    // The first copy address that IsUsableAddress rejects is named together with
                    // its box, and the focus moves to that box so the person can correct it.
                    MessageBoxes::ShowError(this, QString("\"%1\" in the %2 box is not an e-mail address. Nothing "
                                                          "was sent.")
                                                      .arg(QString::fromStdString(copy),
                                                           box == CcEd ? QString("Cc:") : QString("Bcc:")));
                    box->setFocus(Qt::OtherFocusReason);
                    return;
                }
    }
    // For a list order, To: is still empty when the order reaches the sender.
    sender_->Send(*order);
}

void EmailPage::SendTestBtnClick() {
    if (sender_->Busy()) return;
    std::optional<SendOrder> order = Order();
    if (!order) return;
    quillory::Recipient first;
    if (order->recipientList) {
        // A missing list file is reported before the list is read.
        if (!quillory::FileExists(LocalPath(*order->recipientList))) {
            MessageBoxes::ShowError(this, "You must select a valid recipient list.");
            return;
        }
        try {
            ListToSend list = sender_->ListRecipients(*order->recipientList);
            std::size_t number = 0;
            // Only the first recipient is read, and its row number is not used; an empty list
            // leaves nothing to test.
            if (!list.recipients->Next(first, number)) {
                MessageBoxes::ShowMessage(this, "The list has no recipients, so there is no letter to test.");
                return;
            }
        } catch (const std::exception& error) {
            MessageBoxes::ShowMessage(this, QString::fromUtf8(error.what()));
            return;
        }
    }
    // Without a list, first stays a default Recipient, so the letter is built from the boxes
    // alone; either way it goes to the From: address, which Order has already checked.
    sender_->SendRecipientLetterTo(*order, first, order->from);
}

QLineEdit* EmailPage::AddBox(QGridLayout* grid, int row, int column, int tag, const QString& name,
                             const QString& caption) {
    EntryBox box;
    box.tag = tag;
    box.label = new QLabel(caption, this);
    box.edit = new QLineEdit(this);
    box.edit->setObjectName(name);
    box.edit->setProperty("tag", tag);
    box.label->setBuddy(box.edit);
    EntryPage::SetCaption(box, caption);
    // Each caption sits directly above its box: the label at row and the box at row + 1 in the
    // same column.
    grid->addWidget(box.label, row, column);
    grid->addWidget(box.edit, row + 1, column);
    boxes_.push_back(box);
    return box.edit;
}
