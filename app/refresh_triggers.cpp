#include "app/refresh_triggers.h"

#include <QAbstractButton>
#include <QAction>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

#include "app/preferences_page.h"
#include "engine/entry_layout.h"

RefreshTriggers::RefreshTriggers(QObject* parent, QAction& refresh, QAbstractButton& refreshButton,
                                 const PreferencesPage& preferences, std::function<void()> refreshNow)
    : QObject(parent),
      refresh_(refresh),
      refreshButton_(refreshButton),
      preferences_(preferences),
      refreshNow_(std::move(refreshNow)) {}

void RefreshTriggers::Watch(QLineEdit* box) {
    box->installEventFilter(this);
}

bool RefreshTriggers::eventFilter(QObject* watched, QEvent* event) {
    auto page = [watched] { return quillory::PageOfEntryTag(watched->property("tag").toInt()); };
    switch (event->type()) {
        case QEvent::FocusOut: {
            // Edit1Exit: leaving a box of the first two pages refreshes whatever the policy;
            // a Tab out of a box of any entry page refreshes as the policy says. (The Tab's
            // key release reaches the next box, so it cannot tell for the last box of a page.)
            auto reason = static_cast<QFocusEvent*>(event)->reason();
            bool tabbed = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason;
            bool left = reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
            RefreshPolicy policy = preferences_.Policy();
            bool onTab = policy == RefreshPolicy::OnTab || policy == RefreshPolicy::AsYouType;
            if (const std::optional<int> on = page(); on && left && (*on <= 1 || (tabbed && onTab)))
                QTimer::singleShot(0, &refresh_, &QAction::trigger);
            break;
        }
        case QEvent::KeyRelease: {
            auto* key = static_cast<QKeyEvent*>(event);
            if (!key->isAutoRepeat() && page()) KeyReleased(key->key());
            break;
        }
        case QEvent::KeyPress: {
            // Enter in an entry box works the default button, Refresh.
            auto* key = static_cast<QKeyEvent*>(event);
            bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
            bool plain = !(key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier));
            if (enter && plain && refreshButton_.isEnabled()) {
                refresh_.trigger();
                return true;
            }
            break;
        }
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}

void RefreshTriggers::KeyReleased(int key) {
    RefreshPolicy policy = preferences_.Policy();
    bool tab = key == Qt::Key_Tab || key == Qt::Key_Backtab;
    if (policy == RefreshPolicy::AsYouType || (policy == RefreshPolicy::OnTab && tab)) refreshNow_();
}
