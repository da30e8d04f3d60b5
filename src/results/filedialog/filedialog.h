#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

class QWidget;

// Asks for a file name to save (save true) or to open, in the toolkit's own file dialog made for
// the touch screen, with the on-screen keyboard below it typing into the name field (its return
// key accepts). filters: name filters separated by ";;". name: the proposed name on entry,
// the chosen path when the result is true; unchanged otherwise. The filter chosen last is kept
// in ReportFileFilter and offered again by the next dialog. A name to save under is refused by
// RefuseProgramFiles, and the dialog stays open for another one. A caller that writes under
// another name than the one chosen (an extension added) or writes more files beside it checks
// those with RefuseProgramFiles too, and asks again when they are refused.
bool GetFileNameDialog(QWidget* parent, const QString& title, const QString& filters, QString& name, bool save);

// Whether a file would be written over, or in place of, one of the program's own: anything in a
// folder of the program directory, and in the directory itself the names of the files the program
// ships and reads there (executables, libraries, report templates, manual, translations,
// configuration and data files), whether they stand there or not.
bool IsProgramFile(const QString& path);

// The one check of a save against the program's files: the paths are every file the save writes,
// by the names they are written under. On the first that IsProgramFile, the operator is told
// which, and the result is true: nothing may be written.
bool RefuseProgramFiles(const QStringList& paths);

// The directory the dialog opens in: the media root when something is mounted there, else the
// working directory.
QString FileDialogStartDir();

// Where the dialog opens and what its side bar offers.
struct TFileDialogPlaces {
    QString StartDir;
    QList<QUrl> SideBar;
};

// The side bar holds the working directory, the removable-media root when something is mounted
// there, and the documents folder; the dialog opens on the media root when it is offered.
TFileDialogPlaces FileDialogPlaces(const QString& mediaRoot);

// The removable-media root of this machine: the Raspberry Pi image mounts media elsewhere than
// the other boards. A platform service, replaceable where another machine is to be imitated.
struct TFileDialogPlatform {
    static const QString RpiHostName;
    static QString MediaRootFor(const QString& hostName);
    static std::function<QString()> MediaRoot;
};
