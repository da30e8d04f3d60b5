#include "progplantlevel.h"

#include "constants.h"
#include "databasetreelock.h"
#include "editnamedialog.h"
#include "nodeframe.h"
#include "plantlevel.h"
#include "templatewin.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

void TProgPlantLevel::ListSubdirectories(QList<TDiskEntry>* plants, QList<TDiskEntry>* objects) const
{
    if (Path.isEmpty())
        return;
    // Listed by the names on disk: Qt's listing leaves out a name that is not valid UTF-8.
    const QByteArray dir = DiskPath();
    const QByteArray objectFile = '/' + QFile::encodeName(ObjectFileName);
    for (const TDiskEntry& entry : ListDiskDirectory(dir)) {
        if (!entry.IsDir)
            continue;
        const bool hasObject = DiskFileExists(dir + '/' + entry.RawName + objectFile);
        QList<TDiskEntry>* list = hasObject ? objects : plants;
        if (list)
            list->append(entry);
    }
}

bool TProgPlantLevel::MayHaveChildren()
{
    if (ChildrenLoaded || Path.isEmpty() || !RawPath.isEmpty())
        return ChildCount() > 0;
    return QDirIterator(Path, QDir::Dirs | QDir::NoDotAndDotDot).hasNext();
}

void TProgPlantLevel::LoadChildren()
{
    TDBLevel::LoadChildren();
    QList<TDiskEntry> plants;
    ListSubdirectories(&plants, nullptr);
    for (const TDiskEntry& entry : std::as_const(plants))
        Children.append(new TPlantLevel(this, entry.Name, entry.Name, entry.RawName));
}

bool TProgPlantLevel::AddSubdivision()
{
    TDatabaseTreeLock lock;
    const auto frame = CreateNodeFrame(ParentWidget());
    auto dialog = new TEditNameDialog(frame->ui.widgetBase, true);
    frame->SetContent(dialog);
    dialog->SetValues(QString(), QString());
    for (;;) {
        if (frame->exec() != QDialog::Accepted)
            return false;
        QString name;
        dialog->GetValues(&name, nullptr);
        // An empty name is refused by the name check with its message.
        if (!CheckChildName(this, nullptr, name, QStringLiteral("Новое наименование"), NameTakenText))
            continue;
        auto plant = new TPlantLevel(this, SanitizeName(name), name);
        if (!plant->SaveToDisk()) {
            delete plant;
            return false;
        }
        AppendChild(plant);
        return true;
    }
}
