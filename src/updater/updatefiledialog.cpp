/*
 * Lets the operator pick one file in Qt's own dialog with Russian labels. The start folder is the
 * application's, its firmware subfolder, or a media folder that has content, and the sidebar
 * offers that folder alone.
 */
#include "updatefiledialog.h"

#include "updateroptions.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QSysInfo>
#include <QUrl>

bool TUpdateFileDialog::Open(QWidget* parent, const TUpdaterOptions& options, const QString& appDir, QString& path,
    const QString& caption, const QString& filter, bool firmwareStart)
{
    // This attribute is application-wide and stays set after the dialog closes.
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs, true);
    QFileDialog dialog(parent, caption, QString(), filter);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setFont(QFont(QStringLiteral("Liberation Sans"), 13));
    dialog.setViewMode(QFileDialog::List);
    dialog.setLabelText(QFileDialog::LookIn, QStringLiteral("Путь"));
    dialog.setLabelText(QFileDialog::FileName, QStringLiteral("Имя файла"));
    dialog.setLabelText(QFileDialog::FileType, QStringLiteral("Тип файла"));
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Открыть"));
    dialog.setLabelText(QFileDialog::Reject, QStringLiteral("Отмена"));

    QString startDir = firmwareStart ? QDir::cleanPath(appDir + QStringLiteral("/firmware")) : appDir;
    const QString media
        = QSysInfo::machineHostName() == options.RpiHostName ? options.RpiMediaDir : options.OtherMediaDir;
    const QDir mediaDir(media);
    // Hidden and system entries count as content too. A missing or empty media folder keeps the
    // application folder chosen above.
    if (mediaDir.exists()
        && !mediaDir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System).isEmpty())
        startDir = media;
    dialog.setSidebarUrls({QUrl::fromLocalFile(startDir)});
    dialog.setDirectory(startDir);

    // On cancel `path` keeps the caller's value.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    path = dialog.selectedFiles().constFirst();
    return true;
}
