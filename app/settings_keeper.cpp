/*
 * Collects changes into saves: Changed starts or restarts a one-shot pause whose timeout calls
 * SaveNow, and firstChange_ limits how far restarts can push a save back. SaveNow runs the save
 * function and turns a thrown error into one sentence through Problem and WhyNotWritable. Each
 * different problem is told only once.
 */
#include "app/settings_keeper.h"

#include <QFileInfo>
#include <sys/statvfs.h>
#include <unistd.h>

#include "engine/errors.h"

namespace {

// Why a file cannot be written, in plain words, looked at after the write failed.
QString WhyNotWritable(const QString& path) {
    QFileInfo file(path);
    // Up to 40 links are followed, so the checks look at the file the path finally names.
    for (int hop = 0; hop < 40 && file.isSymLink(); ++hop) file = QFileInfo(file.symLinkTarget());
    const QString folder = file.absolutePath();
    const QByteArray folderName = QFile::encodeName(folder);
    // The checks go from the folder to the file to the disk, and the first one that fits gives the
    // reason.
    if (!QFileInfo(folder).isDir()) return "its folder " + folder + " is missing";
    if (file.isDir()) return "a folder of that name stands in its place";
    if (file.exists() && !file.isFile()) return "it is not an ordinary file";
    if (file.exists() && (!file.isWritable() || (file.permissions() & QFile::WriteOwner) == 0))
        return "the file is read-only";
    if (::access(folderName.constData(), W_OK) != 0) return "its folder " + folder + " cannot be written to";
    struct statvfs disk {};
    // f_bavail counts the blocks free to an unprivileged user; if statvfs fails, this check is
    // skipped.
    if (::statvfs(folderName.constData(), &disk) == 0 && disk.f_bavail == 0) return "the disk is full";
    return "the system refused to write it";
}

}  // namespace

SettingsKeeper::SettingsKeeper(std::function<void()> save, std::function<void(const QString&)> tell,
                               QObject* parent)
    : QObject(parent), save_(std::move(save)), tell_(std::move(tell)) {
    pause_.setSingleShot(true);
    pause_.setInterval(kPauseMs);
    connect(&pause_, &QTimer::timeout, this, [this] { SaveNow(); });
}

void SettingsKeeper::Stop() {
    pause_.stop();
    started_ = false;
}

void SettingsKeeper::Changed() {
    if (!started_) return;
    if (!pause_.isActive()) {
        firstChange_.start();
        pause_.start();
    } else if (firstChange_.elapsed() + kPauseMs <= kLongestWaitMs) {
        pause_.start();  // the pause begins again, up to the longest wait
    }
}

bool SettingsKeeper::SaveNow() {
    // Stopping the pause first means a direct call is not followed by a second save from the
    // timer.
    pause_.stop();
    try {
        save_();
    } catch (const quillory::FileError& error) {
        const QString problem = Problem(QString::fromUtf8(error.what()), QString::fromStdString(error.path()));
        // told_ holds the last problem, so the same problem twice is told once; the first success
        // after a failure says so.
        if (problem != told_) tell_(told_ = problem);
        return false;
    } catch (const std::exception& error) {
        const QString problem = Problem(QString::fromUtf8(error.what()), {});
        if (problem != told_) tell_(told_ = problem);
        return false;
    }
    if (!told_.isEmpty()) tell_("Your changes are saved again.");
    told_.clear();
    emit saved();
    return true;
}

QString SettingsKeeper::Problem(const QString& failure, const QString& path) {
    const QString what = path.isEmpty() ? failure : path + " cannot be written: " + WhyNotWritable(path);
    return "Not saved: " + what +
           ". What you typed stays in the boxes; Quillory tries again at your next change and when it closes.";
}
