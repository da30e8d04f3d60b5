#pragma once

#include "databasewinmode.h"
#include "ui_databasewin.h"

#include <QDialog>
#include <QModelIndex>

#include <functional>

class TDBLevel;
class TDatabaseLevel;
class TDatabaseSortModel;
class TBrowserTreeModel;

// The database browser: the tree of plants, transformers, tests, measurements and complex
// reports, the actions on its nodes, archives, and the choice of a node for the caller.
class TDatabaseWin : public QDialog
{
    Q_OBJECT
public:
    // start null: the whole database. readOnly: the browser only chooses; nothing that changes
    // the database (add, edit, delete, restore from an archive) is offered.
    TDatabaseWin(QWidget* parent, TDBLevel* start, int mode, bool readOnly);
    ~TDatabaseWin() override;

    // The node of the current row; null without one or when the date cell is current.
    // Also remembers the row's trail, by which the next browser finds it again.
    TDBLevel* CurrentLevel();
    // Performs an action bit (TDBLevel::TAction) on the current node.
    bool RunAction(unsigned action);

    int Mode() const { return WinMode; }
    bool IsReadOnly() const { return ReadOnly; }

    Ui::TDatabaseWin ui;

public slots:
    bool AddButtonClicked();
    bool AddStationButtonClicked();
    bool EditButtonClicked();
    bool DelButtonClicked();
    bool ViewButtonClicked();

    void onOkClicked();
    void onCurrentChanged(const QModelIndex& current, const QModelIndex& previous);
    void onLayoutChanged();
    void onSortIndicatorChanged(int logicalIndex, Qt::SortOrder order);
    void onArchive();
    void onExtract();
    void onTreeSingleClick(const QModelIndex& index);

private:
    void UpdateButtons(TDBLevel* node);
    void RestoreView();
    QWidget* ShowBusyNote(const QString& text);

    TDatabaseLevel* TrailOwner() const;
    TDBLevel* NodeOfRow(const QModelIndex& proxyIndex) const;
    void SelectRow(const QModelIndex& proxyIndex);
    void ExpandFromFlags(const QModelIndex& parent, QModelIndex* selected);
    void ForgetNodes();

    TDBLevel* Start = nullptr;
    int WinMode = DatabaseWinMode_Archive;
    bool ReadOnly = false;
    TBrowserTreeModel* SourceModel = nullptr;
    TDatabaseSortModel* ProxyModel = nullptr;
    TDBLevel* TargetNode = nullptr;
};
