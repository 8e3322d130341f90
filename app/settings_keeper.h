// Keeps what the person types and chooses on disk while they work, so that a kill, a
// crash or a power cut loses at most the last moment of it. Every change starts a short
// pause; when it ends without a further change, one save writes everything at once. A
// long run of changes is saved at least every kLongestWaitMs, so typing without a pause
// is not lost either, and no keystroke ever waits for the disk.
//
// A save that fails is said once in the status text, in plain words (which file, why);
// the next change and the close try again.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>

class SettingsKeeper : public QObject {
    Q_OBJECT
public:
    static constexpr int kPauseMs = 1000;
    static constexpr int kLongestWaitMs = 2000;

    // `save` writes everything and throws what it could not write; `tell` shows a
    // sentence in the status text.
    SettingsKeeper(std::function<void()> save, std::function<void(const QString&)> tell, QObject* parent);

    // From now on changes are saved: after the program has put back what was saved.
    void Start() { started_ = true; }
    // Stops any pending save: the close writes everything itself.
    void Stop();
    bool Started() const { return started_; }
    bool Pending() const { return pause_.isActive(); }

    // Something the person typed or chose changed.
    void Changed();
    // Writes what is pending now. False when a file could not be written.
    bool SaveNow();

    // What a failed write says: the file, why it could not be written, and what happens next.
    static QString Problem(const QString& failure, const QString& path);

signals:
    // A save went through (after a failure too).
    void saved();

private:
    std::function<void()> save_;
    std::function<void(const QString&)> tell_;
    QTimer pause_;
    QElapsedTimer firstChange_;  // of the changes not yet saved
    bool started_ = false;
    QString told_;  // the problem last said; empty once a save went through
};
