// The built liborvixdiaglib.so as the program sees it: loaded with dlopen, one export, and every
// input it cannot diagnose refused with 0 without touching the result.
#include "diagfixture.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtTest>

#include <cstring>
#include <dlfcn.h>
#include <limits>

// Runs a Qt Test suite against the shared library through one function pointer looked up at run
// time. The pointer and the library handle are the only state the slots share: initTestCase sets
// both before the first test, and cleanupTestCase closes the handle after the last. Two tests
// inspect the binary itself with external tools and skip when the tool is absent. The others take
// a record from MeasuredDiagInput, alter single fields and check the return value and the bytes of
// the result. Qt Test pairs each slot ending in _data with the test of the same name and runs that
// test once per row.
class TestDiagLibExport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void exportsOnlyTheDiagnosis();
    void needsOnlyTheRuntime();
    void diagnoses_data();
    void diagnoses();
    void refuses_data();
    void refuses();
    void refusesNonFiniteLevels_data();
    void refusesNonFiniteLevels();
    void refusesNullRecords();

private:
    void* handle_ = nullptr;
    // Points into the loaded library, so it is valid only while handle_ stays open.
    TOrvixDiagnosisFunc diagnose_ = nullptr;
};

void TestDiagLibExport::initTestCase()
{
    // RTLD_LOCAL keeps the library's symbols out of the global scope; dlsym on this handle still
    // finds them.
    handle_ = dlopen(ORVIXDIAG_LIBRARY, RTLD_LAZY | RTLD_LOCAL);
    QVERIFY2(handle_ != nullptr, dlerror());
    diagnose_ = reinterpret_cast<TOrvixDiagnosisFunc>(dlsym(handle_, OrvixDiagnosisSymbol));
    QVERIFY(diagnose_ != nullptr);
}

void TestDiagLibExport::cleanupTestCase()
{
    // Qt Test calls this even when initTestCase failed, so the handle can still be null here.
    if (handle_ != nullptr)
        QCOMPARE(dlclose(handle_), 0);
}

void TestDiagLibExport::exportsOnlyTheDiagnosis()
{
    // The internal classes must not be reachable by name.
    QVERIFY(dlsym(handle_, "_ZN10TDiagArray8DiagnoseEP16TDiagResultOrvix") == nullptr);
    // dlsym also returns null for a name that never existed, so these mangled names must follow
    // the signatures in the library. The nm listing below does not depend on such spellings.
    QVERIFY(dlsym(handle_, "_Z9HarmIndexd") == nullptr);

    const QString nm = QStandardPaths::findExecutable(QStringLiteral("nm"));
    if (nm.isEmpty())
        QSKIP("nm is not installed");
    QProcess process;
    process.start(
        nm, {QStringLiteral("-D"), QStringLiteral("--defined-only"), QString::fromLocal8Bit(ORVIXDIAG_LIBRARY)});
    // Returns false if nm could not start or ran longer than 30 seconds; the exit code means
    // something only after this.
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitCode(), 0);
    QStringList defined;
    for (const QString& line :
        QString::fromLocal8Bit(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
        // nm prints address, type and name, so "0000000000001139 T OrvixDiagnosis" gives three
        // parts with the type in parts[1] and the name in parts[2].
        const QStringList parts = line.split(' ', Qt::SkipEmptyParts);
        // Version nodes (type A) are not symbols of the code.
        if (parts.size() >= 3 && parts[1] != QLatin1String("A"))
            defined << parts[2];
    }
    // Comparing the whole list catches an extra export as well as a missing one. The plain name
    // also requires C linkage, since a C++ function would be listed mangled.
    QCOMPARE(defined, QStringList{QStringLiteral("OrvixDiagnosis")});
}

void TestDiagLibExport::needsOnlyTheRuntime()
{
    const QString objdump = QStandardPaths::findExecutable(QStringLiteral("objdump"));
    if (objdump.isEmpty())
        QSKIP("objdump is not installed");
    QProcess process;
    process.start(objdump, {QStringLiteral("-p"), QString::fromLocal8Bit(ORVIXDIAG_LIBRARY)});
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitCode(), 0);
    const QString out = QString::fromLocal8Bit(process.readAllStandardOutput());
    // The sanitizer run-times appear only in sanitized builds.
    const QRegularExpression allowed(QStringLiteral("^lib(stdc\\+\\+|m|gcc_s|c|asan|ubsan)\\.so(\\.\\d+)*$|^ld-linux"));
    // Captures the name after each NEEDED tag: "NEEDED libstdc++.so.6" yields libstdc++.so.6,
    // which the pattern above allows, while a Qt library would fail the test.
    QRegularExpressionMatchIterator it = QRegularExpression(QStringLiteral("NEEDED\\s+(\\S+)")).globalMatch(out);
    int needed = 0;
    while (it.hasNext()) {
        const QString lib = it.next().captured(1);
        ++needed;
        QVERIFY2(allowed.match(lib).hasMatch(), qPrintable(lib));
    }
    // Without this, output in which no NEEDED entry matched would pass, as the loop would check
    // nothing.
    QVERIFY(needed > 0);
}

void TestDiagLibExport::diagnoses_data()
{
    QTest::addColumn<int>("points");
    QTest::addColumn<bool>("loadOnly");
    QTest::newRow("12 points") << 12 << false;
    QTest::newRow("4 points") << 4 << false;
    QTest::newRow("20 points") << 20 << false;
    QTest::newRow("load only") << 12 << true;
}

void TestDiagLibExport::diagnoses()
{
    QFETCH(int, points);
    QFETCH(bool, loadOnly);
    TDiagSrcOrvix src = MeasuredDiagInput(points);
    src.LoadOnly = loadOnly ? 1 : 0;
    src.RecordId = 0x0123456789ABCDEFULL; // any word comes back unchanged
    const TDiagSrcOrvix before = src;
    TDiagResultOrvix res;
    // A non-zero fill exposes fields the call fails to write: a skipped Reserved word would read
    // 0xABABABABABABABAB instead of 0.
    std::memset(&res, 0xAB, sizeof(res));

    QCOMPARE(diagnose_(&src, &res), std::int64_t(1));
    QCOMPARE(std::memcmp(&src, &before, sizeof(src)), 0); // the input is only read
    QCOMPARE(res.RecordId, 0x0123456789ABCDEFULL);
    for (std::uint64_t word : res.Reserved)
        QCOMPARE(word, std::uint64_t(0));
    // NaN fails both comparisons, so this also rejects a coefficient that is not a number.
    QVERIFY(res.OverallCoeff <= 1.0 && res.OverallCoeff > 0.0);
    if (loadOnly) {
        QCOMPARE(res.OverallCoeff, res.CoilCoeff);
        QCOMPARE(res.SteelCoeff, 1.0);
        // Load-only mode must set the steel coefficient to 1.0 even in the last slot, far beyond
        // the 12 points of that row.
        QCOMPARE(res.PointCoeff[DiagCoefSteel][OrvixMaxPoints - 1], 1.0);
    } else if (points < OrvixMaxPoints) {
        // The first unused slot must be cleared: 12 points occupy 0 to 11, so slot 12 is read. The
        // condition above keeps the index inside the array when all slots are in use. Against 0.0,
        // QCOMPARE accepts only an exact zero.
        QCOMPARE(res.PointCoeff[DiagCoefSteel][points], 0.0);
    }
}

void TestDiagLibExport::refuses_data()
{
    // Qt Test checks the type of each value against its column, hence the quint64 and qint64 casts
    // in the rows. The values must follow the column order.
    QTest::addColumn<quint64>("pointCount");
    QTest::addColumn<double>("norm");
    QTest::addColumn<double>("idleScale");
    QTest::addColumn<double>("loadScale");
    QTest::addColumn<double>("loadPercent");
    QTest::addColumn<bool>("loadOnly");
    QTest::addColumn<bool>("negativeHarmonics");
    QTest::addColumn<qint64>("result");

    QTest::newRow("20 points") << quint64(20) << 7.1 << 0.9 << 0.9 << 80.0 << false << false << qint64(1);
    QTest::newRow("21 points") << quint64(21) << 7.1 << 0.9 << 0.9 << 80.0 << false << false << qint64(0);
    // Read as a signed number this count would be -1 and slip under an upper limit of 20.
    QTest::newRow("2^64 - 1 points") << std::numeric_limits<quint64>::max() << 7.1 << 0.9 << 0.9 << 80.0 << false
                                     << false << qint64(0);
    // Load-only mode does not lift the point limit.
    QTest::newRow("21 points, load only") << quint64(21) << 7.1 << 0.9 << 0.9 << 80.0 << true << false << qint64(0);
    QTest::newRow("zero norm") << quint64(12) << 0.0 << 0.9 << 0.9 << 80.0 << false << false << qint64(0);
    QTest::newRow("zero idle scale") << quint64(12) << 7.1 << 0.0 << 0.9 << 80.0 << false << false << qint64(0);
    QTest::newRow("zero load scale") << quint64(12) << 7.1 << 0.9 << 0.0 << 80.0 << false << false << qint64(0);
    QTest::newRow("negative load") << quint64(12) << 7.1 << 0.9 << 0.9 << -1.0 << false << false << qint64(0);
    // The zero norm, zero scales and negative load refused one by one above are all accepted
    // together in load-only mode.
    QTest::newRow("zero divisors, load only") << quint64(12) << 0.0 << 0.0 << 0.0 << -1.0 << true << false << qint64(1);
    // Not a number and infinity pass every comparison with zero; they are refused like zero.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    QTest::newRow("NaN norm") << quint64(12) << nan << 0.9 << 0.9 << 80.0 << false << false << qint64(0);
    QTest::newRow("infinite idle scale") << quint64(12) << 7.1 << inf << 0.9 << 80.0 << false << false << qint64(0);
    QTest::newRow("NaN load scale") << quint64(12) << 7.1 << 0.9 << nan << 80.0 << false << false << qint64(0);
    QTest::newRow("infinite load") << quint64(12) << 7.1 << 0.9 << 0.9 << inf << false << false << qint64(0);
    // Load-only mode tolerates a zero norm but not a NaN one.
    QTest::newRow("NaN norm, load only") << quint64(12) << nan << 0.9 << 0.9 << 80.0 << true << false << qint64(0);
    // Amplitudes no decay model can meet: the fit gives up and the call fails cleanly.
    QTest::newRow("fit without a root") << quint64(12) << 7.1 << 0.9 << 0.9 << 80.0 << false << true << qint64(0);
}

void TestDiagLibExport::refuses()
{
    QFETCH(quint64, pointCount);
    QFETCH(double, norm);
    QFETCH(double, idleScale);
    QFETCH(double, loadScale);
    QFETCH(double, loadPercent);
    QFETCH(bool, loadOnly);
    QFETCH(bool, negativeHarmonics);
    QFETCH(qint64, result);

    // The record is always built with 20 points and only its count is overwritten, so the
    // oversized counts never reach the fixture.
    TDiagSrcOrvix src = MeasuredDiagInput(20);
    src.PointCount = pointCount;
    src.Trans.VibrationNorm = norm;
    src.Trans.IdleScale = idleScale;
    src.Trans.LoadScale = loadScale;
    src.LoadPercent = loadPercent;
    src.LoadOnly = loadOnly ? 1 : 0;
    // Only the idle harmonics change sign; those of other modes keep their values.
    if (negativeHarmonics)
        for (auto& point : src.Harmonics[modeIdle])
            for (double& h : point)
                h = -h;
    TDiagResultOrvix res;
    std::memset(&res, 0xAB, sizeof(res));
    TDiagResultOrvix untouched;
    std::memset(&untouched, 0xAB, sizeof(untouched));

    // The cast gives both sides the type of the fetched column, as std::int64_t and qint64 can be
    // distinct types of the same width.
    QCOMPARE(qint64(diagnose_(&src, &res)), result);
    // A refused input leaves the result as it was; a failure inside may have written part of it.
    if (result == 0 && !negativeHarmonics)
        QCOMPARE(std::memcmp(&res, &untouched, sizeof(res)), 0);
}

void TestDiagLibExport::refusesNonFiniteLevels_data()
{
    QTest::addColumn<double>("warning");
    QTest::addColumn<double>("alarm");
    // Each row spoils one level and keeps the other finite, so a refusal can be traced to that
    // level.
    QTest::newRow("NaN warning level") << std::numeric_limits<double>::quiet_NaN() << 12.0;
    QTest::newRow("infinite alarm level") << 6.0 << -std::numeric_limits<double>::infinity();
}

void TestDiagLibExport::refusesNonFiniteLevels()
{
    QFETCH(double, warning);
    QFETCH(double, alarm);
    TDiagSrcOrvix src = MeasuredDiagInput(20);
    src.Trans.WarningLevel = warning;
    src.Trans.AlarmLevel = alarm;
    TDiagResultOrvix res;
    std::memset(&res, 0xAB, sizeof(res));
    TDiagResultOrvix untouched;
    std::memset(&untouched, 0xAB, sizeof(untouched));
    QCOMPARE(qint64(diagnose_(&src, &res)), qint64(0));
    QCOMPARE(std::memcmp(&res, &untouched, sizeof(res)), 0);
}

void TestDiagLibExport::refusesNullRecords()
{
    TDiagSrcOrvix src = MeasuredDiagInput(12);
    TDiagResultOrvix res;
    // The other pointer is valid in each call, so each null is tested alone.
    QCOMPARE(diagnose_(nullptr, &res), std::int64_t(0));
    QCOMPARE(diagnose_(&src, nullptr), std::int64_t(0));
}

// Creates a QCoreApplication without a GUI, so the test runs without a display.
QTEST_GUILESS_MAIN(TestDiagLibExport)
#include "test_diaglibexport.moc"
