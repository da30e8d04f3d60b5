#include "plantlevel.h"

#include "changerpositions.h"
#include "constants.h"
#include "databaseseams.h"
#include "databasetreelock.h"
#include "editnamedialog.h"
#include "nodeframe.h"
#include "objectlevel.h"
#include "safesave.h"
#include "templatewin.h"

#include <memory>

TPlantLevel::TPlantLevel(TDBLevel* parent, const QString& path, const QString& name, const QByteArray& rawName)
    : TProgPlantLevel(parent, path, name, rawName)
{
    IconName = QStringLiteral("tree_plant");
    Actions = Writable ? 3102 : 1024;
}

void TPlantLevel::LoadChildren()
{
    TDBLevel::LoadChildren();
    RemoveHalfMade();
    QList<TDiskEntry> plants;
    QList<TDiskEntry> objects;
    ListSubdirectories(&plants, &objects);
    for (const TDiskEntry& entry : std::as_const(plants))
        Children.append(new TPlantLevel(this, entry.Name, entry.Name, entry.RawName));
    for (const TDiskEntry& entry : std::as_const(objects))
        Children.append(new TObjectLevel(this, entry.Name, entry.Name, entry.RawName));
}

TDBLevel* TPlantLevel::Add()
{
    TDatabaseTreeLock lock;
    // A new transformer is offered copper windings with oil insulation; a stored record that
    // gives neither is shown without them.
    TObjectParams fresh;
    fresh.WindingMaterial = 1;
    fresh.WindingIsol = 1;
    TObjectLevel* added = nullptr;
    RunObjectParamPage(ParentWidget(), fresh, QString(), QString(), this, nullptr, QStringLiteral("Новое наименование"),
        [&](const TObjectPageEntry& entry) {
            auto object = std::make_unique<TObjectLevel>(this, SanitizeName(entry.Name), entry.Name);
            entry.Params.CopyTo(object.get());
            object->LevelName = entry.Name;
            object->Comment = entry.Comment;
            // A record left at its place by one deleted outside the program is not this
            // transformer's: the card says so before the transformer is there.
            if (!TChangerPositions::Creating(object->Path)) {
                ShowSaveFailure(TChangerPositions::File());
                return false;
            }
            if (!object->SaveToDisk()) {
                ShowSaveFailure(JoinPath(object->Path, ObjectFileName));
                return false;
            }
            TChangerPositions::Created(object->Path);
            added = object.release();
            AppendChild(added);
            return true;
        });
    return added;
}

bool TPlantLevel::Edit()
{
    TDatabaseTreeLock lock;
    const auto frame = CreateNodeFrame(ParentWidget());
    auto dialog = new TEditNameDialog(frame->ui.widgetBase, true);
    frame->SetContent(dialog);
    dialog->SetValues(LevelName, Comment);
    for (;;) {
        if (frame->exec() != QDialog::Accepted)
            return false;
        QString name;
        QString comment;
        dialog->GetValues(&name, &comment);
        if (name == LevelName)
            continue;
        // An empty name is refused by the name check with its message.
        if (!CheckChildName(ParentLevel, this, name, QStringLiteral("Исправить наименование"), NameTakenText))
            continue;
        // A directory that could not be renamed leaves the plant as it was, and the page with what
        // was entered, for another try or a cancel.
        if (!RenameNode(this, name))
            continue;
        Comment = comment;
        return true;
    }
}
