// Opening and expanding the test database.
//
// A synthetic database of 1,000 transformers (10 plants of 100), 8 tests each and 5 measurements
// per test. Printed side by side:
//  - opening the database and showing its first level (the program level and the plants, with
//    the level below read for the views' expand marks), for a small and for the full database:
//    children load lazily, so both take about the same time;
//  - expanding every node of the full database, against just walking the directories and
//    reading and parsing the same JSON files: the expansion should cost at most 1.5 times that.
//
// Usage: bench_database [repeats]

#include "appconfigstruct.h"
#include "databaselevel.h"
#include "databasetreemodel.h"
#include "databasewinmode.h"
#include "dbfixture.h"
#include "dblevel.h"

#include <QApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
double MedianMs(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Opening as the main menu does, then what a tree view showing the first level asks of the
// model: the program level's rows, and for each of them whether it can be expanded.
double OpenFirstLevelMs(const QString& databaseDir, QWidget* parent)
{
    CloseDatabase();
    QElapsedTimer timer;
    timer.start();
    OpenDatabase(QDir(databaseDir), parent);
    TDatabaseTreeModel model(nullptr, DatabaseRoot, DatabaseWinMode_SelectObjectOrTest);
    const QModelIndex program = model.index(0, 0);
    for (int row = 0; row < model.rowCount(program); ++row) {
        const QModelIndex plant = model.index(row, 0, program);
        model.data(plant);
        model.hasChildren(plant);
    }
    return timer.nsecsElapsed() / 1e6;
}

int CountAll(TDBLevel* node)
{
    int count = 1;
    for (int i = 0; i < node->ChildCount(); ++i)
        count += CountAll(node->Child(i));
    return count;
}

double ExpandAllMs(const QString& databaseDir, QWidget* parent, int* nodes)
{
    CloseDatabase();
    QElapsedTimer timer;
    timer.start();
    OpenDatabase(QDir(databaseDir), parent);
    *nodes = CountAll(DatabaseRoot);
    return timer.nsecsElapsed() / 1e6;
}

double ReadAndParseMs(const QString& base, int* files)
{
    QElapsedTimer timer;
    timer.start();
    int count = 0;
    QDirIterator it(base, {QStringLiteral("*.json")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
        count += document.isObject() ? 1 : 0;
    }
    *files = count;
    return timer.nsecsElapsed() / 1e6;
}
} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int repeats = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    QWidget parent;

    std::printf("Writing the databases...\n");
    TDbFixture small;
    small.WriteSyntheticDatabase(1, 10, 8, 5);
    TDbFixture full;
    full.WriteSyntheticDatabase(10, 100, 8, 5);
    AppConfig.IsRemoteDB = true;

    std::vector<double> openSmall, openFull, expand, parse;
    int nodes = 0;
    int files = 0;
    // One untimed round first, so that every figure reads from a warm file cache.
    ExpandAllMs(full.DatabaseDir(), &parent, &nodes);
    ReadAndParseMs(full.Base(), &files);
    for (int r = 0; r < repeats; ++r) {
        AppConfig.DBPath = small.DatabaseDir();
        openSmall.push_back(OpenFirstLevelMs(small.DatabaseDir(), &parent));
        AppConfig.DBPath = full.DatabaseDir();
        openFull.push_back(OpenFirstLevelMs(full.DatabaseDir(), &parent));
        // Alternating, so that neither side profits from running second.
        if (r % 2) {
            parse.push_back(ReadAndParseMs(full.Base(), &files));
            expand.push_back(ExpandAllMs(full.DatabaseDir(), &parent, &nodes));
        } else {
            expand.push_back(ExpandAllMs(full.DatabaseDir(), &parent, &nodes));
            parse.push_back(ReadAndParseMs(full.Base(), &files));
        }
    }
    CloseDatabase();

    const double ratio = MedianMs(expand) / MedianMs(parse);
    std::printf("\nMedian of %d runs\n", repeats);
    std::printf("  open + first level, 10 transformers:      %9.2f ms\n", MedianMs(openSmall));
    std::printf("  open + first level, 1,000 transformers:   %9.2f ms\n", MedianMs(openFull));
    std::printf("  read and parse %d JSON files:          %9.2f ms\n", files, MedianMs(parse));
    std::printf("  expand all %d nodes:                   %9.2f ms\n", nodes, MedianMs(expand));
    std::printf("  expansion / read-and-parse:               %9.2f   (goal: at most 1.50)\n", ratio);
    return 0;
}
