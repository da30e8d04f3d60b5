/*
 * Presents the node tree to Qt views without keeping a copy: an index carries its node's pointer,
 * and a row is the node's position in its parent's child list. Asking for rows loads that level,
 * while hasChildren goes through MayHaveChildren. The node Start has no index; its children form
 * the top level. Deletions go through removeRows, so the views hear of each one. A rebuild of the
 * process-wide tree is enclosed in a model reset, begun in OnAboutToRebuild and ended in
 * OnRebuilt.
 */
#include "databasetreemodel.h"

#include "appconfigstruct.h"
#include "databaselevel.h"
#include "databasetreelock.h"
#include "databasewinmode.h"
#include "icons.h"
#include "objectlevel.h"
#include "testlevel.h"

#include <QPixmap>

namespace {
TDBLevel* NodeOf(const QModelIndex& index)
{
    return static_cast<TDBLevel*>(index.internalPointer());
}
} // namespace

TDatabaseTreeModel::TDatabaseTreeModel(QObject* parent, TDBLevel* start, int mode)
    : QAbstractItemModel(parent)
    , Start(start)
    , ModelMode(mode)
{
    // A rebuild deletes every node below the root: the views must forget them first.
    connect(TDatabaseEvents::Instance(), &TDatabaseEvents::AboutToRebuild, this, &TDatabaseTreeModel::OnAboutToRebuild);
    connect(TDatabaseEvents::Instance(), &TDatabaseEvents::Rebuilt, this, &TDatabaseTreeModel::OnRebuilt);
}

// Compares the exact dynamic type, so a class derived from TObjectLevel would not stop the tree. A
// node at the limit is still shown, but index, rowCount and hasChildren treat it as a leaf.
bool TDatabaseTreeModel::AtDepthLimit(const TDBLevel* node) const
{
    const std::type_info& type = typeid(*node);
    if (ModelMode == DatabaseWinMode_SelectObject)
        return type == typeid(TObjectLevel);
    if (ModelMode == DatabaseWinMode_SelectTest || ModelMode == DatabaseWinMode_SelectObjectOrTest)
        return type == typeid(TTestLevel);
    return false;
}

QModelIndex TDatabaseTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (row < 0 || column < 0 || column >= 2 || parent.column() > 0)
        return QModelIndex();
    TDBLevel* node = parent.isValid() ? NodeOf(parent) : Start;
    if (!node || AtDepthLimit(node))
        return QModelIndex();
    TDBLevel* child = node->Child(row);
    return child ? createIndex(row, column, child) : QModelIndex();
}

QModelIndex TDatabaseTreeModel::parent(const QModelIndex& index) const
{
    if (!index.isValid())
        return QModelIndex();
    TDBLevel* node = NodeOf(index);
    // The pointer goes through IsValid before it is first dereferenced, as an index may be held
    // longer than its node lives.
    if (!TDBLevel::IsValid(node))
        return QModelIndex();
    TDBLevel* parentNode = node->ParentLevel;
    // Rows directly under Start or under the root are top-level rows, so their parent is the
    // invalid index.
    if (!parentNode || parentNode == Start || !parentNode->ParentLevel)
        return QModelIndex();
    return createIndex(parentNode->Row(), 0, parentNode);
}

int TDatabaseTreeModel::rowCount(const QModelIndex& parent) const
{
    if (parent.column() > 0)
        return 0;
    TDBLevel* node = parent.isValid() ? NodeOf(parent) : Start;
    if (!node || AtDepthLimit(node))
        return 0;
    return node->ChildCount();
}

bool TDatabaseTreeModel::hasChildren(const QModelIndex& parent) const
{
    if (parent.column() > 0)
        return false;
    TDBLevel* node = parent.isValid() ? NodeOf(parent) : Start;
    if (!node || AtDepthLimit(node))
        return false;
    return node->MayHaveChildren();
}

int TDatabaseTreeModel::columnCount(const QModelIndex&) const
{
    return 2;
}

QVariant TDatabaseTreeModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return QVariant();
    TDBLevel* node = NodeOf(index);
    if (!node)
        return QVariant();
    if (role == Qt::DisplayRole) {
        if (index.column() == 0) {
            // The comment goes on a second line of the same text, so it is also part of what the
            // browser stores and compares in its trail.
            const QString suffix
                = node->Comment.isEmpty() ? QString() : QStringLiteral("\n    (") + node->Comment + QLatin1Char(')');
            return node->GetName() + suffix;
        }
        // Dates show from depth 4 on, the depth from which SortChildren orders by date. The cell
        // gives a QDateTime rather than text, so the sort proxy compares moments, not strings.
        if (index.column() == 1 && node->Depth > 3 && node->DateTime.isValid())
            return node->DateTime;
        return QVariant();
    }
    if (role == Qt::DecorationRole && index.column() == 0 && !node->IconName.isEmpty())
        return GetPixmap(node->IconName, 0);
    return QVariant();
}

QVariant TDatabaseTreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    if (section == 0)
        return QStringLiteral("Наименование");
    if (section == 1)
        return QStringLiteral("Дата");
    return QVariant();
}

Qt::ItemFlags TDatabaseTreeModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return QAbstractItemModel::flags(index);
}

bool TDatabaseTreeModel::removeRows(int row, int count, const QModelIndex& parent)
{
    TDBLevel* node = parent.isValid() ? NodeOf(parent) : Start;
    // With 5 rows, row 3 and count 3 give 6 and are refused. At the depth limit rowCount is 0, so
    // nothing below it can be removed through this model.
    if (!node || count <= 0 || row < 0 || row + count > rowCount(parent))
        return false;
    // Last row first, so that the rows still to go keep their numbers.
    for (int r = row + count - 1; r >= row; --r) {
        TDBLevel* child = node->Child(r);
        if (!child)
            return false;
        // RemoveChild deletes the files and the node between the two announcements; child dangles
        // after it.
        beginRemoveRows(parent, r, r);
        node->RemoveChild(child);
        endRemoveRows();
    }
    return true;
}

bool TDatabaseTreeModel::RemoveNode(TDBLevel* node)
{
    if (!node || !node->ParentLevel)
        return false;
    const int row = node->ParentLevel->IndexOf(node);
    if (row < 0)
        return false;
    return removeRows(row, 1, IndexOfLevel(node->ParentLevel));
}

TDBLevel* TDatabaseTreeModel::LevelFromIndex(const QModelIndex& index) const
{
    return index.isValid() ? NodeOf(index) : Start;
}

// Start and a node without a parent get the invalid index, which index and rowCount read as Start
// again.
QModelIndex TDatabaseTreeModel::IndexOfLevel(TDBLevel* node, int column) const
{
    if (!node || node == Start || !node->ParentLevel)
        return QModelIndex();
    const int row = node->Row();
    return row < 0 ? QModelIndex() : createIndex(row, column, node);
}

void TDatabaseTreeModel::ReloadDatabase()
{
    OpenDatabase(GetDatabaseDir(AppConfig), nullptr);
}

void TDatabaseTreeModel::OnAboutToRebuild()
{
    // Only a model over the process-wide tree is touched by its rebuild.
    if (Resetting || !Start || !DatabaseRoot || Start->Root() != DatabaseRoot)
        return;
    // Marks that this model has begun a reset. OnRebuilt ends only a reset begun here, since the
    // two calls must pair, and a second announcement in between is ignored.
    Resetting = true;
    beginResetModel();
}

void TDatabaseTreeModel::OnRebuilt()
{
    if (!Resetting)
        return;
    // Only the root survives a rebuild; a model over a node below it has nothing left to show.
    if (Start != DatabaseRoot)
        Start = nullptr;
    // Start and the flag are settled first, because the views may read the model again from within
    // endResetModel.
    Resetting = false;
    endResetModel();
}
