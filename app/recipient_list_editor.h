// "Recipient List Editor": a plain text editor for recipient lists, one address a line,
// with Load, Save and Close.
#pragma once

#include <QDialog>
#include <functional>

#include "engine/charset.h"

class QPlainTextEdit;
class QPushButton;

class TForm4 : public QDialog {
    Q_OBJECT
public:
    explicit TForm4(const QString& programDir, QWidget* parent = nullptr);

    // The Email page's recipient list path, loaded whenever the window is shown.
    void SetRecipientListPath(std::function<QString()> path) { recipientListPath_ = std::move(path); }
    // Replaces the text by the file (FileReadError when unreadable); an identical text stays.
    void LoadList(const QString& path);
    // Writes the text, lines separated by CR LF (FileCreateError when unwritable).
    void SaveList(const QString& path) const;
    QString DbFolder() const { return programDir_ + "/db/"; }

    QPlainTextEdit* Memo1;
    QPushButton* BitBtn3;  // Close
    QPushButton* BitBtn1;  // Load
    QPushButton* BitBtn2;  // Save

public slots:
    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn3Click();

protected:
    // Escape closes the window the ordinary way, with its questions.
    void reject() override { close(); }
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    bool SaveWithDialog();
    QString programDir_;
    quillory::Charset charset_ = quillory::Charset::Utf8;
    std::function<QString()> recipientListPath_;
};
