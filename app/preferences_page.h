// The "Preferences" page: insertion marks, when the preview refreshes, how a recipient
// list is sent, copies in the Sent folder, and the diagnostics options.
#pragma once

#include <QWidget>
#include <cstdint>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class SentCopyBox;
class QSpinBox;

// When the preview is rebuilt while the person types.
enum class RefreshPolicy { None = -1, OnTab = 0, AsYouType = 1, OnlyOnRefresh = 2 };

class PreferencesPage : public QWidget {
    Q_OBJECT
public:
    explicit PreferencesPage(QWidget* parent = nullptr);

    RefreshPolicy Policy() const { return static_cast<RefreshPolicy>(RefreshPolicyIndex()); }
    // The policy as the settings file keeps it: 0 on TAB, 1 as you type, 2 only on
    // Refresh, -1 none chosen; a number out of range takes the nearest.
    int RefreshPolicyIndex() const;
    void SetRefreshPolicyIndex(int index);

    QCheckBox* CBPips;
    QGroupBox* RefreshRadios;
    QButtonGroup* RefreshGroup;
    // A list send: one connection for all its messages, and at most so many a minute
    // (empty: no limit).
    QCheckBox* CBKeepConnection;
    QLineEdit* PacingEd;
    // Whether each letter sent is also put into the Sent folder, and where.
    SentCopyBox* SentCopy;
    // The largest total of attachments a letter of a list may carry, in MB (0: no
    // limit); the check before sending names the letters above it.
    QSpinBox* AttachmentLimitEd;
    std::uint64_t AttachmentLimitBytes() const;
    // Whether a letter goes as a PDF attachment rather than as the e-mail itself.
    QButtonGroup* SendAsGroup;
    bool SendAsPdf() const;
    void SetSendAsPdf(bool asPdf);
    QCheckBox* CBDiagnostic;
    QPushButton* Fm3Btn;
};
