#pragma once

#include <QSortFilterProxyModel>

// The browser sorts the tree model through this proxy; it adds nothing to its base.
class TDatabaseSortModel : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
};
