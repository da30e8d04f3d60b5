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

void TProgPlantLevel::ListSubdirectories(QStringList* plants, QStringList* objects) const
{
    if (Path.isEmpty())
        return;
    const QDir dir(Path);
    const QStringList names = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QString& name : names) {
        const bool hasObject = QFileInfo::exists(dir.filePath(name) + QLatin1Char('/') + ObjectFileName);
        QStringList* list = hasObject ? objects : plants;
        if (list)
            list->append(name);
    }
}

bool TProgPlantLevel::MayHaveChildren()
{
    if (ChildrenLoaded || Path.isEmpty())
        return ChildCount() > 0;
    return QDirIterator(Path, QDir::Dirs | QDir::NoDotAndDotDot).hasNext();
}

void TProgPlantLevel::LoadChildren()
{
    TDBLevel::LoadChildren();
    QStringList plants;
    ListSubdirectories(&plants, nullptr);
    for (const QString& name : std::as_const(plants))
        Children.append(new TPlantLevel(this, name, name));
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
        if (name.isEmpty())
            continue;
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
