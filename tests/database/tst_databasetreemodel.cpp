/*
 * Checks the item model over the database tree, and the sorting proxy on top of it, against a
 * sample tree on disk. A case that needs data writes the sample files first and then opens the
 * environment, so that DatabaseRoot is there when the model is built on it. Rows are reached by
 * display text through Find; the checks then compare texts, dates, signals and, for removals, the
 * files left on disk. In several cases a model tester watches the same model and turns broken
 * index or signal rules into test failures.
 */
#include "appconfigstruct.h"
#include "constants.h"
#include "databaselevel.h"
#include "databasesortmodel.h"
#include "databasetreemodel.h"
#include "databasewinmode.h"
#include "dbtestkit.h"
#include "measurementlevel.h"
#include "objectlevel.h"
#include "testlevel.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFileInfo>
#include <QPixmap>
#include <QSignalSpy>
#include <QtTest>

namespace {
// Display paths begin with this separator as well as using it between names, so T2 of Plant A is
// Sep + ProductName + Sep + "Plant A" + Sep + "T2".
const QString Sep = QStringLiteral(" \u00BB ");

// The index of the row whose first-column text is each of the texts in turn.
QModelIndex Find(const QAbstractItemModel& model, const QStringList& texts)
{
    // An invalid parent stands for the root, so the first text is looked up among the top-level
    // rows. An empty list returns this invalid index.
    QModelIndex parent;
    for (const QString& text : texts) {
        QModelIndex found;
        for (int row = 0; row < model.rowCount(parent); ++row) {
            const QModelIndex index = model.index(row, 0, parent);
            if (index.data().toString() == text) {
                found = index;
                break;
            }
        }
        // Stopping here matters: an invalid index used as the next parent would search the top
        // level again and could match a row there.
        if (!found.isValid())
            return QModelIndex();
        parent = found;
    }
    return parent;
}

// The texts carry no offset, so the result is in local time. A malformed text gives an invalid
// QDateTime, not an error.
QDateTime At(const char* iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
}
} // namespace

class TestDatabaseTreeModel : public QObject
{
    Q_OBJECT
private slots:
    void modelTesterPassesInEveryMode_data()
    {
        QTest::addColumn<int>("mode");
        for (int mode = 0; mode <= 4; ++mode)
            QTest::newRow(qPrintable(QString::number(mode))) << mode;
    }
    void modelTesterPassesInEveryMode()
    {
        QFETCH(int, mode);
        TDatabaseEnv env;
        env.WriteSampleTree();
        QVERIFY(env.Open());
        // Declared after env, so the model is destroyed before the environment whose tree it was
        // built on.
        TDatabaseTreeModel model(nullptr, DatabaseRoot, mode);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        TDatabaseSortModel proxy;
        proxy.setSourceModel(&model);
        QAbstractItemModelTester proxyTester(&proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Sorting comes after both testers are attached, so that they also see what the sort
        // signals.
        proxy.sort(1, Qt::DescendingOrder);
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.columnCount(), 2);
        QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Наименование"));
        QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Дата"));
        QVERIFY(!model.headerData(0, Qt::Vertical).isValid());
    }

    // transformerRows and testRows say whether a transformer and a test have rows below them.
    // Without transformer rows there is no test to look at, so testRows goes unused for mode 1.
    void depthFollowsTheMode_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("transformerRows");
        QTest::addColumn<bool>("testRows");
        QTest::newRow("select transformer") << 1 << false << false;
        QTest::newRow("select test") << 2 << true << false;
        QTest::newRow("transformer or test") << 3 << true << false;
        QTest::newRow("whole tree") << 4 << true << true;
        QTest::newRow("archive") << 0 << true << true;
    }
    void depthFollowsTheMode()
    {
        QFETCH(int, mode);
        QFETCH(bool, transformerRows);
        QFETCH(bool, testRows);
        TDatabaseEnv env;
        env.WriteSampleTree();
        QVERIFY(env.Open());
        TDatabaseTreeModel model(nullptr, DatabaseRoot, mode);
        // The name and the bracketed second line form one display text. Find compares it whole, so
        // "T1" alone would not match.
        const QModelIndex t1 = Find(model, {ProductName, "Plant A", "T1\n    (main)"});
        QVERIFY(t1.isValid());
        QCOMPARE(model.hasChildren(t1), transformerRows);
        if (transformerRows) {
            const QModelIndex ratio = Find(model, {ProductName, "Plant A", "T1\n    (main)", "Ratio"});
            QVERIFY(ratio.isValid());
            QCOMPARE(model.hasChildren(ratio), testRows);
            // Children hang on column 0 only, so the date cell of a test has none even where the
            // test itself does.
            QVERIFY(!model.index(0, 0, ratio.siblingAtColumn(1)).isValid());
        }
    }

    void measurementsAreNumberedInDateOrder()
    {
        TDatabaseEnv env;
        env.WriteSampleTree();
        QVERIFY(env.Open());
        TDatabaseTreeModel model(nullptr, DatabaseRoot, DatabaseWinMode_View);
        const QModelIndex ratio = Find(model, {ProductName, "Plant A", "T1\n    (main)", "Ratio"});
        QCOMPARE(model.rowCount(ratio), 3);
        const QList<QDateTime> dates
            = {At("2024-01-09T08:00:00"), At("2024-01-10T10:00:00"), At("2024-01-11T09:00:00")};
        for (int row = 0; row < 3; ++row) {
            const QModelIndex index = model.index(row, 0, ratio);
            // The number is the row plus one: row 0 reads "Измерение 1", and row 2 reads
            // "Измерение 3" followed by its comment on a second line.
            QString expected = QStringLiteral("Измерение %1").arg(row + 1);
            if (row == 2)
                expected += QStringLiteral("\n    (second)");
            QCOMPARE(index.data().toString(), expected);
            QCOMPARE(index.siblingAtColumn(1).data().toDateTime(), dates.at(row));
            QCOMPARE(model.LevelFromIndex(index)->DateTime, dates.at(row));
            QVERIFY(!index.data(Qt::DecorationRole).value<QPixmap>().isNull());
            QCOMPARE(model.parent(index), ratio);
        }
        // Transformers have no date; tests show theirs.
        const QModelIndex t1 = ratio.parent();
        QVERIFY(!t1.siblingAtColumn(1).data().isValid());
        QVERIFY(ratio.siblingAtColumn(1).data().toDateTime().isValid());
        QVERIFY(!model.parent(Find(model, {ProductName})).isValid());
        QVERIFY(!model.flags(QModelIndex()));
        QCOMPARE(model.flags(t1), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        // The invalid index maps to the level the model was started with, not to null.
        QCOMPARE(model.LevelFromIndex(QModelIndex()), static_cast<TDBLevel*>(DatabaseRoot));
    }

    void removeRowsRemovesForReal()
    {
        TDatabaseEnv env;
        env.WriteSampleTree();
        QVERIFY(env.Open());
        TDatabaseTreeModel model(nullptr, DatabaseRoot, DatabaseWinMode_View);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        const QModelIndex t1 = Find(model, {ProductName, "Plant A", "T1\n    (main)"});
        const QModelIndex drm = Find(model, {ProductName, "Plant A", "T1\n    (main)", "DRM"});
        QVERIFY(drm.isValid());
        // Taken before the removal, as it also gives rows + 5 below, an index past the end both
        // before and after it.
        const int rows = model.rowCount(t1);
        QSignalSpy about(&model, &QAbstractItemModel::rowsAboutToBeRemoved);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QVERIFY(model.removeRows(drm.row(), 1, t1));
        QCOMPARE(about.count(), 1);
        QCOMPARE(removed.count(), 1);
        QCOMPARE(model.rowCount(t1), rows - 1);
        QVERIFY(!QFileInfo::exists(env.Path("Plant A/T1/DRM")));
        // Rows that are not there are refused without any announcement.
        QVERIFY(!model.removeRows(rows + 5, 1, t1));
        QVERIFY(!model.removeRows(0, 0, t1));
        // Still one announcement: both refusals came before any signal was sent, which keeps
        // attached views and proxies consistent.
        QCOMPARE(about.count(), 1);
        // The browser's delete goes through the node.
        TDBLevel* t2 = DatabaseRoot->FindByDisplayPath(Sep + ProductName + Sep + "Plant A" + Sep + "T2");
        // The caller gives only the node; the row and parent are found from it, and the removal is
        // announced like that of removeRows.
        QVERIFY(model.RemoveNode(t2));
        QCOMPARE(about.count(), 2);
        QVERIFY(!QFileInfo::exists(env.Path("Plant A/T2")));
        QVERIFY(!model.RemoveNode(DatabaseRoot));
    }

    void reloadResetsTheModelAndRestoresTheSelection()
    {
        TDatabaseEnv env;
        env.WriteSampleTree();
        QVERIFY(env.Open());
        RestoreSelection(Sep + ProductName + Sep + "Plant A" + Sep + "T1", "Ratio");
        TDatabaseTreeModel model(nullptr, DatabaseRoot, DatabaseWinMode_View);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QVERIFY(Find(model, {ProductName, "Plant A", "T1\n    (main)", "Ratio"}).isValid());
        // Written after the tree was opened, so the new plant is on disk but can reach the model
        // only by a reload.
        env.WritePlant("Plant C");
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        model.ReloadDatabase();
        QCOMPARE(reset.count(), 1);
        QVERIFY(Find(model, {ProductName, "Plant C"}).isValid());
        // The current test is looked up afresh and compared by name, not through a pointer kept
        // from before the reload.
        QCOMPARE(DatabaseRoot->CurrentTest->LevelName, QStringLiteral("Ratio"));
        QVERIFY(Find(model, {ProductName, "Plant A", "T1\n    (main)", "Ratio"}).isValid());
    }

    void modelWithoutStartIsEmpty()
    {
        // A null start level is accepted and gives a model with no rows instead of a crash.
        TDatabaseTreeModel model(nullptr, nullptr, 0);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(model.rowCount(), 0);
        QVERIFY(!model.index(0, 0).isValid());
    }
};

// The test class is defined in a .cpp file, so its moc output has to be included here, after the
// class.
QTEST_MAIN(TestDatabaseTreeModel)
#include "tst_databasetreemodel.moc"
