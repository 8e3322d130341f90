/*
 * Builds the Preferences page's widgets, lays them out in two columns, and turns the choices held
 * in its button groups into plain values for the rest of the program. The refresh radios carry ids
 * 0 to 2 and the send-as radios ids 0 and 1 in their groups, and every getter and setter below
 * reads or sets those ids, so the ids must keep their meaning. The widgets are public members that
 * other code reads directly; the page keeps no state besides them.
 */
#include "app/preferences_page.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/sent_copy_box.h"

PreferencesPage::PreferencesPage(QWidget* parent) : QWidget(parent) {
    CBPips = new QCheckBox("Show &Insertion Marks", this);
    CBPips->setObjectName("CBPips");
    // Insertion marks are shown until settings say otherwise.
    CBPips->setChecked(true);

    RefreshRadios = new QGroupBox("Refresh...", this);
    RefreshRadios->setObjectName("RefreshRadios");
    RefreshGroup = new QButtonGroup(this);
    auto* radios = new QVBoxLayout(RefreshRadios);
    // The order of these texts gives each radio its id in RefreshGroup: 0 on TAB, 1 as you type, 2
    // only on Refresh, the values of RefreshPolicy and of the settings file, so reordering them
    // changes what a saved number means.
    const char* items[] = {"When I press TAB (recommended).", "As I type (fast computer).",
                           "Only when I press Refresh."};
    for (int i = 0; i < 3; ++i) {
        auto* radio = new QRadioButton(items[i], RefreshRadios);
        radio->setObjectName(QString("RefreshRadio%1").arg(i));
        RefreshGroup->addButton(radio, i);
        radios->addWidget(radio);
    }
    // A new page starts on the TAB policy, so RefreshPolicyIndex returns 0 until settings choose
    // another.
    RefreshGroup->button(0)->setChecked(true);

    auto* lists = new QGroupBox("Recipient lists", this);
    lists->setObjectName("ListSending");
    CBKeepConnection = new QCheckBox("&Keep the connection open for a list", lists);
    CBKeepConnection->setObjectName("CBKeepConnection");
    CBKeepConnection->setToolTip("Send all messages of a list over one connection to the server");
    PacingEd = new QLineEdit(lists);
    PacingEd->setObjectName("PacingEd");
    PacingEd->setAccessibleName("At most messages a minute");
    PacingEd->setToolTip("Empty: no limit");
    // The hint only asks for a digit keyboard; the field still accepts any text, and empty means
    // no limit.
    PacingEd->setInputMethodHints(Qt::ImhDigitsOnly);
    PacingEd->setMaximumWidth(80);
    auto* atMost = new QLabel("At &most", lists);
    atMost->setBuddy(PacingEd);
    auto* pacing = new QHBoxLayout;
    pacing->addWidget(atMost);
    pacing->addWidget(PacingEd);
    pacing->addWidget(new QLabel("messages a minute", lists));
    pacing->addStretch();
    auto* listsLayout = new QVBoxLayout(lists);
    listsLayout->addWidget(CBKeepConnection);
    listsLayout->addLayout(pacing);

    AttachmentLimitEd = new QSpinBox(lists);
    AttachmentLimitEd->setObjectName("AttachmentLimitEd");
    AttachmentLimitEd->setAccessibleName("Attachments up to MB a letter");
    // At 0 the box shows "no limit" in place of "0 MB", and AttachmentLimitBytes then returns 0; a
    // new page starts at 10 MB.
    AttachmentLimitEd->setRange(0, 1000);
    AttachmentLimitEd->setValue(10);
    AttachmentLimitEd->setSuffix(" MB");
    AttachmentLimitEd->setSpecialValueText("no limit");
    AttachmentLimitEd->setToolTip("The check before sending names the letters whose attachments together are larger");
    auto* upTo = new QLabel("Attachments &up to", lists);
    upTo->setBuddy(AttachmentLimitEd);
    auto* attachments = new QHBoxLayout;
    attachments->addWidget(upTo);
    attachments->addWidget(AttachmentLimitEd);
    attachments->addWidget(new QLabel("a letter", lists));
    attachments->addStretch();
    listsLayout->addLayout(attachments);

    // The letter as the e-mail itself, or printed to a PDF that rides on a short message
    // (the Email page names the message's file).
    auto* sendAs = new QGroupBox("Send the letter as", this);
    sendAs->setObjectName("SendLetterAs");
    auto* asMessage = new QRadioButton("The &e-mail itself", sendAs);
    asMessage->setObjectName("LetterAsMessage");
    auto* asPdf = new QRadioButton("A &PDF attachment", sendAs);
    asPdf->setObjectName("LetterAsPdf");
    asPdf->setToolTip("Each letter is printed to a PDF, as Print all letters to PDF prints it, and attached to the "
                      "message that the Email page's \"Message with the PDF\" names");
    SendAsGroup = new QButtonGroup(this);
    SendAsGroup->addButton(asMessage, 0);
    SendAsGroup->addButton(asPdf, 1);
    // Sending the letter as the e-mail itself (id 0) is the default.
    asMessage->setChecked(true);
    auto* sendAsLayout = new QVBoxLayout(sendAs);
    sendAsLayout->addWidget(asMessage);
    sendAsLayout->addWidget(asPdf);

    auto* advanced = new QGroupBox("Advanced", this);
    CBDiagnostic = new QCheckBox("Show &Diagnostics", advanced);
    CBDiagnostic->setObjectName("CBDiagnostic");
    Fm3Btn = new QPushButton("Show &Subs", advanced);
    Fm3Btn->setObjectName("Fm3Btn");
    Fm3Btn->setAccessibleName("Show Subs");
    Fm3Btn->setToolTip("Show the loading log and the template's substitutions");
    auto* advancedLayout = new QVBoxLayout(advanced);
    advancedLayout->addWidget(CBDiagnostic);
    advancedLayout->addWidget(Fm3Btn, 0, Qt::AlignLeft);

    auto* row = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(CBPips);
    left->addWidget(RefreshRadios);
    left->addWidget(lists);
    left->addStretch();
    row->addLayout(left);
    // The Sent folder's box sits beside the lists' settings, so the page grows no taller.
    SentCopy = new SentCopyBox(this);
    auto* right = new QVBoxLayout;
    right->addWidget(SentCopy);
    // How letters go, beside the advanced settings: the page grows no taller for it.
    auto* underSentCopy = new QHBoxLayout;
    underSentCopy->addWidget(sendAs, 0, Qt::AlignTop);
    underSentCopy->addWidget(advanced, 0, Qt::AlignTop);
    underSentCopy->addStretch();
    right->addLayout(underSentCopy);
    right->addStretch();
    row->addLayout(right);
    row->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addStretch();
}

int PreferencesPage::RefreshPolicyIndex() const {
    // Gives -1 when no radio is checked, which Policy turns into RefreshPolicy::None.
    return RefreshGroup->checkedId();
}

void PreferencesPage::SetRefreshPolicyIndex(int index) {
    // Out of range takes the nearest end: 5 becomes 2, -7 becomes -1.
    if (index < -1) index = -1;
    if (index > 2) index = 2;
    if (index >= 0) {
        RefreshGroup->button(index)->setChecked(true);
        return;
    }
    // An exclusive group does not let its checked button be unchecked, so exclusivity is lifted
    // while every radio is cleared, then restored.
    RefreshGroup->setExclusive(false);
    for (auto* button : RefreshGroup->buttons()) button->setChecked(false);
    RefreshGroup->setExclusive(true);
}

std::uint64_t PreferencesPage::AttachmentLimitBytes() const {
    // Counts a megabyte as 1,000,000 bytes: the default 10 gives 10,000,000; 0 (no limit) gives 0.
    return static_cast<std::uint64_t>(AttachmentLimitEd->value()) * 1000 * 1000;
}

bool PreferencesPage::SendAsPdf() const {
    // True only while the PDF radio, id 1, is checked.
    return SendAsGroup->checkedId() == 1;
}

void PreferencesPage::SetSendAsPdf(bool asPdf) {
    // Checking one radio of the exclusive group unchecks the other.
    SendAsGroup->button(asPdf ? 1 : 0)->setChecked(true);
}
