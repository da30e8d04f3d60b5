// Opening and expanding the test database.
//
// A synthetic database of 1,000 transformers (10 plants of 100), 8 tests each and 5 measurements
// per test. Printed side by side:
//  - opening the database and showing its first level (the program level and the plants, with
//    the level below read for the views' expand marks), for a small and for the full database:
//    children load lazily, so both take about the same time;
//  - expanding every node of the full database, against just walking the directories and
//    reading and parsing the same JSON files: the expansion should cost at most 1.5 times that.
// Then a test of 8 measurement files just below the size bound (MaxMeasurementFileSize):
//  - listing it, as expanding the test in the browser does, against parsing one of its files
//    whole: listing reads only the captions, so all eight should take about as long as that one
//    parse, and its peak memory must not grow with the files (a parse takes some five times the
//    file);
//  - reading one node's records on first use (what viewing it does first).
// Peak memory is the growth of the process's resident peak (VmHWM, reset before each figure).
//
// Usage: bench_database [repeats]

#include "appconfigstruct.h"
#include "benchkit.h"
#include "databaselevel.h"
#include "databasetreemodel.h"
#include "databasewinmode.h"
#include "dbfixture.h"
#include "dblevel.h"
#include "measurementfiles.h"
#include "measurementlevel.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QWidget>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {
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
// "VmHWM" (resident peak) or "VmRSS" (resident now) of this process, in KiB.
long MemoryKiB(const QByteArray& field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

struct TCost {
    double Ms = 0;
    long PeakKiB = 0;
};

// Time of work and how far it raised the resident peak above the size before it.
TCost Measure(const std::function<void()>& work)
{
    // Free heap goes back to the system first, so that the work cannot hide in pages that earlier
    // work left resident; then the resident peak is set back to the current size.
    malloc_trim(0);
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
    clear.close();
    const long before = MemoryKiB("VmRSS");
    QElapsedTimer timer;
    timer.start();
    work();
    TCost cost;
    cost.Ms = timer.nsecsElapsed() / 1e6;
    cost.PeakKiB = MemoryKiB("VmHWM") - before;
    return cost;
}

// A test directory of count measurement files, each a multi-result file just below the bound.
QString WriteLargeMeasurements(const TDbFixture& db, int count, qint64* fileSize)
{
    db.WriteObject(QStringLiteral("P/T"), QStringLiteral("T"));
    db.WriteTest(QStringLiteral("P/T/Big"), QStringLiteral("Big"), 1);
    const QDateTime date(QDate(2024, 1, 1), QTime(8, 0));
    // Sized from a sample, so that the file stays below MaxMeasurementFileSize.
    const QString sample = db.WriteMeasurement(QStringLiteral("P/T/Big"), date, QStringLiteral("turnsratio"),
        TDbFixture::MultiResultFile(1, QList<double>(100, 1.0), date, QStringLiteral("sample")));
    const qint64 perResult = QFileInfo(sample).size() / 100;
    QFile::remove(sample);
    const int results = int(MaxMeasurementFileSize * 9 / 10 / perResult);
    const QString first = db.WriteMeasurement(QStringLiteral("P/T/Big"), date, QStringLiteral("turnsratio"),
        TDbFixture::MultiResultFile(1, QList<double>(results, 1.5), date, QStringLiteral("big")));
    *fileSize = QFileInfo(first).size();
    for (int i = 1; i < count; ++i)
        QFile::copy(first,
            db.Path(QStringLiteral("P/T/Big/") + TDbFixture::MeasurementFileName(date.addSecs(i), "turnsratio")));
    return first;
}

} // namespace

int main(int argc, char** argv)
{
    const TBenchApp app(argc, argv, 5);
    const int repeats = app.Repeats;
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

    std::printf("Writing the large measurement files...\n");
    const int largeCount = 8;
    TDbFixture large;
    qint64 largeSize = 0;
    const QString largeFile = WriteLargeMeasurements(large, largeCount, &largeSize);
    AppConfig.DBPath = large.DatabaseDir();
    std::vector<double> listMs, parseMs, recordMs;
    long listPeak = 0, parsePeak = 0, recordPeak = 0;
    for (int r = 0; r < repeats; ++r) {
        OpenDatabase(QDir(large.DatabaseDir()), &parent);
        TDBLevel* test = DatabaseRoot->FindByDisplayPath(
            QStringLiteral(" \u00BB %1 \u00BB P \u00BB T \u00BB Big").arg(DatabaseRoot->Child(0)->LevelName));
        int listed = 0;
        const TCost list = Measure([&] {
            for (int i = 0; test && i < test->ChildCount(); ++i)
                listed += test->Child(i)->Comment.isEmpty() ? 0 : 1;
        });
        if (listed != largeCount)
            std::printf("  listing showed %d of %d captions!\n", listed, largeCount);
        const TCost record = Measure([&] {
            auto node = test ? dynamic_cast<TMeasurementLevel*>(test->Child(0)) : nullptr;
            if (!node || !node->LoadRecord())
                std::printf("  the first node's records could not be read!\n");
        });
        CloseDatabase();
        const TCost whole = Measure([&] {
            QJsonObject json;
            ReadMeasurementJson(largeFile, &json);
        });
        listMs.push_back(list.Ms);
        recordMs.push_back(record.Ms);
        parseMs.push_back(whole.Ms);
        listPeak = std::max(listPeak, list.PeakKiB);
        recordPeak = std::max(recordPeak, record.PeakKiB);
        parsePeak = std::max(parsePeak, whole.PeakKiB);
    }

    const double ratio = MedianMs(expand) / MedianMs(parse);
    std::printf("\nMedian of %d runs\n", repeats);
    std::printf("  open + first level, 10 transformers:      %9.2f ms\n", MedianMs(openSmall));
    std::printf("  open + first level, 1,000 transformers:   %9.2f ms\n", MedianMs(openFull));
    std::printf("  read and parse %d JSON files:          %9.2f ms\n", files, MedianMs(parse));
    std::printf("  expand all %d nodes:                   %9.2f ms\n", nodes, MedianMs(expand));
    std::printf("  expansion / read-and-parse:               %9.2f   (goal: at most 1.50)\n", ratio);
    std::printf("\n%d measurement files of %.1f MiB (largest peak growth of %d runs)\n", largeCount,
        largeSize / 1048576.0, repeats);
    std::printf("  list the test:                %9.2f ms, peak +%6.1f MiB   (goal: about one parse)\n",
        MedianMs(listMs), listPeak / 1024.0);
    std::printf("  parse one file whole:         %9.2f ms, peak +%6.1f MiB\n", MedianMs(parseMs), parsePeak / 1024.0);
    std::printf("  read one node's records:      %9.2f ms, peak +%6.1f MiB\n", MedianMs(recordMs), recordPeak / 1024.0);
    return 0;
}
