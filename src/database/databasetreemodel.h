#pragma once

#include <QAbstractItemModel>

class TDBLevel;

// The database tree for item views: two columns (name, date), read straight from the nodes.
// The mode limits the depth (TDatabaseWinMode).
class TDatabaseTreeModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    TDatabaseTreeModel(QObject* parent, TDBLevel* start, int mode);

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    // Answered from the directory where it can be, so that showing a level does not read the
    // level below it.
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Removes the nodes of the rows from the tree and from disk (TDBLevel::RemoveChild), each
    // announced to the views around its real removal; false when a row is not a loaded child.
    bool removeRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;

    // Removes one node with its subtree, as the browser's delete action does.
    bool RemoveNode(TDBLevel* node);
    TDBLevel* LevelFromIndex(const QModelIndex& index) const;
    QModelIndex IndexOfLevel(TDBLevel* node, int column = 0) const;
    // Rebuilds the database tree from the configured database directory.
    void ReloadDatabase();

    int Mode() const { return ModelMode; }

private:
    bool AtDepthLimit(const TDBLevel* node) const;
    void OnAboutToRebuild();
    void OnRebuilt();

    TDBLevel* Start;
    int ModelMode;
    bool Resetting = false;
};
