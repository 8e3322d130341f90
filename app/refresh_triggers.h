// When the letter is rebuilt while the person types: leaving a box of the first two
// pages refreshes it, Tab out of a box and a key released in a box of any entry page
// refresh it as the refresh policy says, and Enter in any box works the Refresh button.
#pragma once

#include <QObject>
#include <functional>

class PreferencesPage;
class QAction;
class QAbstractButton;
class QLineEdit;

class RefreshTriggers : public QObject {
    Q_OBJECT
public:
    // `refreshNow` rebuilds the letter at once; `refresh` is the Refresh action.
    RefreshTriggers(QObject* parent, QAction& refresh, QAbstractButton& refreshButton,
                    const PreferencesPage& preferences, std::function<void()> refreshNow);
    // Watches an entry box; its "tag" property tells its page.
    void Watch(QLineEdit* box);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void KeyReleased(int key);

    QAction& refresh_;
    QAbstractButton& refreshButton_;
    const PreferencesPage& preferences_;
    std::function<void()> refreshNow_;
};
