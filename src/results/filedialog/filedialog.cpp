#include "filedialog.h"

#include "constants.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFont>
#include <QStandardPaths>
#include <QSysInfo>

const QString TFileDialogPlatform::RpiHostName = QStringLiteral("raspberrypi");

QString TFileDialogPlatform::MediaRootFor(const QString& hostName)
{
    return hostName == RpiHostName ? QStringLiteral("/media/rpi") : QStringLiteral("/media/orangepi");
}

std::function<QString()> TFileDialogPlatform::MediaRoot
    = []() { return TFileDialogPlatform::MediaRootFor(QSysInfo::machineHostName()); };

TFileDialogPlaces FileDialogPlaces(const QString& mediaRoot)
{
    TFileDialogPlaces places;
    places.StartDir = QStringLiteral(".");
    places.SideBar.append(QUrl::fromLocalFile(QDir::currentPath()));
    // An empty mount directory means no stick is plugged in.
    const QDir media(mediaRoot);
    if (!mediaRoot.isEmpty() && media.exists()
        && !media.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System).isEmpty()) {
        places.StartDir = mediaRoot;
        places.SideBar.append(QUrl::fromLocalFile(mediaRoot));
    }
    const QString documents = QStandardPaths::standardLocations(QStandardPaths::DocumentsLocation).value(0);
    if (!documents.isEmpty())
        places.SideBar.append(QUrl::fromLocalFile(documents));
    return places;
}

bool GetFileNameDialog(QWidget* parent, const QString& title, const QString& filters, QString& name, bool save)
{
    QFont font(QStringLiteral("Liberation Sans"), 13);

    QFileDialog dialog(parent, title);
    dialog.setNameFilters(filters.split(QStringLiteral(";;"), Qt::SkipEmptyParts));
    if (!ReportFileFilter.isEmpty())
        dialog.selectNameFilter(ReportFileFilter);

    dialog.setFont(font);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setViewMode(QFileDialog::List);

    dialog.setLabelText(QFileDialog::LookIn, QStringLiteral("Путь"));
    dialog.setLabelText(QFileDialog::FileName, QStringLiteral("Имя файла"));
    dialog.setLabelText(QFileDialog::FileType, QStringLiteral("Тип файла"));
    dialog.setLabelText(QFileDialog::Accept, save ? QStringLiteral("Cохранить") : QStringLiteral("Открыть"));
    dialog.setLabelText(QFileDialog::Reject, QStringLiteral("Отмена"));

    // The operator picks the target himself; a second question only costs a tap on the screen.
    dialog.setOptions(QFileDialog::DontConfirmOverwrite);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);

    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setWindowFlags(dialog.windowFlags() | Qt::WindowStaysOnTopHint | Qt::BypassWindowManagerHint);

    const TFileDialogPlaces places
        = FileDialogPlaces(TFileDialogPlatform::MediaRoot ? TFileDialogPlatform::MediaRoot() : QString());
    dialog.setSidebarUrls(places.SideBar);
    dialog.setDirectory(places.StartDir);

    dialog.selectFile(name);

    if (dialog.exec() != QDialog::Accepted)
        return false;
    ReportFileFilter = dialog.selectedNameFilter();
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty())
        return false;
    name = files.first();
    return true;
}
