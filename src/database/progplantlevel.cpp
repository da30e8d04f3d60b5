/*
 * Sorts the subdirectories of a node's directory into plants and transformers by whether they hold
 * the object file, and builds child nodes for the plants. Adding a subdivision repeats its dialog
 * until a directory has been made or the user cancels, and the new node joins the tree only after
 * its save succeeded.
 */
#include "progplantlevel.h"

#include "constants.h"
#include "databasetreelock.h"
#include "editnamedialog.h"
#include "messagebox.h"
#include "nodeframe.h"
#include "plantlevel.h"
#include "templatewin.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <memory>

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
        // Either list may be null when the caller wants only one kind; entries of the other kind
        // are then passed over.
        QList<TDiskEntry>* list = hasObject ? objects : plants;
        if (list)
            list->append(entry);
    }
}

bool TProgPlantLevel::MayHaveChildren()
{
    // The probe below opens the directory by its decoded path, so a node with a raw on-disk name
    // answers from its child list instead. The probe doesn't look for the object file, so it also
    // says yes for a directory holding nothing but transformers.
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
        // The directory gets the sanitized name while the node keeps the name as typed. Until the
        // release below, a failed save frees the node when the loop goes round.
        auto plant = std::make_unique<TPlantLevel>(this, SanitizeName(name), name);
        // The page stays with the name entered, for another try or a cancel.
        if (!plant->SaveToDisk()) {
            ShowMessage(QMessageBox::Critical, QStringLiteral("Новое наименование"),
                QStringLiteral("Не удалось создать каталог:\n") + QDir::toNativeSeparators(plant->Path),
                QStringLiteral("OK"));
            continue;
        }
        AppendChild(plant.release());
        return true;
    }
}
