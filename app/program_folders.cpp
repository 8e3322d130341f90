/*
 * Decides where the program reads its delivered files and writes the person's own, and gives an
 * installed person copies of the delivered templates, letters, recipient lists and first settings
 * file. ForProgramIn chooses between one folder beside the program and the XDG folders,
 * OfThisProgram makes that choice once per run, and CopyDeliveredFiles works from the chosen
 * paths. A list in the data folder keeps the SHA-256 of each delivered file as last given, so a
 * later run can tell a copy the person never touched from one they edited or deleted.
 */
#include "app/program_folders.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <map>

namespace {

// The delivered files a person gets a copy of, besides the first settings file.
const QStringList kCopiedFolders{"templates", "letters", "db"};
// What the person was given of each delivered file: its hash, by path relative to the
// delivered folder. Kept in the data folder.
const QString kGivenList = ".delivered";

QString WithoutTrailingSlash(QString folder) {
    while (folder.size() > 1 && folder.endsWith('/')) folder.chop(1);
    return folder;
}

// $name when it holds an absolute path, otherwise the given folder in the home folder.
QString XdgFolder(const char* name, const char* inHome) {
    QString folder = qEnvironmentVariable(name);
    // An empty or relative value is ignored: with XDG_DATA_HOME unset and home /home/u, the result
    // is /home/u/.local/share.
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder)) folder = QDir::homePath() + '/' + inHome;
    return WithoutTrailingSlash(QDir::cleanPath(folder));
}

QByteArray HashOf(const QString& file) {
    QFile in(file);
    // An unreadable file gives an empty hash.
    if (!in.open(QIODevice::ReadOnly)) return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&in);
    return hash.result().toHex();
}

std::map<QString, QByteArray> ReadGivenList(const QString& file) {
    std::map<QString, QByteArray> given;
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) return given;
    while (!in.atEnd()) {
        QByteArray line = in.readLine().trimmed();
        qsizetype space = line.indexOf(' ');
        // Each line is "<hex hash> <relative path>", split at the first space so a path with
        // spaces stays whole; a line with no space, or beginning with one, is skipped, and a
        // repeated path keeps its last hash.
        if (space > 0) given[QString::fromUtf8(line.mid(space + 1))] = line.left(space);
    }
    return given;
}

bool WriteGivenList(const QString& file, const std::map<QString, QByteArray>& given) {
    QSaveFile out(file);
    // QSaveFile replaces the list only on commit, so a failed write leaves the previous list as it
    // was.
    if (!out.open(QIODevice::WriteOnly)) return false;
    for (const auto& [path, hash] : given) out.write(hash + ' ' + path.toUtf8() + '\n');
    return out.commit();
}

// Copied through a temporary file, so a copy cut short never looks like a template.
bool CopyWhole(const QString& from, const QString& to) {
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly)) return false;
    // Delivered files may lie in subfolders, so the target's folders are made first.
    if (!QDir().mkpath(QFileInfo(to).absolutePath())) return false;
    QSaveFile out(to);
    // A short write abandons the copy before commit, leaving any earlier file at the target
    // unchanged.
    return out.open(QIODevice::WriteOnly) && out.write(in.readAll()) == in.size() && out.commit();
}

}  // namespace

ProgramFolders ProgramFolders::Beside(const QString& folder) {
    ProgramFolders folders;
    // Portable: the person's data and the delivered files are one folder.
    folders.data = folders.delivered = WithoutTrailingSlash(folder);
    folders.settingsFile = folders.data + "/qlr.ini";
    folders.mailLetterFile = folders.data + "/temp0001.htm";
    return folders;
}

ProgramFolders ProgramFolders::ForProgramIn(const QString& programFolder) {
    const QString folder = WithoutTrailingSlash(programFolder);
    const QString shared = QDir::cleanPath(folder + "/../share/quillory");
    const bool deliveredBeside =
        QFileInfo(folder + "/templates").isDir() || QFileInfo(folder + "/help").isDir();
    const bool writable = QFileInfo(folder).isWritable();
    // Portable when the folder can be written and either holds templates or help itself or has no
    // share/quillory beside it; a read-only /usr/bin with /usr/share/quillory present is
    // installed.
    if (writable && (deliveredBeside || !QFileInfo(shared).isDir())) return Beside(folder);

    ProgramFolders folders;
    folders.installed = true;
    // A read-only folder that holds the delivered files itself is still read from there.
    folders.delivered = deliveredBeside ? folder : shared;
    folders.data = XdgFolder("XDG_DATA_HOME", ".local/share") + "/quillory";
    folders.settingsFile = XdgFolder("XDG_CONFIG_HOME", ".config") + "/quillory/qlr.ini";
    folders.mailLetterFile = XdgFolder("XDG_CACHE_HOME", ".cache") + "/quillory/temp0001.htm";
    return folders;
}

const ProgramFolders& ProgramFolders::OfThisProgram() {
    // A function-local static: worked out on the first call and kept, so later changes to the
    // environment do not move the folders.
    static const ProgramFolders folders = ForProgramIn(QCoreApplication::applicationDirPath());
    return folders;
}

QStringList ProgramFolders::CopyDeliveredFiles() const {
    QStringList failures;
    // A portable copy works in the delivered files themselves, so nothing is copied.
    if (!installed) return failures;
    for (const QString& folder :
         {data, QFileInfo(settingsFile).absolutePath(), QFileInfo(mailLetterFile).absolutePath()})
        if (!QDir().mkpath(folder)) failures << QString("Cannot create the folder %1.").arg(folder);
    if (!failures.isEmpty()) return failures;

    // Delivered path -> where the person's copy goes.
    std::map<QString, QString> copies{{"qlr.ini", settingsFile}};
    for (const QString& sub : kCopiedFolders) {
        QDirIterator files(delivered + '/' + sub, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QString relative = QDir(delivered).relativeFilePath(files.next());
            // The relative path keeps subfolders: templates/a/b.htm goes to
            // <data>/templates/a/b.htm.
            copies[relative] = data + '/' + relative;
        }
    }

    const QString listFile = data + '/' + kGivenList;
    std::map<QString, QByteArray> given = ReadGivenList(listFile);
    const auto before = given;
    for (const auto& [relative, copy] : copies) {
        const QString original = delivered + '/' + relative;
        // The settings file is listed even when none was delivered, so a missing original is
        // skipped here.
        if (!QFileInfo(original).isFile()) continue;
        const QByteArray now = HashOf(original);
        auto last = given.find(relative);
        bool give;
        // Never given before: copied only when nothing lies at the target. Given before: copied
        // only when the delivered file has changed and the copy still exists with the hash it was
        // given with; an edited copy differs and a deleted one does not exist, so both stay as
        // they are.
        if (last == given.end())
            give = !QFileInfo::exists(copy);  // never overwrite a file of the person's own
        else
            give = last->second != now && QFileInfo::exists(copy) && HashOf(copy) == last->second;
        if (!give) continue;
        if (CopyWhole(original, copy)) {
            // The settings file comes to hold the mail server's login: the person's alone.
            if (copy == settingsFile) QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
            // Recorded only when the copy succeeded, so a failed one is tried again on the next
            // run.
            given[relative] = now;
        }
        else
            failures << QString("Cannot copy %1 to %2.").arg(original, copy);
    }
    // The list is written only when some hash was added or replaced.
    if (given != before && !WriteGivenList(listFile, given))
        failures << QString("Cannot write %1.").arg(listFile);
    return failures;
}
