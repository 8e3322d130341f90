// Where Quillory keeps its files.
//
// Portable: the program's own folder holds the delivered files and the program may write
// there. Everything lives beside the program: templates/, letters/, db/, help/, qlr.ini,
// temp0001.htm and handshake.jpg.
//
// Installed: the delivered files lie in <prefix>/share/quillory beside <prefix>/bin, or
// the program's folder is read-only. Each person then writes only in their own folders,
// chosen by the XDG base directory rules:
//   $XDG_DATA_HOME/quillory    templates/, letters/, db/ (ProgramDir)
//   $XDG_CONFIG_HOME/quillory  qlr.ini
//   $XDG_CACHE_HOME/quillory   temp0001.htm
// and help/ and handshake.jpg are read where they were installed.
#pragma once

#include <QString>
#include <QStringList>

struct ProgramFolders {
    QString data;            // the person's templates, letters and recipient lists
    QString delivered;       // help pages and handshake.jpg, and the originals of the data
    QString settingsFile;    // qlr.ini
    QString mailLetterFile;  // temp0001.htm
    bool installed = false;

    // Everything in one folder, as a portable copy keeps it.
    static ProgramFolders Beside(const QString& folder);
    // The folders of a program whose executable lies in programFolder.
    static ProgramFolders ForProgramIn(const QString& programFolder);
    // The folders of the running program, decided once.
    static const ProgramFolders& OfThisProgram();

    // Installed: gives the person the delivered templates, letters, recipient lists and
    // the first settings file that they do not have yet, and the newer version of a
    // delivered file they never changed; a file they changed or deleted stays as it is.
    // Returns one sentence for each thing that failed.
    QStringList CopyDeliveredFiles() const;
};
