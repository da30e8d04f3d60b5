// The winding-pressing diagnosis report: its placeholders, load doubts and flood fill; the input
// record the diagnosis library is given (caught by a stand-in library); the filled template and
// pictures; the reasons given when no report can be made; and a report of the real library and
// template saved as PDF.
#include "appconfigstruct.h"
#include "complexreport.h"
#include "constants.h"
#include "diagbinding.h"
#include "filedialogdriver.h"
#include "measurementfiles.h"
#include "measurementlevel.h"
#include "measurementsettingsstruct.h"
#include "modaldriver.h"
#include "objectlevel.h"
#include "orvixdiag.h"
#include "plantlevel.h"
#include "reportwin.h"
#include "reportwintestkit.h"
#include "seamscope.h"
#include "templatewin.h"
#include "testlevel.h"
#include "vibrationpoint.h"
#include "vibrationpointlist.h"
#include "vibrationpoints.h"
#include "vibrationreport.h"
#include "windowsservices.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QtTest>

#include <cstring>
#include <memory>
#include <vector>

namespace {
const QString PdfFilter = QStringLiteral("Документ PDF (*.pdf)");
// The question put to the operator is this opening, then the reasons that apply, then the closing
// question. Each reason below ends with its own line break, so they join by plain concatenation,
// load before difference.
const QString DoubtIntro
    = QStringLiteral("Достоверность диагностики прессовки обмоток может быть снижена из-за условия:\n");
const QString NeedLoad = QStringLiteral("Требуется Нагрузка 70% и больше.\n");
const QString SmallDifference = QStringLiteral("Разница Нагрузок в замерах менее 50%.\n");
// Two distinct times: a measurement's file name is made from its date, so equal ones would collide
// in the test's directory, and the DATE1 and DATE2 texts show which file played which part.
const QDateTime FirstDate(QDate(2026, 3, 5), QTime(10, 4, 5));
const QDateTime SecondDate(QDate(2026, 3, 7), QTime(16, 30, 0));

// Pictures drawn as text: '.' opaque white, '#' black, 'n' nearly white, 't' transparent white,
// 'g' green, 'y' yellow, 'r' red.
QRgb PixelOf(QChar c)
{
    // The near misses matter to the flood fill: 'n' has a red of 0xFE and 't' has the colour white
    // but alpha 0, so each differs from opaque white 0xFFFFFFFF in a single byte. qRgb gives full
    // alpha. A character not named here, '#' included, is black.
    switch (c.unicode()) {
    case '.':
        return 0xFFFFFFFFu;
    case 'n':
        return 0xFFFEFFFFu;
    case 't':
        return 0x00FFFFFFu;
    case 'g':
        return qRgb(0, 255, 0);
    case 'y':
        return qRgb(255, 255, 0);
    case 'r':
        return qRgb(255, 0, 0);
    default:
        return qRgb(0, 0, 0);
    }
}

// The first row sets the width, so the other rows must not be longer. Pixels are set in ARGB32,
// where setPixel stores the given value as it is, and then converted to the format under test; in
// an indexed format setPixel would expect a colour index.
QImage Picture(const QStringList& rows, QImage::Format format = QImage::Format_ARGB32)
{
    QImage image(int(rows.value(0).size()), int(rows.size()), QImage::Format_ARGB32);
    for (int y = 0; y < rows.size(); ++y) {
        for (int x = 0; x < rows[y].size(); ++x)
            image.setPixel(x, y, PixelOf(rows[y][x]));
    }
    return image.convertToFormat(format);
}

// The way back from Picture. Converting to ARGB32 first gives exact pixel values to compare,
// whatever format was filled. A colour that is none of the known ones is drawn '?', so a wrong
// shade shows up in the failed comparison instead of passing for a line.
QStringList Drawn(const QImage& picture)
{
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    QStringList rows;
    for (int y = 0; y < image.height(); ++y) {
        QString row;
        for (int x = 0; x < image.width(); ++x) {
            QChar c = QLatin1Char('?');
            for (const char known : {'.', '#', 'n', 't', 'g', 'y', 'r'}) {
                if (image.pixel(x, y) == PixelOf(QLatin1Char(known)))
                    c = QLatin1Char(known);
            }
            row += c;
        }
        rows << row;
    }
    return rows;
}

// A template that lists every placeholder as "NAME=value" on a line of its own, so that a test
// reads back exactly what each one became.
QString ProbeTemplate()
{
    // The same place marker stands twice in each pattern and arg replaces both at once: TEST
    // becomes TEST={TEST}, and RMS1 with n = 1 becomes RMS1_01={RMS1_01}. The report then replaces
    // the braced half, while the left half still names the value.
    QString text = QStringLiteral("<html><body><pre>\n");
    for (const char* name :
        {"TEST", "PLANT", "OBJECT", "DATE1", "DATE2", "HV", "LV", "PHASE_A", "COEFF_FULL", "COEFF_STEEL", "COEFF_COIL",
            "COEFF_CONSTRUCTION", "NORM_WARNING", "NORM_ALARM", "STATE", "POINTS_MISSING"})
        text += QStringLiteral("%1={%1}\n").arg(QLatin1String(name));
    for (int n = 1; n <= 12; ++n) {
        for (const char* kind : {"RMS1", "RMS2", "FULL", "STEEL", "COIL", "CONSTR"})
            text += QStringLiteral("%1_%2={%1_%2}\n").arg(QLatin1String(kind)).arg(n, 2, 10, QLatin1Char('0'));
    }
    // Phases B and C stand between the markers that a single-phase report turns into one comment,
    // so a test can see both outcomes. The pre element keeps the lines apart when a window shows
    // the page as plain text.
    text += QStringLiteral("<!--{PHASE1_BEGIN}-->\nPHASE_B={PHASE_B}\nPHASE_C={PHASE_C}\n<!--{PHASE1_END}-->\n");
    return text + QStringLiteral("</pre></body></html>\n");
}

// Reads a filled ProbeTemplate back as name to value. The pattern works line by line, so of a
// value that spans several lines just the first is kept, and such values have to be looked for in
// the page itself. An unknown name yields an empty string, as a blanked placeholder does.
QMap<QString, QString> Fields(const QString& html)
{
    QMap<QString, QString> fields;
    static const QRegularExpression line(QStringLiteral("^([A-Z0-9_]+)=(.*)$"), QRegularExpression::MultilineOption);
    for (auto it = line.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        fields.insert(match.captured(1), match.captured(2));
    }
    return fields;
}

// The report takes its template and library from the directory of the running program, which here
// is the test's own, so what a test puts there is what the report uses.
QString ProgramFile(const QString& name)
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(name);
}

bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Lays the library the report loads from the program directory: a copy of source, or none.
bool UseLibrary(const QString& source)
{
    const QString target = DiagnosisLibraryPath();
    // Removed, not overwritten: a library still mapped keeps its old file.
    QFile::remove(target);
    // An empty source leaves the directory without a library, which counts as success. The removal
    // above is needed for the copy as well, since QFile::copy does not replace an existing file.
    return source.isEmpty() || QFile::copy(source, target);
}

bool UseTemplate(const QString& text)
{
    return WriteFile(ProgramFile(QStringLiteral("report_vibration.html")), text.toUtf8());
}

bool UseRealTemplate()
{
    // QUELLON_PROGRAM_DIR names the directory that holds the real template. The probe template
    // that init wrote has to be removed first, or the copy would be refused.
    const QString real
        = QDir(qEnvironmentVariable("QUELLON_PROGRAM_DIR")).filePath(QStringLiteral("report_vibration.html"));
    QFile::remove(ProgramFile(QStringLiteral("report_vibration.html")));
    return QFile::copy(real, ProgramFile(QStringLiteral("report_vibration.html")));
}

void SetVibrationSettings(
    TMeasurementSettingsStruct& settings, int construction, int points, double warning = 0.9, double alarm = 0.8)
{
    settings.TestMode = 7;
    // TestMode exists both in the settings and in their TNormsStruct base, and the derived member
    // hides the base one, so the cast is needed to reach it. Both are set to 7, the vibration
    // type: with another norms type the warning and alarm levels of the settings are not used, as
    // transformerLimits shows.
    static_cast<TNormsStruct&>(settings).TestMode = 7;
    settings.Vibration_Warning = warning;
    settings.Vibration_Alarm = alarm;
    settings.TransformerConstruction = construction;
    settings.Vibration_Points = points;
    settings.Vibration_L1 = 1;
    settings.Vibration_L2 = 4;
}

// Every point measured: RMS rms + 0.1 i, harmonic k of point i = base + 0.01 (i + k).
TVibrationPointList MeasuredPoints(int count, int loadPercent, double rms, double base)
{
    // The amplitude depends on both the point and the harmonic, so a value in the wrong row or
    // column can be noticed: with base 0.3, harmonic 2 of point 3 is 0.35. Averages must be above
    // zero, or the report takes the point as not measured even though Readed is set.
    TVibrationPointList points;
    points.Resize(count);
    points.LoadPercent = loadPercent;
    for (int i = 0; i < count; ++i) {
        TVibrationPoint* point = points.Point(i);
        point->Readed = true;
        point->RMS = rms + 0.1 * i;
        point->Averages = 4;
        for (int k = 0; k < 16; ++k)
            point->Spectrum[k] = base + 0.01 * (i + k);
    }
    return points;
}

// A transformer under two plants, with a vibration test, in a temporary database directory; its
// measurements are written by the measurement records' own writer.
class TVibrationFixture
{
public:
    // The directories are made first, since the measurement writer is given paths inside them, and
    // the levels below repeat their names. Several texts carry angle brackets, an ampersand or a
    // braced placeholder, so that tests can tell whether the report shows them as plain text.
    TVibrationFixture()
    {
        QDir(Dir.path()).mkpath(QStringLiteral("Plant/Sub/T1/vib"));
        QDir(Dir.path()).mkpath(QStringLiteral("Plant/Sub/loose"));
        Outer = std::make_unique<TPlantLevel>(nullptr, QString(), QStringLiteral("Подстанция <Север>"));
        // The outer plant has no parent and an empty directory name, so its path is set by hand;
        // the levels beneath it are given a parent and a directory name instead.
        Outer->Path = QDir(Dir.path()).filePath(QStringLiteral("Plant"));
        Inner = std::make_unique<TPlantLevel>(Outer.get(), QStringLiteral("Sub"), QStringLiteral("Цех & {OBJECT}"));
        Object = std::make_unique<TObjectLevel>(Inner.get(), QStringLiteral("T1"), QStringLiteral("Т-1 <script>"));
        Object->Brand = QStringLiteral("ТДН & Co");
        Object->FactoryNumber = QStringLiteral("№<17>");
        // Mark 1 is the notation that calls the phases U, V and W in the filled template. The
        // frequency of 60 is looked for again in the library's input record.
        Object->PhasesMark = 1;
        Object->Frequency = 60;
        Object->PhaseVoltage[0] = 110;
        Object->PhaseVoltage[1] = 10.5;
        Object->PhaseVoltage[2] = 10.5;
        Object->PhasePower[0] = 25000;
        Test = std::make_unique<TTestLevel>(Object.get(), QStringLiteral("vib"), QStringLiteral("Вибрация"));
        // A test directory outside any transformer.
        Loose
            = std::make_unique<TTestLevel>(Inner.get(), QStringLiteral("loose"), QStringLiteral("Без трансформатора"));
    }

    // Writes a measurement file into the test's directory and gives its node.
    TMeasurementLevel* Measurement(TMeasurementSettingsStruct& settings, TVibrationPointList points,
        const QDateTime& date, TDBLevel* test = nullptr)
    {
        // Without a given test the file goes into the vibration test. For the fixed type 7 the
        // name varies with the date alone, so two measurements in one directory need different
        // dates. A failed write returns null and adds no node.
        test = test ? test : Test.get();
        const QString name = MakeMeasurementFileName(date, 7);
        if (!SaveVibrationMeasurementFile(test->FilePath(name), &settings, &points, QString(), date))
            return nullptr;
        // Nodes owns the node and the caller borrows it. The vector may move its unique_ptrs when
        // it grows, but the nodes themselves stay put, so pointers handed out earlier remain valid
        // for the life of the fixture.
        Nodes.push_back(std::make_unique<TMeasurementLevel>(test, name));
        return Nodes.back().get();
    }

    // The usual pair: a three-phase transformer, no load (first) and 100 % (second).
    std::pair<TMeasurementLevel*, TMeasurementLevel*> Pair(int construction = 1, int points = 12)
    {
        // Loads of 0 and 100 meet both load limits, so a report on this pair asks nothing.
        // Construction and point count must agree, as 1 with 12 or 0 with 4, or the report is
        // refused. Either pointer is null if its file could not be written.
        TMeasurementSettingsStruct settings;
        SetVibrationSettings(settings, construction, points, 0.9, 0.8);
        TMeasurementLevel* idle = Measurement(settings, MeasuredPoints(points, 0, 0.5, 0.1), FirstDate);
        TMeasurementLevel* load = Measurement(settings, MeasuredPoints(points, 100, 2.0, 0.3), SecondDate);
        return {idle, load};
    }

    // The order of the members counts: they are destroyed from last to first, so the measurement
    // nodes go before the levels given to them as parents, each level goes before the one above
    // it, and the directory with the files goes last.
    QTemporaryDir Dir;
    std::unique_ptr<TPlantLevel> Outer;
    std::unique_ptr<TPlantLevel> Inner;
    std::unique_ptr<TObjectLevel> Object;
    std::unique_ptr<TTestLevel> Test;
    std::unique_ptr<TTestLevel> Loose;
    std::vector<std::unique_ptr<TMeasurementLevel>> Nodes;
};

} // namespace

class TestVibrationReport : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> Work;
    QString CapturePath() const { return Work->filePath(QStringLiteral("input.bin")); }
    QString ResultPath() const { return Work->filePath(QStringLiteral("result.bin")); }

    // The stand-in library answers with this result; without one it fails.
    bool AnswerWith(const TDiagResultOrvix& res)
    {
        return WriteFile(ResultPath(), QByteArray(reinterpret_cast<const char*>(&res), sizeof(res)));
    }
    bool Captured(TDiagSrcOrvix* src) const
    {
        QFile file(CapturePath());
        if (!file.open(QIODevice::ReadOnly))
            return false;
        const QByteArray bytes = file.readAll();
        // The size is compared before the copy: another length would mean another layout, and
        // memcpy would read past the end of a shorter record.
        if (bytes.size() != qsizetype(sizeof(TDiagSrcOrvix)))
            return false;
        std::memcpy(src, bytes.constData(), sizeof(TDiagSrcOrvix));
        return true;
    }
    // A result whose values the tests can tell apart: steel 1.00, 0.95, 0.90, ... down the points,
    // coil 0.60 + 0.03 i, elements 0.70 + 0.02 i, combined 0.50 + 0.01 i.
    static TDiagResultOrvix SampleResult()
    {
        // The four totals exercise the rounding to hundredths: 0.89999 becomes 0.90, 0.7949
        // becomes 0.79, and 0.125 and -0.125, which binary holds exactly, go away from zero to
        // 0.13 and -0.13. The braces zero whatever is not set here.
        TDiagResultOrvix res{};
        res.OverallCoeff = 0.89999;
        res.SteelCoeff = 0.7949;
        res.CoilCoeff = 0.125;
        res.ElemCoeff = -0.125;
        for (int i = 0; i < 12; ++i) {
            res.PointCoeff[DiagCoefSteel][i] = 1.0 - 0.05 * i;
            res.PointCoeff[DiagCoefCoil][i] = 0.6 + 0.03 * i;
            res.PointCoeff[DiagCoefElem][i] = 0.7 + 0.02 * i;
            res.PointCoeff[DiagCoefFull][i] = 0.5 + 0.01 * i;
        }
        return res;
    }

private slots:
    void initTestCase()
    {
        // Test mode makes QStandardPaths give separate test locations, so the user's own settings
        // and data are left alone. The C locale makes the expected numbers use a decimal point.
        QStandardPaths::setTestModeEnabled(true);
        AppLocale = QLocale::c();
    }
    void init()
    {
        // Qt Test calls init before each test and each row of its table. A fresh directory means
        // that no captured input or prepared result of an earlier row is found; the library and
        // the template are laid again because some tests replace or remove them.
        Work = std::make_unique<QTemporaryDir>();
        QVERIFY(Work->isValid());
        qputenv("QUELLON_DIAG_CAPTURE", QFile::encodeName(CapturePath()));
        qputenv("QUELLON_DIAG_RESULT", QFile::encodeName(ResultPath()));
        QVERIFY(UseLibrary(QStringLiteral(DIAG_CAPTURE_LIBRARY)));
        QVERIFY(UseTemplate(ProbeTemplate()));
        ReportFileFilter.clear();
    }

    void pointPlaceholders_data()
    {
        // Kinds 0 to 3 are steel, coil, elements and combined, 5 and 6 the RMS without and with
        // load; 4 and 7 give an empty string. Numbers count from 01. A single-phase transformer
        // uses the rows 01, 02, 11 and 12, so its third point, index 2, is written as 11.
        QTest::addColumn<int>("construction");
        QTest::addColumn<int>("point");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("placeholder");
        QTest::newRow("three-phase, first point, steel") << 1 << 0 << 0 << "{STEEL_01}";
        QTest::newRow("three-phase, last point, loaded RMS") << 1 << 11 << 6 << "{RMS2_12}";
        QTest::newRow("group, tenth point, combined") << 2 << 9 << 3 << "{FULL_10}";
        QTest::newRow("no-load RMS") << 1 << 4 << 5 << "{RMS1_05}";
        QTest::newRow("elements") << 1 << 6 << 2 << "{CONSTR_07}";
        QTest::newRow("beyond twelve points") << 1 << 12 << 0 << "";
        QTest::newRow("negative point") << 1 << -1 << 0 << "";
        QTest::newRow("kind 4 has none") << 1 << 0 << 4 << "";
        QTest::newRow("kind 7 has none") << 1 << 0 << 7 << "";
        QTest::newRow("one phase: third point is 11") << 0 << 2 << 1 << "{COIL_11}";
        QTest::newRow("one phase: fourth point is 12") << 0 << 3 << 2 << "{CONSTR_12}";
        QTest::newRow("one phase: second point stays 02") << 0 << 1 << 5 << "{RMS1_02}";
        QTest::newRow("one phase: no fifth point") << 0 << 4 << 0 << "";
    }
    void pointPlaceholders()
    {
        QFETCH(int, construction);
        QFETCH(int, point);
        QFETCH(int, kind);
        QFETCH(QString, placeholder);
        TMeasurementSettingsStruct settings;
        settings.TransformerConstruction = construction;
        QCOMPARE(DiagPointPlaceholder(&settings, point, kind), placeholder);
    }

    void loadDoubts_data()
    {
        // The columns put the loaded run first, while the row names give the smaller load first.
        // Both limits are inclusive: 70 with 20 passes, since 70 is enough load and the difference
        // is exactly 50, but 70 with 21 leaves 49, and 69 is too little load.
        QTest::addColumn<int>("loaded");
        QTest::addColumn<int>("idle");
        QTest::addColumn<QString>("reasons");
        QTest::newRow("30 and 80: none") << 80 << 30 << "";
        QTest::newRow("70 and 20: none at both limits") << 70 << 20 << "";
        QTest::newRow("60 and 100: difference") << 100 << 60 << SmallDifference;
        QTest::newRow("21 and 70: difference of 49") << 70 << 21 << SmallDifference;
        QTest::newRow("10 and 60: load") << 60 << 10 << NeedLoad;
        QTest::newRow("19 and 69: load") << 69 << 19 << NeedLoad;
        QTest::newRow("40 and 60: both") << 60 << 40 << NeedLoad + SmallDifference;
        QTest::newRow("equal loads: difference") << 80 << 80 << SmallDifference;
    }
    void loadDoubts()
    {
        QFETCH(int, loaded);
        QFETCH(int, idle);
        QFETCH(QString, reasons);
        QCOMPARE(VibrationLoadDoubts(loaded, idle), reasons);
    }

    void pointRms_data()
    {
        // Zero stands for a point without a usable value: one not read, an index outside the list
        // on either side, or no list at all.
        QTest::addColumn<bool>("readed");
        QTest::addColumn<int>("index");
        QTest::addColumn<double>("rms");
        QTest::newRow("measured") << true << 1 << 1.5;
        QTest::newRow("not measured") << false << 1 << 0.0;
        QTest::newRow("beyond the list") << true << 2 << 0.0;
        QTest::newRow("before the list") << true << -1 << 0.0;
    }
    void pointRms()
    {
        QFETCH(bool, readed);
        QFETCH(int, index);
        QFETCH(double, rms);
        TVibrationPointList points;
        points.Resize(2);
        for (int i = 0; i < 2; ++i) {
            points.Point(i)->Readed = readed;
            points.Point(i)->RMS = 1.5;
        }
        QCOMPARE(VibrationPointRms(&points, index), rms);
        QCOMPARE(VibrationPointRms(nullptr, 0), 0.0);
    }

    void floodFill_data()
    {
        // The fill passes through the four direct neighbours and replaces exactly 0xFFFFFFFF. In
        // the diagonal row the white centre has black on its four sides, so it alone turns green
        // although white corners touch it.
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QPoint>("seed");
        QTest::addColumn<int>("format");
        QTest::addColumn<QStringList>("after");
        // Held as an int because a row's values must have the very type of their column, and the
        // enumerator itself would not match.
        const int argb = QImage::Format_ARGB32;
        QTest::newRow("fills the region it starts in, up to the edges")
            << QStringList{"..#..", "..#..", "###.."} << QPoint(0, 0) << argb << QStringList{"gg#..", "gg#..", "###.."};
        QTest::newRow("goes round corners")
            << QStringList{"...#.", "##.#.", "...#."} << QPoint(0, 2) << argb << QStringList{"ggg#.", "##g#.", "ggg#."};
        QTest::newRow("never across a diagonal")
            << QStringList{".#.", "#.#", ".#."} << QPoint(1, 1) << argb << QStringList{".#.", "#g#", ".#."};
        QTest::newRow("stops at nearly white and transparent white")
            << QStringList{"..n..", "..t.."} << QPoint(0, 1) << argb << QStringList{"ggn..", "ggt.."};
        QTest::newRow("a seed on a line colours nothing")
            << QStringList{".#.", ".#."} << QPoint(1, 0) << argb << QStringList{".#.", ".#."};
        QTest::newRow("a painted region keeps its colour")
            << QStringList{"rr#..", "rr#.."} << QPoint(0, 0) << argb << QStringList{"rr#..", "rr#.."};
        QTest::newRow("a seed outside the picture colours nothing")
            << QStringList{"...", "..."} << QPoint(3, 0) << argb << QStringList{"...", "..."};
        QTest::newRow("a premultiplied picture")
            << QStringList{".#.", ".#."} << QPoint(2, 1) << int(QImage::Format_ARGB32_Premultiplied)
            << QStringList{".#g", ".#g"};
        QTest::newRow("a picture without alpha")
            << QStringList{".#.", ".#."} << QPoint(0, 1) << int(QImage::Format_RGB32) << QStringList{"g#.", "g#."};
        QTest::newRow("a picture of another format")
            << QStringList{"..#", "###"} << QPoint(1, 0) << int(QImage::Format_RGB888) << QStringList{"gg#", "###"};
    }
    void floodFill()
    {
        QFETCH(QStringList, before);
        QFETCH(QPoint, seed);
        QFETCH(int, format);
        QFETCH(QStringList, after);
        // The fill works in the row's own format and the result is compared in ARGB32, so the rows
        // also cover how white is recognised in a picture without alpha.
        QImage image = Picture(before, QImage::Format(format));
        FloodFillWhite(image, seed.x(), seed.y(), PixelOf(QLatin1Char('g')));
        QCOMPARE(Drawn(image), after);
    }

    void regionsTakeTheColourOfTheirValue_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("after");
        QTest::newRow("at warning green, at alarm yellow, below red") << 3 << "g#y#r";
        QTest::newRow("only the first count seeds") << 2 << "g#y#.";
    }
    void regionsTakeTheColourOfTheirValue()
    {
        QFETCH(int, count);
        QFETCH(QString, after);
        // The black pixels split the strip into three regions with one seed each, at x = 0, 2 and
        // 4. The levels 0.9 and 0.8 are inclusive, so 0.9 is green and 0.8 yellow, while 0.7999 is
        // red. With a count of 2 the third region stays white.
        QImage image = Picture({".#.#."});
        const QPoint seeds[] = {{0, 0}, {2, 0}, {4, 0}};
        const double values[] = {0.9, 0.8, 0.7999};
        PaintPointRegions(image, count, seeds, values, 0.9, 0.8);
        QCOMPARE(Drawn(image), QStringList{after});
    }

    void transformerLimits_data()
    {
        QTest::addColumn<int>("normsType");
        QTest::addColumn<double>("u1");
        QTest::addColumn<int>("l1");
        QTest::addColumn<double>("phasePower");
        // The expected load scales fit 0.935 - 0.000255 · U1: 110 gives 0.90695, 6 gives 0.93347
        // and 110000 gives -27.115. The idle scale lies 0.1 below that with L1 = 1 and 0.025 below
        // with L1 = 16, and is 0.8 with L1 = 0.
        QTest::addColumn<QList<double>>("expected"); // norm, warning, alarm, idle scale, load scale
        QTest::newRow("vibration norms, 110 kV, 25 MVA a phase")
            << 7 << 110.0 << 1 << 25.0e6 << QList<double>{8.1, 0.95, 0.75, 0.80695, 0.90695};
        QTest::newRow("other norms keep the default levels, 6 kV, 40 kVA")
            << 1 << 6.0 << 16 << 40000.0 << QList<double>{6.3, 0.9, 0.8, 0.93347 - 0.025, 0.93347};
        QTest::newRow("no power and no L1") << 7 << 6.0 << 0 << 0.0 << QList<double>{7.1, 0.95, 0.75, 0.8, 0.93347};
        QTest::newRow("voltages in volts give negative scales")
            << 7 << 110000.0 << 1 << 25.0e6 << QList<double>{8.1, 0.95, 0.75, -27.215, -27.115};
    }
    void transformerLimits()
    {
        QFETCH(int, normsType);
        QFETCH(double, u1);
        QFETCH(int, l1);
        QFETCH(double, phasePower);
        QFETCH(QList<double>, expected);
        TObjectLevel object(nullptr, QString(), QStringLiteral("Т"));
        object.PhaseVoltage[0] = u1;
        object.PhaseVoltage[1] = 0.4;
        object.PhaseVoltage[2] = 0.4;
        object.PhasePower[0] = phasePower;
        TMeasurementSettingsStruct settings;
        SetVibrationSettings(settings, 1, 12, 0.95, 0.75);
        // Overrides the 7 that SetVibrationSettings stored in the base. With norms type 1 the
        // levels 0.95 and 0.75 given above must give way to 0.9 and 0.8.
        static_cast<TNormsStruct&>(settings).TestMode = normsType;
        settings.Vibration_L1 = l1;
        TTransData trans{};
        FillDiagTransData(&trans, &object, &settings);
        const double got[]
            = {trans.VibrationNorm, trans.WarningLevel, trans.AlarmLevel, trans.IdleScale, trans.LoadScale};
        for (int i = 0; i < 5; ++i)
            QVERIFY2(
                qAbs(got[i] - expected[i]) < 1e-9, qPrintable(QStringLiteral("element %1: %2").arg(i).arg(got[i])));
    }

    // What the library is given: the loaded measurement passed first, the second file's settings
    // ruling, and a loaded point that was never measured.
    void inputRecord()
    {
        TVibrationFixture db;
        TMeasurementSettingsStruct firstSettings;
        // The two files carry different levels, 0.5 and 0.4 against 0.95 and 0.75, so the checks
        // below can tell that the second argument's settings went to the library although the
        // loaded points come from the first.
        SetVibrationSettings(firstSettings, 1, 12, 0.5, 0.4);
        TVibrationPointList loaded = MeasuredPoints(12, 100, 2.0, 0.3);
        loaded.Point(3)->Readed = false;
        TMeasurementLevel* first = db.Measurement(firstSettings, loaded, FirstDate);
        TMeasurementSettingsStruct secondSettings;
        SetVibrationSettings(secondSettings, 1, 12, 0.95, 0.75);
        TMeasurementLevel* second = db.Measurement(secondSettings, MeasuredPoints(12, 0, 0.5, 0.1), SecondDate);
        QVERIFY(first && second);
        QVERIFY(AnswerWith(SampleResult()));

        // An empty script stands for a run in which no dialog is expected: loads of 100 and 0
        // raise no doubt.
        TModalScript script({});
        QString html;
        QVERIFY(BuildVibrationDiagReport(html, nullptr, first, second, false));
        script.Finish();
        TDiagSrcOrvix src;
        QVERIFY(Captured(&src));

        QCOMPARE(src.RecordId, OrvixDiagRecordId);
        QCOMPARE(src.PointCount, std::uint64_t(12));
        // Every point takes part in the rules between neighbours, the one not measured under load
        // too: the library lets a partner's value count whatever its bit, so the report instead
        // gives no overall verdict on such a pair of measurements.
        QCOMPARE(src.SteelPairMask, std::uint64_t(0xFFF));
        QCOMPARE(src.CoilPairMask, std::uint64_t(0xFFF));
        QCOMPARE(src.LoadOnly, std::uint64_t(0));
        QCOMPARE(src.LoadPercent, 100.0);
        QCOMPARE(src.RatedFrequency, 60.0);
        QCOMPARE(src.Trans.WarningLevel, 0.95);
        QCOMPARE(src.Trans.AlarmLevel, 0.75);
        QVERIFY(qAbs(src.Trans.VibrationNorm - 6.225) < 1e-9);
        QVERIFY(qAbs(src.Trans.LoadScale - 0.90695) < 1e-9);
        QVERIFY(qAbs(src.Trans.IdleScale - 0.80695) < 1e-9);
        QCOMPARE(src.HarmOrders[0], 0.5);
        QCOMPARE(src.HarmOrders[15], 8.0);

        for (int i = 0; i < 12; ++i) {
            // No load from the second node, load from the first.
            QCOMPARE(src.PointRms[modeIdle][i], 0.5 + 0.1 * i);
            double idleSquares = 0;
            double loadSquares = 0;
            for (int k = 0; k < 16; ++k) {
                QCOMPARE(src.Harmonics[modeIdle][i][k], 0.1 + 0.01 * (i + k));
                // A file keeps no spectrum of a point that was not measured.
                QCOMPARE(src.Harmonics[modeLoad][i][k], i == 3 ? 0.0 : 0.3 + 0.01 * (i + k));
                idleSquares += src.Harmonics[modeIdle][i][k] * src.Harmonics[modeIdle][i][k];
                loadSquares += src.Harmonics[modeLoad][i][k] * src.Harmonics[modeLoad][i][k];
            }
            // The level is the root of half the sum of the squared amplitudes, which is the
            // effective value of sines of different frequencies added together. It is worked out
            // here from the very harmonics the library was given.
            QVERIFY(qAbs(src.PointLevel[modeIdle][i] - std::sqrt(idleSquares / 2)) < 1e-12);
            if (i == 3) {
                // Not measured: no RMS and no level.
                QCOMPARE(src.PointRms[modeLoad][i], 0.0);
                QCOMPARE(src.PointLevel[modeLoad][i], 0.0);
            } else {
                QCOMPARE(src.PointRms[modeLoad][i], 2.0 + 0.1 * i);
                QVERIFY(qAbs(src.PointLevel[modeLoad][i] - std::sqrt(loadSquares / 2)) < 1e-12);
            }
        }
        // The arrays hold OrvixMaxPoints entries for each mode, of which twelve are used here. The
        // rest and the reserved words have to be zero, so that no leftover memory reaches the
        // library.
        for (int mode = 0; mode < 2; ++mode) {
            for (int i = 12; i < OrvixMaxPoints; ++i) {
                QCOMPARE(src.PointRms[mode][i], 0.0);
                QCOMPARE(src.PointLevel[mode][i], 0.0);
                QCOMPARE(src.Harmonics[mode][i][0], 0.0);
            }
        }
        for (const std::uint64_t word : src.Reserved)
            QCOMPARE(word, std::uint64_t(0));
    }

    void oneLoadedOneIdle_data()
    {
        // The smaller load makes the idle run, whichever argument it is passed in; on a tie the
        // second counts as loaded. Equal loads of 80 meet the limit of 70 but differ by 0, so that
        // row alone asks a question first.
        QTest::addColumn<int>("firstLoad");
        QTest::addColumn<int>("secondLoad");
        QTest::addColumn<bool>("secondLoaded");
        QTest::addColumn<QString>("doubts");
        QTest::newRow("no load first") << 0 << 100 << true << "";
        QTest::newRow("loaded first") << 90 << 20 << false << "";
        QTest::newRow("equal loads: the second is the loaded one") << 80 << 80 << true << SmallDifference;
    }
    void oneLoadedOneIdle()
    {
        QFETCH(int, firstLoad);
        QFETCH(int, secondLoad);
        QFETCH(bool, secondLoaded);
        QFETCH(QString, doubts);
        TVibrationFixture db;
        TMeasurementSettingsStruct settings;
        SetVibrationSettings(settings, 1, 12);
        // RMS 0.5 belongs to the first file and 2.0 to the second, independent of the load, so
        // RMS1_01 and RMS2_01 reveal which file was taken as the idle run.
        TMeasurementLevel* first = db.Measurement(settings, MeasuredPoints(12, firstLoad, 0.5, 0.1), FirstDate);
        TMeasurementLevel* second = db.Measurement(settings, MeasuredPoints(12, secondLoad, 2.0, 0.3), SecondDate);
        QVERIFY(first && second);
        QVERIFY(AnswerWith(SampleResult()));

        QStringList questions;
        TModalScript script(
            doubts.isEmpty() ? QList<TModalExpectation>{} : QList<TModalExpectation>{ExpectMessage(&questions, "Да")});
        QString html;
        QVERIFY(BuildVibrationDiagReport(html, nullptr, first, second, false));
        script.Finish();
        if (!doubts.isEmpty())
            QCOMPARE(questions, QStringList{DoubtIntro + doubts + QStringLiteral("Провести диагностику ?")});

        const QMap<QString, QString> fields = Fields(html);
        const QString firstDate = AppLocale.toString(FirstDate, QLocale::ShortFormat);
        const QString secondDate = AppLocale.toString(SecondDate, QLocale::ShortFormat);
        // DATE1 and the RMS1 values belong to the idle run, DATE2 and RMS2 to the loaded one, so
        // the expected dates change places when the first file carries the greater load.
        const QString idleDate = secondLoaded ? firstDate : secondDate;
        const QString loadDate = secondLoaded ? secondDate : firstDate;
        const int load = secondLoaded ? secondLoad : firstLoad;
        QCOMPARE(fields.value("DATE1"), QStringLiteral("Замер от %1 (Холостой ход)").arg(idleDate));
        QCOMPARE(fields.value("DATE2"), QStringLiteral("Замер от %1 (Под нагрузкой %2%)").arg(loadDate).arg(load));
        QCOMPARE(fields.value("RMS1_01"), secondLoaded ? QStringLiteral("0.5") : QStringLiteral("2.0"));
        QCOMPARE(fields.value("RMS2_01"), secondLoaded ? QStringLiteral("2.0") : QStringLiteral("0.5"));
        TDiagSrcOrvix src;
        QVERIFY(Captured(&src));
        QCOMPARE(src.LoadPercent, double(load));
    }

    void filledTemplate()
    {
        TVibrationFixture db;
        const auto [idle, load] = db.Pair();
        QVERIFY(idle && load);
        QVERIFY(AnswerWith(SampleResult()));
        TShownReport report;
        // Text already in html has to stay in front, because a report is appended to what earlier
        // sections have written.
        QString html = QStringLiteral("<p>earlier section</p>\n");
        TModalScript script({});
        QVERIFY(BuildVibrationDiagReport(html, report.Window, idle, load, false));
        script.Finish();
        QVERIFY(html.startsWith(QStringLiteral("<p>earlier section</p>\n<html>")));

        // The inner plant's name holds {OBJECT}. Its opening brace is expected as a character
        // reference, so that filling in the real {OBJECT} does not hit the name, while a browser
        // still shows a brace.
        const QMap<QString, QString> fields = Fields(html);
        QCOMPARE(fields.value("TEST"), QStringLiteral("Контроль прессовки обмоток"));
        // Names are shown as written: markup and placeholders in them stay text.
        QCOMPARE(fields.value("PLANT"), QStringLiteral("Подстанция &lt;Север&gt;, Цех &amp; &#123;OBJECT}"));
        QCOMPARE(fields.value("OBJECT"),
            QStringLiteral("Т-1 &lt;script&gt;<br>Марка: ТДН &amp; Co<br>Заводской номер: №&lt;17&gt;"));
        QCOMPARE(fields.value("HV"), QStringLiteral("ВН"));
        QCOMPARE(fields.value("LV"), QStringLiteral("НН"));
        QCOMPARE(fields.value("PHASE_A"), QStringLiteral("Фаза U"));
        QCOMPARE(fields.value("PHASE_B"), QStringLiteral("Фаза V"));
        QCOMPARE(fields.value("PHASE_C"), QStringLiteral("Фаза W"));
        // For three phases both markers have to be gone, which leaves the rows of phases B and C
        // visible.
        QVERIFY(!html.contains(QStringLiteral("PHASE1_")));
        // Rounded to hundredths, halves away from zero, before they are written and judged.
        QCOMPARE(fields.value("COEFF_FULL"), QStringLiteral("0.90"));
        QCOMPARE(fields.value("COEFF_STEEL"), QStringLiteral("0.79"));
        QCOMPARE(fields.value("COEFF_COIL"), QStringLiteral("0.13"));
        QCOMPARE(fields.value("COEFF_CONSTRUCTION"), QStringLiteral("-0.13"));
        QCOMPARE(fields.value("NORM_WARNING"), QStringLiteral("0.90"));
        QCOMPARE(fields.value("NORM_ALARM"), QStringLiteral("0.80"));
        // 0.89999 reaches the warning level of 0.90 only after rounding, so the state is the good
        // one.
        QCOMPARE(fields.value("STATE"), QStringLiteral("хорошее"));
        for (int i = 0; i < 12; ++i) {
            const QString nn = QStringLiteral("%1").arg(i + 1, 2, 10, QLatin1Char('0'));
            QCOMPARE(fields.value("RMS1_" + nn), AppLocale.toString(0.5 + 0.1 * i, 'f', 1));
            QCOMPARE(fields.value("RMS2_" + nn), AppLocale.toString(2.0 + 0.1 * i, 'f', 1));
            QCOMPARE(fields.value("STEEL_" + nn), AppLocale.toString(1.0 - 0.05 * i, 'f', 2));
            QCOMPARE(fields.value("COIL_" + nn), AppLocale.toString(0.6 + 0.03 * i, 'f', 2));
            QCOMPARE(fields.value("CONSTR_" + nn), AppLocale.toString(0.7 + 0.02 * i, 'f', 2));
            QCOMPARE(fields.value("FULL_" + nn), AppLocale.toString(0.5 + 0.01 * i, 'f', 2));
        }

        // Pictures of a three-phase core: steel 1.00, 0.95, 0.90 green, 0.85, 0.80 yellow, then red;
        // coil 0.60 and up to 0.93: red up to 0.78, yellow from 0.81, green from 0.90.
        QCOMPARE(report.Window->ImageNames,
            QStringList(
                {"vibration_full.png", "vibration_steel.png", "vibration_coil.png", "vibration_construction.png"}));
        const QImage steel = report.Image(QStringLiteral("vibration_steel.png"));
        // A single pixel is read for a region, since the fill gives a region one colour. The
        // positions depend on the drawings, so a changed drawing needs new ones.
        QCOMPARE(steel.size(), QSize(340, 200));
        QCOMPARE(steel.pixel(21, 29), qRgb(0, 255, 0));
        QCOMPARE(steel.pixel(65, 48), qRgb(0, 255, 0));
        QCOMPARE(steel.pixel(65, 163), qRgb(255, 255, 0));
        QCOMPARE(steel.pixel(110, 67), qRgb(255, 255, 0));
        QCOMPARE(steel.pixel(110, 181), qRgb(255, 0, 0));
        const QImage coil = report.Image(QStringLiteral("vibration_coil.png"));
        QCOMPARE(coil.pixel(20, 70), qRgb(255, 0, 0));
        QCOMPARE(coil.pixel(220, 150), qRgb(255, 255, 0));
        QCOMPARE(coil.pixel(320, 110), qRgb(0, 255, 0));
        const QImage full = report.Image(QStringLiteral("vibration_full.png"));
        // The combined drawing is coloured from the steel and coil values: this pixel is green as
        // in the steel picture, where the first point has 1.00, while that point's combined 0.50
        // would be red.
        QCOMPARE(full.pixel(21, 29), qRgb(0, 255, 0));
        QCOMPARE(full.pixel(20, 70), qRgb(255, 0, 0));
        const QImage elements = report.Image(QStringLiteral("vibration_construction.png"));
        QCOMPARE(elements.size(), QSize(537, 136));
        QCOMPARE(elements.pixel(12, 40), qRgb(255, 0, 0));
        QCOMPARE(elements.pixel(169, 100), qRgb(0, 255, 0));

        // Within a complex report the section leaves the plant and transformer to the report's head.
        QString section;
        // The last argument marks a section of a complex report. No window is passed, so just the
        // text is checked here.
        QVERIFY(BuildVibrationDiagReport(section, nullptr, idle, load, true));
        QCOMPARE(Fields(section).value("PLANT"), QString());
        QCOMPARE(Fields(section).value("OBJECT"), QString());
    }

    // A point measured in only one run, or in none, is shown as not measured and gets no rating
    // and no colour; without every point rated the report gives no overall coefficient and no
    // state, and says which points each run lacks. The rated points keep their own values.
    void unmeasuredPointsAreNotRated_data()
    {
        // The lists hold indexes from 0 and the texts numbers from 1, so an idle list of 5 and 7
        // reads as 6, 8. A single point takes the singular form of the sentence. In the last row
        // each run lacks the half that the other has, so no point has both values.
        QTest::addColumn<QList<int>>("idleMissing");
        QTest::addColumn<QList<int>>("loadMissing");
        QTest::addColumn<QString>("missing");
        const QString rule = QStringLiteral(
            "<p>Общие коэффициенты и состояние прессовки определяются только по всем 12 точкам, измеренным в обоих "
            "замерах.</p>\n");
        QTest::newRow("three points") << QList<int>{5, 7} << QList<int>{3, 5}
                                      << "<p>Замер холостого хода: точки 6, 8 не измерены.</p>\n"
                                         "<p>Замер под нагрузкой: точки 4, 6 не измерены.</p>\n"
                + rule;
        QTest::newRow("one point under load")
            << QList<int>{} << QList<int>{3} << "<p>Замер под нагрузкой: точка 4 не измерена.</p>\n" + rule;
        QTest::newRow("no point in both runs") << QList<int>{0, 1, 2, 3, 4, 5} << QList<int>{6, 7, 8, 9, 10, 11}
                                               << "<p>Замер холостого хода: точки 1, 2, 3, 4, 5, 6 не измерены.</p>\n"
                                                  "<p>Замер под нагрузкой: точки 7, 8, 9, 10, 11, 12 не измерены.</p>\n"
                + rule;
    }
    void unmeasuredPointsAreNotRated()
    {
        QFETCH(QList<int>, idleMissing);
        QFETCH(QList<int>, loadMissing);
        QFETCH(QString, missing);
        TVibrationFixture db;
        TMeasurementSettingsStruct settings;
        SetVibrationSettings(settings, 1, 12, 0.9, 0.8);
        TVibrationPointList idlePoints = MeasuredPoints(12, 0, 0.5, 0.1);
        TVibrationPointList loadPoints = MeasuredPoints(12, 100, 2.0, 0.3);
        for (const int i : idleMissing)
            idlePoints.Point(i)->Readed = false;
        for (const int i : loadMissing)
            loadPoints.Point(i)->Readed = false;
        TMeasurementLevel* idle = db.Measurement(settings, idlePoints, FirstDate);
        TMeasurementLevel* load = db.Measurement(settings, loadPoints, SecondDate);
        QVERIFY(idle && load);
        // Rated points are sound, and so are the library's totals; the others get a poor value.
        std::uint64_t rated = 0;
        TDiagResultOrvix res{};
        // If the library's totals were passed on, they would read 1.00 with a good state, and an
        // unrated point's 0.2 would show as 0.20 and red. Both differ from the dashes and the
        // white expected below, so a value that slips through is caught.
        res.OverallCoeff = res.SteelCoeff = res.CoilCoeff = res.ElemCoeff = 1.0;
        for (int i = 0; i < 12; ++i) {
            // Rated means measured in both runs, one bit for each point. With 5 and 7 missing idle
            // and 3 and 5 missing under load, bits 3, 5 and 7 stay clear and rated ends as 0xF57.
            const bool measured = !idleMissing.contains(i) && !loadMissing.contains(i);
            rated |= measured ? std::uint64_t(1) << i : 0;
            for (auto& coefficients : res.PointCoeff)
                coefficients[i] = measured ? 1.0 : 0.2;
        }
        QVERIFY(AnswerWith(res));
        TShownReport report;
        QString html;
        QVERIFY(BuildVibrationDiagReport(html, report.Window, idle, load, false));

        const QString dash = QStringLiteral("—");
        const QMap<QString, QString> fields = Fields(html);
        for (const char* name : {"COEFF_FULL", "COEFF_STEEL", "COEFF_COIL", "COEFF_CONSTRUCTION"})
            QCOMPARE(fields.value(name), dash);
        QCOMPARE(fields.value("STATE"), QStringLiteral("не определено"));
        // Looked for in the page and not in fields, which keeps just the first line of a value
        // that spans several.
        QVERIFY2(html.contains(QStringLiteral("POINTS_MISSING=") + missing), qPrintable(html));
        for (int i = 0; i < 12; ++i) {
            const QString nn = QStringLiteral("%1").arg(i + 1, 2, 10, QLatin1Char('0'));
            // An RMS depends on its own run alone: a point missing under load still shows its idle
            // RMS, while its ratings are dashes.
            QCOMPARE(
                fields.value("RMS1_" + nn), idleMissing.contains(i) ? dash : AppLocale.toString(0.5 + 0.1 * i, 'f', 1));
            QCOMPARE(
                fields.value("RMS2_" + nn), loadMissing.contains(i) ? dash : AppLocale.toString(2.0 + 0.1 * i, 'f', 1));
            const QString rating = (rated >> i & 1) ? QStringLiteral("1.00") : dash;
            for (const char* kind : {"FULL_", "STEEL_", "COIL_", "CONSTR_"})
                QCOMPARE(fields.value(QLatin1String(kind) + nn), rating);
        }
        // Steel seeds of points 1 and 4 of a three-phase core: an unrated one keeps its white.
        const QImage steel = report.Image(QStringLiteral("vibration_steel.png"));
        // The first point is rated in two of the three rows. The fourth lacks one run in each row,
        // so its region stays white throughout.
        QCOMPARE(steel.pixel(21, 29), (rated & 1) ? qRgb(0, 255, 0) : qRgb(255, 255, 255));
        QCOMPARE(steel.pixel(65, 163), qRgb(255, 255, 255));
    }

    // Saving warns of a point read without a measurement averaged; the report takes the same
    // point as not measured.
    void aPointTheSaveWarnsOfIsNotRated()
    {
        TVibrationFixture db;
        TMeasurementSettingsStruct settings;
        SetVibrationSettings(settings, 1, 12);
        TVibrationPointList idlePoints = MeasuredPoints(12, 0, 0.5, 0.1);
        // Index 1 is point 2 in the texts. Readed stays true, so the zero count of averages alone
        // makes the point unmeasured, both in the save warning and in the report.
        idlePoints.Point(1)->Averages = 0;
        QCOMPARE(VibrationSaveWarning(idlePoints, 12, 50), QStringLiteral("Точки 2 не измерены.\n"));
        TMeasurementLevel* idle = db.Measurement(settings, idlePoints, FirstDate);
        TMeasurementLevel* load = db.Measurement(settings, MeasuredPoints(12, 100, 2.0, 0.3), SecondDate);
        QVERIFY(idle && load);
        QVERIFY(AnswerWith(SampleResult()));
        QString html;
        QVERIFY(BuildVibrationDiagReport(html, nullptr, idle, load, false));
        const QMap<QString, QString> fields = Fields(html);
        QCOMPARE(fields.value("RMS1_02"), QStringLiteral("—"));
        QCOMPARE(fields.value("STEEL_02"), QStringLiteral("—"));
        QCOMPARE(fields.value("STATE"), QStringLiteral("не определено"));
        QVERIFY2(html.contains(QStringLiteral("<p>Замер холостого хода: точка 2 не измерена.</p>")), qPrintable(html));
    }

    // The real library and template with one rated point of twelve: that point keeps its row,
    // but no state and no overall coefficient is claimed.
    void realReportOfOnePointClaimsNoState()
    {
        QVERIFY(UseLibrary(QStringLiteral(ORVIXDIAG_LIBRARY)));
        QVERIFY(UseRealTemplate());
        TVibrationFixture db;
        TMeasurementSettingsStruct settings;
        SetVibrationSettings(settings, 1, 12);
        TVibrationPointList idlePoints = MeasuredPoints(12, 0, 0.5, 0.1);
        TVibrationPointList loadPoints = MeasuredPoints(12, 100, 2.0, 0.3);
        // The chained assignment clears the same points in both runs, from index 1 up, so that
        // point 1 alone stays measured.
        for (int i = 1; i < 12; ++i)
            idlePoints.Point(i)->Readed = loadPoints.Point(i)->Readed = false;
        TMeasurementLevel* idle = db.Measurement(settings, idlePoints, FirstDate);
        TMeasurementLevel* load = db.Measurement(settings, loadPoints, SecondDate);
        QVERIFY(idle && load);
        QString html;
        QVERIFY(BuildVibrationDiagReport(html, nullptr, idle, load, false));
        QVERIFY2(html.contains(QStringLiteral("Состояние прессовки обмоток: не определено</b>")), qPrintable(html));
        QVERIFY2(html.contains(QStringLiteral("<tr><td>—</td><td>—</td><td>—</td><td>—</td></tr>")), qPrintable(html));
        QVERIFY2(html.contains(QStringLiteral("<p>Замер холостого хода: точки 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 не "
                                              "измерены.</p>")),
            qPrintable(html));
        // Idle RMS 0.5 and loaded RMS 2.0 are known from the points; the four ratings may be any
        // number with two decimals, negative ones included.
        static const QRegularExpression pointOne(
            QStringLiteral("<td>ВН верх</td><td>0\\.5</td><td>2\\.0</td>(<td>-?\\d+\\.\\d\\d</td>){4}</tr>"));
        QVERIFY2(pointOne.match(html).hasMatch(), qPrintable(html));
    }

    // Within a complex report the section leaves the plant, the transformer and their label to the
    // report's top, without an empty paragraph in their place.
    void complexSectionKeepsNoHeaderParagraph()
    {
        // The label and the paragraph around it stand in the real template; the probe template has
        // neither, so it could not show them left behind.
        QVERIFY(UseRealTemplate());
        TVibrationFixture db;
        const auto [idle, load] = db.Pair();
        QVERIFY(AnswerWith(SampleResult()));
        QString section;
        QVERIFY(BuildVibrationDiagReport(section, nullptr, idle, load, true));
        QVERIFY2(!section.contains(QStringLiteral("Объект:")), qPrintable(section));
        QVERIFY2(!section.contains(QStringLiteral("<p></p>")), qPrintable(section));
        QVERIFY2(section.contains(QStringLiteral("<p>Замер от ")), qPrintable(section));
    }

    void stateFollowsTheRoundedCoefficient_data()
    {
        // The levels are 0.90 and 0.80 from Pair. 0.89501 rounds to 0.90 and reaches the first,
        // 0.89499 rounds to 0.89 and does not; 0.7949 rounds to 0.79, below the second. Judging
        // the rounded figure keeps the state in agreement with the number printed in the report.
        QTest::addColumn<double>("overall");
        QTest::addColumn<QString>("state");
        QTest::newRow("warning level after rounding") << 0.89501 << "хорошее";
        QTest::newRow("just below the warning level") << 0.89499 << "удовлетворительное";
        QTest::newRow("alarm level exactly") << 0.8 << "удовлетворительное";
        QTest::newRow("below the alarm level") << 0.7949 << "недопустимое";
    }
    void stateFollowsTheRoundedCoefficient()
    {
        QFETCH(double, overall);
        QFETCH(QString, state);
        TVibrationFixture db;
        const auto [idle, load] = db.Pair();
        TDiagResultOrvix res = SampleResult();
        res.OverallCoeff = overall;
        QVERIFY(AnswerWith(res));
        QString html;
        QVERIFY(BuildVibrationDiagReport(html, nullptr, idle, load, false));
        QCOMPARE(Fields(html).value("STATE"), state);
    }

    // A single-phase transformer: its four points fill the rows of phase A, the rest is blanked
    // and the section of the other phases becomes a comment.
    void onePhase()
    {
        TVibrationFixture db;
        const auto [idle, load] = db.Pair(0, 4);
        QVERIFY(idle && load);
        QVERIFY(AnswerWith(SampleResult()));
        TShownReport report;
        QString html;
        QVERIFY(BuildVibrationDiagReport(html, report.Window, idle, load, false));
        const QMap<QString, QString> fields = Fields(html);
        // Indexes 0 to 3 land in rows 01, 02, 11 and 12, the same mapping that pointPlaceholders
        // checks.
        const QStringList numbers{"01", "02", "11", "12"};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(fields.value("STEEL_" + numbers[i]), AppLocale.toString(1.0 - 0.05 * i, 'f', 2));
            QCOMPARE(fields.value("RMS2_" + numbers[i]), AppLocale.toString(2.0 + 0.1 * i, 'f', 1));
        }
        // Rows 03 to 10 have no point here. Their ratings are blanked wherever they stand, while
        // their RMS placeholders are left as they are.
        for (int n = 3; n <= 10; ++n) {
            const QString nn = QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
            for (const char* kind : {"STEEL_", "COIL_", "CONSTR_", "FULL_"})
                QCOMPARE(fields.value(QLatin1String(kind) + nn), QString());
            // Only the commented-out section of a real template holds these.
            QCOMPARE(fields.value("RMS1_" + nn), QStringLiteral("{RMS1_%1}").arg(nn));
        }
        // The begin marker shrinks to an opening comment sign and the end marker to a closing one,
        // so what lies between them is hidden, and PHASE_B and PHASE_C inside it are emptied.
        QVERIFY2(html.contains(QStringLiteral("<!--\nPHASE_B=\nPHASE_C=\n-->")), qPrintable(html));
        // Seeds of the single-phase drawings.
        const QImage steel = report.Image(QStringLiteral("vibration_steel.png"));
        QCOMPARE(steel.pixel(21, 29), qRgb(0, 255, 0));
        // The fourth point's steel value is 0.85, between the two levels, hence yellow.
        QCOMPARE(steel.pixel(320, 144), qRgb(255, 255, 0));
        const QImage elements = report.Image(QStringLiteral("vibration_construction.png"));
        // The element values of the four points run from 0.70 to 0.76, all below 0.80 and so red;
        // the pixel checked after this one belongs to no measured point and stays white.
        QCOMPARE(elements.pixel(169, 100), qRgb(255, 0, 0));
        QCOMPARE(elements.pixel(190, 40), qRgb(255, 255, 255));
    }

    // Every way a report cannot be made is told to the operator; html stays as it was and the
    // report window gets no pictures.
    void refusals_data()
    {
        // The called column tells whether the library is reached. Files, point count, transformer
        // and voltages are checked before the call, while a missing template is reported with the
        // call already made.
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("called");
        QTest::newRow("unreadable file") << "unreadable"
                                         << "Не удалось прочитать файл измерения\n"
                                         << false;
        QTest::newRow("one phase with 12 points") << "one phase, 12 points"
                                                  << "Число точек измерения (12) не соответствует" << false;
        QTest::newRow("three phases with 4 points") << "three phases, 4 points"
                                                    << "Число точек измерения (4) не соответствует" << false;
        QTest::newRow("unknown construction") << "construction 3"
                                              << "Число точек измерения (12) не соответствует" << false;
        QTest::newRow("no transformer above") << "loose"
                                              << "Не найден трансформатор" << false;
        QTest::newRow("voltages in volts") << "volts"
                                           << "Проверьте напряжения обмоток трансформатора (в кВ)" << false;
        QTest::newRow("library failure") << "fails"
                                         << "Ошибка при диагностике !" << true;
        QTest::newRow("no library") << "no library"
                                    << "Ошибка при диагностике !\nНе найдена библиотека диагностики" << false;
        QTest::newRow("no template") << "no template"
                                     << "Не удалось прочитать шаблон отчёта report_vibration.html" << true;
    }
    void refusals()
    {
        QFETCH(QString, fault);
        QFETCH(QString, message);
        QFETCH(bool, called);
        TVibrationFixture db;
        TMeasurementSettingsStruct settings;
        SetVibrationSettings(settings, 1, 12);
        // Each branch sets up the fault its row names and leaves the other settings alone. A
        // voltage of 110000 in place of 110 makes the scales negative, as in transformerLimits.
        if (fault == QLatin1String("one phase, 12 points"))
            settings.TransformerConstruction = 0;
        else if (fault == QLatin1String("three phases, 4 points"))
            settings.Vibration_Points = 4;
        else if (fault == QLatin1String("construction 3"))
            settings.TransformerConstruction = 3;
        else if (fault == QLatin1String("volts"))
            db.Object->PhaseVoltage[0] = 110000;
        // Loose hangs directly under the plant, so a search upwards from it meets no transformer.
        TDBLevel* test = fault == QLatin1String("loose") ? db.Loose.get() : db.Test.get();
        TMeasurementLevel* idle = db.Measurement(settings, MeasuredPoints(12, 0, 0.5, 0.1), FirstDate, test);
        TMeasurementLevel* load = db.Measurement(settings, MeasuredPoints(12, 100, 2.0, 0.3), SecondDate, test);
        QVERIFY(idle && load);
        if (fault != QLatin1String("fails"))
            QVERIFY(AnswerWith(SampleResult()));
        // Removed after the nodes were made: the node has to exist while its file is gone, and the
        // message must name the path of that file.
        if (fault == QLatin1String("unreadable"))
            QVERIFY(QFile::remove(load->Path));
        if (fault == QLatin1String("no library"))
            QVERIFY(UseLibrary(QString()));
        if (fault == QLatin1String("no template"))
            QVERIFY(QFile::remove(ProgramFile(QStringLiteral("report_vibration.html"))));

        TShownReport report;
        QString html = QStringLiteral("<p>kept</p>");
        QStringList texts;
        TModalScript script({ExpectMessage(&texts)});
        QVERIFY(!BuildVibrationDiagReport(html, report.Window, idle, load, false));
        script.Finish();
        QCOMPARE(texts.size(), 1);
        QVERIFY2(texts[0].contains(message), qPrintable(texts[0]));
        if (fault == QLatin1String("unreadable"))
            QVERIFY(texts[0].contains(QDir::toNativeSeparators(load->Path)));
        QCOMPARE(html, QStringLiteral("<p>kept</p>"));
        QVERIFY(report.Window->ImageNames.isEmpty());
        // Work is new for this row, so a captured input can only come from the call above.
        QCOMPARE(QFile::exists(CapturePath()), called);
    }

    void doubtAnsweredNo()
    {
        TVibrationFixture db;
        TMeasurementSettingsStruct settings;
        SetVibrationSettings(settings, 1, 12);
        // 60 is below 70 and just 20 above 40, so both reasons are given, load first.
        TMeasurementLevel* idle = db.Measurement(settings, MeasuredPoints(12, 40, 0.5, 0.1), FirstDate);
        TMeasurementLevel* load = db.Measurement(settings, MeasuredPoints(12, 60, 2.0, 0.3), SecondDate);
        QVERIFY(AnswerWith(SampleResult()));
        QStringList questions;
        // Нет ends the report before the library is called, so no input is captured and html keeps
        // its text.
        TModalScript script({ExpectMessage(&questions, "Нет")});
        QString html = QStringLiteral("<p>kept</p>");
        QVERIFY(!BuildVibrationDiagReport(html, nullptr, idle, load, false));
        script.Finish();
        QCOMPARE(
            questions, QStringList{DoubtIntro + NeedLoad + SmallDifference + QStringLiteral("Провести диагностику ?")});
        QCOMPARE(html, QStringLiteral("<p>kept</p>"));
        QVERIFY(!QFile::exists(CapturePath()));
    }

    void missingNodeMakesNothing()
    {
        TVibrationFixture db;
        const auto [idle, load] = db.Pair();
        // A null node on either side returns false without a message, unlike the refusals above.
        TModalScript script({});
        QString html = QStringLiteral("<p>kept</p>");
        QVERIFY(!BuildVibrationDiagReport(html, nullptr, nullptr, load, false));
        QVERIFY(!BuildVibrationDiagReport(html, nullptr, idle, nullptr, false));
        script.Finish();
        QCOMPARE(html, QStringLiteral("<p>kept</p>"));
    }

    // The complex report of just the two vibration measurements is their diagnosis report, taken
    // through the seam the result windows fill, with the same rule on unmeasured points.
    void complexReportTakesTheDiagnosis_data()
    {
        QTest::addColumn<bool>("allPoints");
        QTest::addColumn<QString>("state");
        QTest::newRow("every point measured") << true << "STATE=хорошее";
        QTest::newRow("points missing") << false << "STATE=не определено";
    }
    void complexReportTakesTheDiagnosis()
    {
        QFETCH(bool, allPoints);
        QFETCH(QString, state);
        // The seams are emptied and then filled by InstallWindowsServices, so the diagnosis is
        // found through what that call registers and not through something an earlier test left.
        TSeamScope scope;
        scope.EmptyAll();
        InstallWindowsServices();
        const QString complex = QStringLiteral("report_complex.html");
        QFile::remove(ProgramFile(complex));
        QVERIFY(QFile::copy(QDir(qEnvironmentVariable("QUELLON_PROGRAM_DIR")).filePath(complex), ProgramFile(complex)));
        TVibrationFixture db;
        TMeasurementSettingsStruct settings;
        SetVibrationSettings(settings, 1, 12);
        TVibrationPointList idlePoints = MeasuredPoints(12, 0, 0.5, 0.1);
        if (!allPoints)
            idlePoints.Point(11)->Readed = false;
        TMeasurementLevel* idle = db.Measurement(settings, idlePoints, FirstDate);
        TMeasurementLevel* load = db.Measurement(settings, MeasuredPoints(12, 100, 2.0, 0.3), SecondDate);
        QVERIFY(idle && load);
        QVERIFY(AnswerWith(SampleResult()));
        TReportSelection selection;
        // Both measurements go in under the key 7, the vibration type, so the container has to
        // keep two values of one key.
        selection.insert(7, idle);
        selection.insert(7, load);

        QString shown;
        QStringList images;
        // Runs while the window is open and BuildComplexReport is waiting on it, so the text and
        // the picture names are copied out before the click closes it.
        TModalScript script({ExpectModalOf<TReportWin>([&](TReportWin* window) {
            shown = window->textBrowser->toPlainText();
            images = window->ImageNames;
            window->Frame->ui.toolButton_Cancel->click();
        })});
        QVERIFY(BuildComplexReport(nullptr, db.Object.get(), &selection));
        script.Finish();
        QVERIFY2(shown.contains(state), qPrintable(shown));
        QCOMPARE(shown.contains(QStringLiteral("COEFF_FULL=—")), !allPoints);
        QCOMPARE(shown.contains(QStringLiteral("точка 12 не измерена")), !allPoints);
        // PLANT is filled here, unlike in a section of a complex report: with the two vibration
        // measurements alone the diagnosis is a full report with its own header. Read as plain
        // text, the name shows its angle brackets again.
        QVERIFY2(shown.contains(QStringLiteral("PLANT=Подстанция <Север>")), qPrintable(shown));
        QCOMPARE(images.size(), 4);
    }

    // Every placeholder and marker the report fills is in the real template, and the template
    // refers to the four pictures by the names they are given.
    void realTemplateCarriesEveryPlaceholder()
    {
        QFile file(QDir(qEnvironmentVariable("QUELLON_PROGRAM_DIR")).filePath(QStringLiteral("report_vibration.html")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        QStringList expected{"{PLANT}", "{OBJECT}", "{TEST}", "{DATE1}", "{DATE2}", "{PHASE_A}", "{PHASE_B}",
            "{PHASE_C}", "{HV}", "{LV}", "{COEFF_FULL}", "{COEFF_STEEL}", "{COEFF_COIL}", "{COEFF_CONSTRUCTION}",
            "{NORM_WARNING}", "{NORM_ALARM}", "{STATE}", "{POINTS_MISSING}", "<!--{PHASE1_BEGIN}-->",
            "<!--{PHASE1_END}-->", "src=\"vibration_full.png\"", "src=\"vibration_steel.png\"",
            "src=\"vibration_coil.png\"", "src=\"vibration_construction.png\""};
        TMeasurementSettingsStruct settings;
        settings.TransformerConstruction = 1;
        for (int i = 0; i < 12; ++i) {
            // Kind 4 is left out because it has no placeholder, and the empty string it gives
            // would be found in any text.
            for (const int kind : {0, 1, 2, 3, 5, 6})
                expected << DiagPointPlaceholder(&settings, i, kind);
        }
        for (const QString& piece : expected)
            QVERIFY2(text.contains(piece), qPrintable(piece));
        // One phase comments out the section of phases B and C; nothing may close it early, and
        // the placeholders of points 3 to 10 that are not blanked must all lie inside it.
        const qsizetype begin = text.indexOf(QStringLiteral("<!--{PHASE1_BEGIN}-->"));
        const qsizetype end = text.indexOf(QStringLiteral("<!--{PHASE1_END}-->"));
        QVERIFY(begin >= 0 && end > begin);
        // 21 is the length of the begin marker, so the section starts right after it.
        const QString section = text.mid(begin + 21, end - begin - 21);
        QVERIFY(!section.contains(QStringLiteral("-->")));
        QVERIFY(!section.contains(QStringLiteral("<!--")));
        for (int n = 3; n <= 10; ++n) {
            for (const char* kind : {"{RMS1_", "{RMS2_"}) {
                const QString placeholder = QLatin1String(kind) + QStringLiteral("%1}").arg(n, 2, 10, QLatin1Char('0'));
                // Equal counts in the whole text and in the section mean that none stands outside
                // it. Outside, a single-phase report would show the raw placeholder, since these
                // are not blanked.
                QCOMPARE(text.count(placeholder), section.count(placeholder));
            }
        }
    }

    // The real library and template, shown in the report's own frame and saved as PDF.
    void realReportSavedAsPdf_data()
    {
        QTest::addColumn<int>("construction");
        QTest::addColumn<int>("points");
        QTest::newRow("three-phase") << 1 << 12;
        QTest::newRow("single-phase") << 0 << 4;
    }
    void realReportSavedAsPdf()
    {
        QFETCH(int, construction);
        QFETCH(int, points);
        RequireTool(QStringLiteral("pdftotext"));
        // A check that fails inside a helper ends only the helper, so the test asks for the
        // failure itself and stops.
        if (QTest::currentTestFailed())
            return;
        QVERIFY(UseLibrary(QStringLiteral(ORVIXDIAG_LIBRARY)));
        QVERIFY(UseRealTemplate());
        TVibrationFixture db;
        const auto [idle, load] = db.Pair(construction, points);
        QVERIFY(idle && load);

        const QString pdf = Work->filePath(QStringLiteral("vibration.pdf"));
        QString shown;
        // The script lists the dialogs in the order they appear. The click on Ok leads to the save
        // dialog, so the text of the report window is read before it.
        TModalScript script({
            ExpectModalOf<TReportWin>([&](TReportWin* window) {
                shown = window->textBrowser->toPlainText();
                window->Frame->ui.toolButton_Ok->click();
            }),
            ExpectModalOf<QFileDialog>([&](QFileDialog* dialog) { ChooseFile(dialog, pdf, PdfFilter); }),
        });
        ShowVibrationDiagReport(nullptr, idle, load);
        script.Finish();
        QVERIFY(shown.contains(QStringLiteral("Состояние прессовки обмоток:")));

        bool ok = false;
        const QString text = Run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}, &ok);
        QVERIFY2(ok, qPrintable(pdf));
        // In the PDF the names stand as they were entered: angle brackets and ampersands are plain
        // characters again, and the {OBJECT} in the plant's name has not been filled in.
        for (const QString& piece : {QStringLiteral("Контроль прессовки обмоток"),
                 QStringLiteral("Подстанция <Север>, Цех & {OBJECT}"), QStringLiteral("Т-1 <script>"),
                 QStringLiteral("Марка: ТДН & Co"), QStringLiteral("Заводской номер: №<17>"),
                 QStringLiteral("(Холостой ход)"), QStringLiteral("(Под нагрузкой 100%)"), QStringLiteral("Фаза U")})
            QVERIFY2(text.contains(piece), qPrintable(piece + QStringLiteral("\n") + text));
        QVERIFY2(
            QRegularExpression(QStringLiteral("Состояние прессовки обмоток: (хорошее|удовлетворительное|недопустимое)"))
                .match(text)
                .hasMatch(),
            qPrintable(text));
        // Phase V belongs to the section that a single-phase report comments out.
        QCOMPARE(text.contains(QStringLiteral("Фаза V")), construction != 0);
        // No placeholder is left; the one in the plant's name is the name's own text.
        QStringList left;
        static const QRegularExpression placeholder(QStringLiteral("\\{[A-Z0-9_]+\\}"));
        for (auto it = placeholder.globalMatch(text); it.hasNext();)
            left << it.next().captured();
        // The whole list is compared, so any further placeholder left in the text fails the test,
        // and so does a plant name whose {OBJECT} was replaced.
        QCOMPARE(left, QStringList{QStringLiteral("{OBJECT}")});
    }
};

// The report window and the file dialog are widgets, so they need the application object that
// QTEST_MAIN creates before the tests run.
QTEST_MAIN(TestVibrationReport)
#include "tst_vibrationreport.moc"
