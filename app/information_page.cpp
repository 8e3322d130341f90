/*
 * Builds the Information tab as a ScrollingNotice filled with fixed hint lines. SetShown tracks
 * visibility and acts only when it changes: becoming visible emits showStatus, and being hidden
 * stops the scrolling.
 */
#include "app/information_page.h"

#include <QVBoxLayout>

#include "app/scrolling_notice.h"

InformationPage::InformationPage(QWidget* parent) : QWidget(parent) {
    LMDScrollText1 = new ScrollingNotice(this);
    LMDScrollText1->setObjectName("LMDScrollText1");
    LMDScrollText1->setAccessibleName("Notice");
    LMDScrollText1->SetLines(NoticeLines());
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(LMDScrollText1);
}

QStringList InformationPage::NoticeLines() {
    return {"Quillory writes personal letters",
            "from templates in English, Spanish and French,",
            "prints them and sends them by e-mail",
            "with their pictures inline.",
            "",
            "See our website for upgrades and new templates.  ",
            "",
            "For Help, click on the tab for the page you want",
            "help with, then press the \"Help\" button.  To return",
            "to the template you were working with, press the",
            "\"Refresh\" button."};
}

void InformationPage::SetShown(bool shown) {
    // Repeated calls with the same state do nothing, so showStatus fires once each time the page
    // becomes visible.
    if (shown == shown_) return;
    shown_ = shown;
    if (shown) {
        emit showStatus();
    } else {
        LMDScrollText1->Stop();
    }
}
