// The program's binding of the diagnosis library: limits, refusals, broken libraries, and loading
// from the program's own directory whatever the working directory is.
#include "diagbinding.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <cstring>
#include <dlfcn.h>
#include <limits>

namespace {

// Starts from zeros, then sets the id and positive scales and norm, so the record itself gives no
// reason for a refusal. A test that expects one spoils a single thing in it or around it.
TDiagSrcOrvix ValidInput()
{
    TDiagSrcOrvix src;
    std::memset(&src, 0, sizeof(src));
    src.RecordId = OrvixDiagRecordId;
    src.Trans.VibrationNorm = 7.1;
    src.Trans.IdleScale = 0.8;
    src.Trans.LoadScale = 0.93245;
    src.LoadPercent = 60.0;
    src.PointCount = 12;
    return src;
}

// Each byte is 0xAB rather than zero, so code that clears the result record without filling it is
// noticed too.
TDiagResultOrvix Marked()
{
    TDiagResultOrvix res;
    std::memset(&res, 0xAB, sizeof(res));
    return res;
}

// Compares the whole record byte for byte with a fresh Marked(), so one changed field is enough to
// give false.
bool Untouched(const TDiagResultOrvix& res)
{
    const TDiagResultOrvix marked = Marked();
    return std::memcmp(&res, &marked, sizeof(res)) == 0;
}

} // namespace

class TestDiagBinding : public QObject
{
    Q_OBJECT

private slots:
    void calcDiagLimits_data();
    void calcDiagLimits();
    void refusesUnusableScales_data();
    void refusesUnusableScales();
    void unusableLibraries_data();
    void unusableLibraries();
    void passesRecordsThrough();
    void loadsFromProgramDirectory();
};

void TestDiagBinding::calcDiagLimits_data()
{
    QTest::addColumn<QVector<double>>("voltages");
    QTest::addColumn<double>("l1");
    QTest::addColumn<double>("l2");
    QTest::addColumn<double>("power");
    QTest::addColumn<double>("loadScale");
    QTest::addColumn<double>("idleScale");
    QTest::addColumn<double>("norm");
    const QVector<double> tenKv{10, 10, 10};
    // The highest of the three voltages sets the load scale: 10 expects 0.85 * (1.1 - 0.003) =
    // 0.93245, while 110 beside 10 and 35 expects 0.85 * (1.1 - 0.033). The norm is 6.6 at a power
    // of 100 and 8.1 at 400, stays 8.1 at 2000, and is 7.1 for zero or negative power.
    QTest::newRow("l1 = 0, 400") << tenKv << 0.0 << 1.0 << 400.0 << 0.93245 << 0.8 << 8.1;
    QTest::newRow("l1 = 4, l2 = 1, 100") << tenKv << 4.0 << 1.0 << 100.0 << 0.93245 << 0.90745 << 6.6;
    QTest::newRow("l2 = 0, no power") << tenKv << 4.0 << 0.0 << 0.0 << 0.93245 << 0.8 << 7.1;
    QTest::newRow("highest phase counts, norm capped")
        << QVector<double>{10, 110, 35} << 0.0 << 0.0 << 2000.0 << 0.85 * (1.1 - 0.033) << 0.8 << 8.1;
    QTest::newRow("negative power") << tenKv << 0.0 << 0.0 << -5.0 << 0.93245 << 0.8 << 7.1;
}

void TestDiagBinding::calcDiagLimits()
{
    QFETCH(QVector<double>, voltages);
    QFETCH(double, l1);
    QFETCH(double, l2);
    QFETCH(double, power);
    QFETCH(double, loadScale);
    QFETCH(double, idleScale);
    QFETCH(double, norm);
    // No row expects -1, so an output that is left unwritten fails its comparison.
    double ls = -1, is = -1, n = -1;
    CalcDiagLimits(&ls, &is, &n, voltages[0], voltages[1], voltages[2], l1, l2, power);
    QVERIFY(std::fabs(ls - loadScale) < 1e-12);
    QVERIFY(std::fabs(is - idleScale) < 1e-12);
    QVERIFY(std::fabs(n - norm) < 1e-12);
}

void TestDiagBinding::refusesUnusableScales_data()
{
    QTest::addColumn<double>("loadScale");
    QTest::addColumn<double>("idleScale");
    QTest::addColumn<double>("norm");
    QTest::addColumn<qint64>("result");
    // A comparison with NaN is false, so a check such as "scale <= 0" would let it through. The
    // NaN rows require the refusal to cover that case as well.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("usable") << 0.9 << 0.8 << 7.1 << qint64(7);
    QTest::newRow("load scale 0") << 0.0 << 0.8 << 7.1 << qint64(0);
    QTest::newRow("load scale negative") << -0.1 << 0.8 << 7.1 << qint64(0);
    QTest::newRow("load scale NaN") << nan << 0.8 << 7.1 << qint64(0);
    QTest::newRow("idle scale 0") << 0.9 << 0.0 << 7.1 << qint64(0);
    QTest::newRow("idle scale negative") << 0.9 << -0.2 << 7.1 << qint64(0);
    QTest::newRow("idle scale NaN") << 0.9 << nan << 7.1 << qint64(0);
    QTest::newRow("norm 0") << 0.9 << 0.8 << 0.0 << qint64(0);
}

void TestDiagBinding::refusesUnusableScales()
{
    QFETCH(double, loadScale);
    QFETCH(double, idleScale);
    QFETCH(double, norm);
    QFETCH(qint64, result);
    TDiagSrcOrvix src = ValidInput();
    src.Trans.LoadScale = loadScale;
    src.Trans.IdleScale = idleScale;
    src.Trans.VibrationNorm = norm;
    TDiagResultOrvix res = Marked();
    // The echoing stand-in shows whether the library was called at all.
    QCOMPARE(CallDiagnosisLibrary(QStringLiteral(DIAG_ECHO_LIBRARY), &src, &res), result);
    // A refusal must leave the caller's record alone. The usable row expects the opposite, because
    // the echo library writes RecordId and OverallCoeff.
    QCOMPARE(Untouched(res), result == 0);
}

void TestDiagBinding::unusableLibraries_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("missing file") << "missing";
    QTest::newRow("library without the symbol") << "nosymbol";
    QTest::newRow("not a library") << "text";
    QTest::newRow("no path") << "empty";
    QTest::newRow("null records") << "null";
}

void TestDiagBinding::unusableLibraries()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The directory is new and empty, so this path unchanged is the missing file. The other kinds
    // replace the path or put a text file there.
    QString path = dir.filePath(QLatin1String(OrvixDiagLibraryFile));
    if (kind == QLatin1String("nosymbol")) {
        path = QStringLiteral(DIAG_NOSYMBOL_LIBRARY);
    } else if (kind == QLatin1String("text")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not an ELF file\n");
    } else if (kind == QLatin1String("empty")) {
        path.clear();
    }
    TDiagSrcOrvix src = ValidInput();
    TDiagResultOrvix res = Marked();
    if (kind == QLatin1String("null")) {
        // The path names the diagnosis library and not a broken file, so the null record alone
        // accounts for the 0.
        QCOMPARE(CallDiagnosisLibrary(QStringLiteral(ORVIXDIAG_LIBRARY), nullptr, &res), qint64(0));
        QCOMPARE(CallDiagnosisLibrary(QStringLiteral(ORVIXDIAG_LIBRARY), &src, nullptr), qint64(0));
    } else {
        QCOMPARE(CallDiagnosisLibrary(path, &src, &res), qint64(0));
    }
    QVERIFY(Untouched(res));
}

void TestDiagBinding::passesRecordsThrough()
{
    // The 60.0 set as LoadPercent has to come back as OverallCoeff, and the id one higher, which
    // shows both records reaching the library and the result reaching the caller.
    TDiagSrcOrvix src = ValidInput();
    TDiagResultOrvix res = Marked();
    QCOMPARE(CallDiagnosisLibrary(QStringLiteral(DIAG_ECHO_LIBRARY), &src, &res), qint64(7));
    QCOMPARE(res.RecordId, OrvixDiagRecordId + 1);
    QCOMPARE(res.OverallCoeff, 60.0);
}

void TestDiagBinding::loadsFromProgramDirectory()
{
    QCOMPARE(DiagnosisLibraryPath(), QCoreApplication::applicationDirPath() + QStringLiteral("/liborvixdiaglib.so"));

    // A library of the same name in the working directory must not be the one called.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The echo library takes the real file name here. If it were the one called, the result would
    // be 7, the id one higher and the coefficient 60, so each of the three checks below would
    // fail.
    QVERIFY(QFile::copy(QStringLiteral(DIAG_ECHO_LIBRARY), dir.filePath(QLatin1String(OrvixDiagLibraryFile))));
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    TDiagSrcOrvix src = ValidInput();
    TDiagResultOrvix res = Marked();
    const qint64 result = CallDiagnosisLibrary(&src, &res);
    // Restored before the result is checked: a failing QCOMPARE leaves the function at once, and
    // later tests would then run in the temporary directory.
    QVERIFY(QDir::setCurrent(previous));
    QCOMPARE(result, qint64(1));
    QCOMPARE(res.RecordId, OrvixDiagRecordId);
    QVERIFY(res.OverallCoeff <= 1.0);

    // Loaded for the call only.
    void* still = dlopen(QFile::encodeName(DiagnosisLibraryPath()).constData(), RTLD_LAZY | RTLD_NOLOAD);
    // RTLD_NOLOAD loads nothing and gives a handle only when the library is still in the process.
    // That handle counts as a reference, so it is given back before the check, which looks at
    // nothing but whether it was null.
    if (still != nullptr)
        dlclose(still);
    QVERIFY(still == nullptr);
}

// Even without a GUI this main creates the QCoreApplication that applicationDirPath() needs.
QTEST_GUILESS_MAIN(TestDiagBinding)
#include "test_diagbinding.moc"
