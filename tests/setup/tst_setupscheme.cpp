// The connection-scheme window: the pictures, letters and labels it chooses, and the jumper
// painted where the measurement needs it.
#include "databaselevel.h"
#include "dbtestkit.h"
#include "measurementsettingsstruct.h"
#include "modaldriver.h"
#include "objectlevel.h"
#include "setupservices.h"
#include "setuptestkit.h"
#include "showschemewin.h"
#include "templatewin.h"
#include "testlevel.h"

#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <QtMath>
#include <QtTest>

#include <cmath>

// Lets both structs travel through QVariant, which addColumn and QFETCH use to hand table values
// to a test. The macro has to stand at global scope and ahead of the first addColumn that names
// the type.
Q_DECLARE_METATYPE(TMeasurementSettingsStruct)
Q_DECLARE_METATYPE(TObjectParams)

namespace {
// An aggregate filled by position: {3, 0, 0, 2} means TestMode 3, Windings 0, HVLVTest 0, Phase 2.
// The rows below name no fields, so a field moved or inserted in the middle would shift their
// values without a compile error.
struct TCase {
    int TestMode = 3;
    int Windings = 0;
    int HVLVTest = 0;
    int Phase = 0;
    int Extra = 0; // AutoC, Regime or TransformerConstruction by type
};

// Extra goes into three fields at once, so a row that means one of them sets the other two as
// well: {11, 0, 0, 0, 10} gives Regime 10, but also AutoC 10 and TransformerConstruction 10.
TMeasurementSettingsStruct Settings(const TCase& c)
{
    TMeasurementSettingsStruct s;
    s.TestMode = c.TestMode;
    s.Windings = c.Windings;
    s.HVLVTest = c.HVLVTest;
    s.Phase = c.Phase;
    s.AutoC = c.Extra;
    s.Regime = c.Extra;
    s.TransformerConstruction = c.Extra;
    return s;
}

// The left and right labels of the rows that are painted, "|"-joined, left then right.
QStringList PaintedLabels(const TShowSchemeWin& w)
{
    QStringList labels;
    // Stays empty unless LabelRows is 3 or 1, and the result is then an empty list.
    QList<int> rows;
    if (w.LabelRows == 3)
        rows = {0, 1, 2};
    else if (w.LabelRows == 1) {
        // Clearing bit 4 folds phases 4 to 7 onto 0 to 3. Phase 6 becomes 2 and picks row 1, phase
        // 7 becomes 3 and picks row 2; a result of 0 or 1 picks row 0.
        const int p = w.Settings.Phase & ~4;
        rows = {p == 2 ? 1 : p == 3 ? 2 : 0};
    }
    for (int r : rows) {
        // Terminal r belongs to the left side and r + 3 to the right one. A negative winding
        // leaves its side blank but the bar stays, so "A|" is a left label alone and "|" is a
        // painted row without text.
        labels << (w.FirstWinding >= 0 ? TerminalLabel(w.Settings, w.Object, r) : QString()) + QLatin1Char('|')
                + (w.SecondWinding >= 0 ? TerminalLabel(w.Settings, w.Object, r + 3) : QString());
    }
    return labels;
}
} // namespace

// Qt Test runs the private slots in order and takes a slot named with the suffix _data as the
// table of the slot it is named after, so both names have to change together.
class TestSetupScheme : public QObject
{
    Q_OBJECT

private slots:
    // Expected values of the window's fields after SetupScheme, one row for each choice of
    // picture, letters, labels and jumper. In the resistance rows a 0 on one side of the picture
    // name goes with blank labels on that side.
    void setupScheme_data()
    {
        QTest::addColumn<TObjectParams>("object");
        QTest::addColumn<TMeasurementSettingsStruct>("settings");
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<QString>("changer");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<int>("jumper");
        // Connections: 0 YN, 1 D, 2 Y, 3 Z.
        const TObjectParams ynD = Nameplate(2, 0, 0, 1);
        const TObjectParams ynYn = Nameplate(2, 0, 0, 0);
        // Used with the same settings as ynD in the two phase B rows below, so the difference in
        // labels (one row against three) and in jumper terminals (4 against 3) comes from the
        // nameplate alone.
        const TObjectParams single = Nameplate(2, 0, 0, 1, 0, 1);
        QTest::newRow("resistance, HV star with neutral") << ynD << Settings({3, 0, 0, 0}) << "4x0"
                                                          << "no_ltc"
                                                          << "YN" << QStringList{"A|", "B|", "C|"} << 3;
        QTest::newRow("resistance, LV delta on the right") << ynD << Settings({3, 2, 1, 0}) << "0x3"
                                                           << "no_ltc"
                                                           << "d" << QStringList{"|a", "|b", "|c"} << 3;
        QTest::newRow("turns ratio HV-LV") << ynD << Settings({1, 0, 0, 0}) << "4x3"
                                           << "no_ltc"
                                           << "YN/d" << QStringList{"A|a", "B|b", "C|c"} << 3;
        QTest::newRow("resistance phase B, single-phase") << single << Settings({3, 0, 0, 2}) << "Bx0"
                                                          << "no_ltc"
                                                          << "YN" << QStringList{"B|"} << 4;
        QTest::newRow("resistance phase B, three-phase") << ynD << Settings({3, 0, 0, 2}) << "Bx0"
                                                         << "no_ltc"
                                                         << "YN" << QStringList{"A|", "B|", "C|"} << 3;
        // The star with neutral on the second winding brings the fourth terminal. With a delta
        // there, the painted-jumper test below expects three rows for the same mode.
        QTest::newRow("short circuit, second winding yn") << ynYn << Settings({4, 0, 0, 0}) << "4x4"
                                                          << "no_ltc"
                                                          << "YN/yn" << QStringList{"A|a", "B|b", "C|c"} << 4;
        QTest::newRow("DRM keeps both sides") << ynD << Settings({8, 0, 1, 0}) << "3x4"
                                              << "no_ltc"
                                              << "YN" << QStringList{"|A", "|B", "|C"} << 4;
        QTest::newRow("no-load, LV on the right") << ynD << Settings({5, 0, 0, 7}) << "0xc"
                                                  << "no_ltc"
                                                  << "d" << QStringList{"|a", "|b", "|c"} << 3;
        // Phase 4 gives the same picture, 4x0, as phase 0 in the first row.
        QTest::newRow("demagnetization through HV") << ynD << Settings({10, 0, 0, 4}) << "4x0"
                                                    << "no_ltc"
                                                    << "YN" << QStringList{"A|", "B|", "C|"} << 3;
        // Three rows are still painted though neither side has text, hence three bare bars, and
        // the jumper count keeps its 3.
        QTest::newRow("user measurement has no picture") << ynD << Settings({21, 0, 0, 0}) << "0x0"
                                                         << "no_ltc"
                                                         << "" << QStringList{"|", "|", "|"} << 3;
        // The fifth value is Regime here and TransformerConstruction in the next row. Both rows
        // expect a picture outside the left-x-right naming and no jumper terminals.
        QTest::newRow("cooling, three-phase regime") << ynD << Settings({11, 0, 0, 0, 10}) << "cooling3"
                                                     << "no_ltc"
                                                     << "" << QStringList{"|"} << 0;
        QTest::newRow("vibration, construction 2") << ynD << Settings({7, 0, 0, 0, 2}) << "orvix3g"
                                                   << "vibro"
                                                   << "" << QStringList{"|", "|", "|"} << 0;
    }

    void setupScheme()
    {
        QFETCH(TObjectParams, object);
        QFETCH(TMeasurementSettingsStruct, settings);
        QFETCH(QString, scheme);
        QFETCH(QString, changer);
        QFETCH(QString, caption);
        QFETCH(QStringList, labels);
        QFETCH(int, jumper);
        TShowSchemeWin window;
        // The window is never shown: SetupScheme alone fills the fields compared below.
        // PaintedLabels reads the transformer again through the window's pointer, so object has to
        // live until the last comparison.
        window.SetupScheme(&object, &settings);
        QCOMPARE(window.SchemePicture, scheme);
        QCOMPARE(window.ChangerPicture, changer);
        QCOMPARE(window.GroupCaption, caption);
        QCOMPARE(PaintedLabels(window), labels);
        QCOMPARE(window.JumperTerminals, jumper);
    }

    // The changer is drawn when it sits on the tested winding and has to move: over a range, or to
    // a single position it is not at yet. From 5 to 5 while standing at 5 needs no move, while
    // standing at 3 it does.
    void changerPictureFollowsTheSweep_data()
    {
        QTest::addColumn<int>("oltc");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("changer");
        QTest::newRow("sweep on the tested winding") << 0 << 1 << 9 << 1 << "ltc";
        QTest::newRow("one position, there already") << 0 << 5 << 5 << 5 << "no_ltc";
        QTest::newRow("one position, away from it") << 0 << 5 << 5 << 3 << "ltc";
        // The same sweep as in the first row, but the changer is on winding 2 while the test
        // measures winding 0.
        QTest::newRow("changer on another winding") << 2 << 1 << 9 << 1 << "no_ltc";
    }

    void changerPictureFollowsTheSweep()
    {
        QFETCH(int, oltc);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(int, position);
        QFETCH(QString, changer);
        const TObjectParams object = Nameplate(2, 0, 0, 1, 0, 0, oltc);
        TMeasurementSettingsStruct s = Settings({3, 0, 0, 0});
        // TCase has no fields for the taps, so they are set after Settings has built the rest.
        s.OLTC0 = from;
        s.OLTC1 = to;
        s.LTCPos = position;
        TShowSchemeWin window;
        window.SetupScheme(&object, &s);
        QCOMPARE(window.ChangerPicture, changer);
    }

    // Terminals 0 to 2 are the first side and 3 to 5 the second, so 4 is phase b on the right and
    // 6 is out of range and gives an empty text. Without a transformer even the tested winding
    // falls back to the unit's channel name.
    void terminalLabels()
    {
        const TObjectParams object = Nameplate(2, 0, 0, 1, 1);
        const TMeasurementSettingsStruct resistance = Settings({3, 0, 0, 0});
        QCOMPARE(TerminalLabel(resistance, &object, 0), QStringLiteral("1U"));
        QCOMPARE(TerminalLabel(resistance, &object, 4), QStringLiteral("LVb (З)")); // the unit's channel
        QCOMPARE(TerminalLabel(resistance, nullptr, 0), QStringLiteral("HVA (Ж)"));
        QCOMPARE(TerminalLabel(resistance, &object, 6), QString());
        // The first argument is the winding and the second the connection. Winding 0 gives
        // capitals and winding 2 small letters; connection 3 has its neutral marked on winding 2
        // but not on winding 0. Winding 3 and connection 4 are outside the tables and give an
        // empty text.
        QCOMPARE(VectorGroupLetters(2, 3), QStringLiteral("zn"));
        QCOMPARE(VectorGroupLetters(0, 3), QStringLiteral("Z"));
        QCOMPARE(VectorGroupLetters(3, 0), QString());
        QCOMPARE(VectorGroupLetters(1, 4), QString());
    }

    // The column x is the left edge of the place where the jumper is expected, in pixels of the
    // full-size picture, and rows is how many terminals it links from the top. AutoC moves the
    // short-circuit jumper from 1410 to 1770, and HVLVTest moves the DRM one from 1770 to 140.
    void jumperIsPaintedWhereTheTestNeedsIt_data()
    {
        QTest::addColumn<int>("testMode");
        QTest::addColumn<int>("extra"); // AutoC
        QTest::addColumn<int>("hvlv");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("rows");
        QTest::newRow("short circuit") << 4 << 0 << 0 << 1410 << 3;
        QTest::newRow("short circuit, AutoC") << 4 << 1 << 0 << 1770 << 3;
        QTest::newRow("FRSL") << 9 << 0 << 0 << 1410 << 3;
        QTest::newRow("high currents") << 12 << 0 << 0 << 1410 << 3;
        QTest::newRow("DRM from the LV side") << 8 << 0 << 1 << 140 << 4;
        QTest::newRow("DRM") << 8 << 0 << 0 << 1770 << 4;
    }

    void jumperIsPaintedWhereTheTestNeedsIt()
    {
        QFETCH(int, testMode);
        QFETCH(int, extra);
        QFETCH(int, hvlv);
        QFETCH(int, x);
        QFETCH(int, rows);
        const TObjectParams object = Nameplate(2, 0, 0, 1);
        TShowSchemeWin window;
        const TMeasurementSettingsStruct s = Settings({testMode, 0, hvlv, 0, extra});
        window.SetupScheme(&object, &s);
        const QImage picture = window.LabelledSchemePicture();
        // The probes below use fixed pixel coordinates, which hold only at this size.
        QCOMPARE(picture.size(), QSize(2524, 785));
        // Compared exactly, so each probe has to fall where the stroke covers the whole pixel.
        const QColor jumper(176, 0, 208);
        // The terminal circles of the rows the jumper links, and nothing in the next row.
        for (int row = 0; row < rows; ++row)
            QCOMPARE(picture.pixelColor(x + 22, 105 + 176 * row), jumper);
        // Four rows fill the picture: the next probe would be at y = 105 + 176 * 4 = 809, below
        // its height of 785.
        if (rows < 4)
            QVERIFY(picture.pixelColor(x + 22, 105 + 176 * rows) != jumper);
        // Between two linked rows the jumper runs the whole left half of its ellipse (centre
        // x + 25, 88 px below the upper terminal, radii 25 and 88), down to the lower terminal.
        for (int row = 0; row + 1 < rows; ++row) {
            // For row 0 the centre is at y = 191, halfway between the terminals at 103 and 279.
            const QPointF centre(x + 25, 103 + 88 + 176 * row);
            // Angles run counter-clockwise from the right, so 90 is the top, 180 the far left and
            // 270 the bottom. Starting at 95 and ending at 265 keeps the probes off the two ends.
            for (int degrees = 95; degrees <= 265; degrees += 10) {
                const double a = qDegreesToRadians(double(degrees));
                // The sine is negated because y grows downwards in an image. For x = 1410, row 0
                // and 175 degrees the point is (1410, 183).
                const QPoint on = (centre + QPointF(25 * std::cos(a), -88 * std::sin(a))).toPoint();
                QVERIFY2(picture.pixelColor(on) == jumper,
                    qPrintable(QStringLiteral("rows %1-%2 at %3°").arg(row).arg(row + 1).arg(degrees)));
            }
        }
        // Every other jumper place stays clean.
        for (int other : {140, 1410, 1770}) {
            // The jumper starts at the top row wherever it is drawn, so one probe in that row is
            // enough to find it in a wrong place.
            if (other != x)
                QVERIFY(picture.pixelColor(other + 22, 105) != jumper);
        }
    }

    // The table above expects JumperTerminals 3 for these same settings, so the count alone does
    // not mean that a jumper is painted; the test mode decides as well.
    void resistanceHasNoJumper()
    {
        const TObjectParams object = Nameplate(2, 0, 0, 1);
        TShowSchemeWin window;
        const TMeasurementSettingsStruct s = Settings({3, 0, 0, 0});
        window.SetupScheme(&object, &s);
        const QImage picture = window.LabelledSchemePicture();
        for (int x : {140, 1410, 1770})
            QVERIFY(picture.pixelColor(x + 22, 105) != QColor(176, 0, 208));
    }

    // The page's Scheme button draws what the operator has chosen on the page, before it is saved.
    void pageSchemeShowsTheUnsavedChoice_data()
    {
        // The clicks are made in list order, the side before the winding where both are given. The
        // phase is the code stored with the combo box item, not its index.
        QTest::addColumn<int>("testMode");
        QTest::addColumn<int>("windings");
        QTest::addColumn<QStringList>("clicks");
        QTest::addColumn<int>("phase");
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QList<int>>("shown"); // Windings, HVLVTest, Phase of the drawn settings
        QTest::newRow("resistance, LV fed from the LV side, phases b-c")
            << 3 << 2 << QStringList{"radioButton_SideLV", "radioButton_LV"} << 6 << "0xb"
            << "d" << QList<int>{2, 1, 6};
        QTest::newRow("resistance, HV phase A")
            << 3 << 2 << QStringList{"radioButton_SideHV", "radioButton_HV"} << 1 << "Ax0"
            << "YN" << QList<int>{0, 0, 1};
        // Three windings are needed for the MV button. MV is winding 1, and its star with neutral
        // gives the small letters "yn".
        QTest::newRow("demagnetization through MV phase B") << 10 << 3 << QStringList{"radioButton_MV"} << 2 << "Bx0"
                                                            << "yn" << QList<int>{1, 0, 2};
    }
    void pageSchemeShowsTheUnsavedChoice()
    {
        QFETCH(int, testMode);
        QFETCH(int, windings);
        QFETCH(QStringList, clicks);
        QFETCH(int, phase);
        QFETCH(QString, scheme);
        QFETCH(QString, caption);
        QFETCH(QList<int>, shown);
        // This class has no initTestCase, so the one test that opens a setup page installs the
        // services itself.
        InstallSetupServices();
        TDatabaseEnv db;
        db.WriteObject("P/T", "T", QString(), NameplateJson(Nameplate(windings, 0, 0, 1)));
        db.WriteTest("P/T/X", "X", testMode);
        QVERIFY(db.Open());
        auto* test = dynamic_cast<TTestLevel*>(DbNode({"P", "T", "X"}));
        QVERIFY(test);
        // Taken after the database is open and before the page is, so the comparison at the end
        // sees just what the page and the scheme window might write.
        const QByteArray stored = db.ReadFile("P/T/X/settings.json");

        QString picture;
        QString group;
        QList<int> drawn;
        const TObjectParams* drawnFor = nullptr;
        // The steps are handed over before Edit, which blocks in the page's modal loop. The first
        // step works on the page; its click on Scheme opens the second window, where the second
        // step runs, and only when that one is closed does the first go on to cancel the page.
        RunModalSteps({[&](QWidget* frame) {
                           for (const QString& name : clicks)
                               Find<QRadioButton>(frame, name)->click();
                           auto* phases = Find<QComboBox>(frame, "comboBox_Type");
                           // findData gives -1 for a phase the page does not offer, and setting
                           // that index would clear the choice instead of reporting it.
                           QVERIFY(phases->findData(phase) >= 0);
                           phases->setCurrentIndex(phases->findData(phase));
                           ClickButton("toolButton_Scheme")(frame);
                           ClickButton("toolButton_Cancel")(frame);
                       },
            [&](QWidget* frame) {
                // If another window came up, the results stay empty and the comparisons after Edit
                // fail. Cancel is clicked either way so that the modal loop ends. The values are
                // copied out here because they are compared after the window has closed.
                if (auto* window = frame->findChild<TShowSchemeWin*>()) {
                    picture = window->SchemePicture;
                    group = window->GroupCaption;
                    drawn = {window->Settings.Windings, window->Settings.HVLVTest, window->Settings.Phase};
                    drawnFor = window->Object;
                }
                ClickButton("toolButton_Cancel")(frame);
            }});
        // Both steps run inside this call, and a cancelled page makes it return false.
        QVERIFY(!test->Edit());
        QCOMPARE(drawn, shown);
        QCOMPARE(picture, scheme);
        QCOMPARE(group, caption);
        // The pointers are compared, not the contents: the scheme is drawn from the test's own
        // transformer.
        QCOMPARE(drawnFor, static_cast<const TObjectParams*>(test->Object()));
        // Looking at the scheme saves nothing.
        QCOMPARE(db.ReadFile("P/T/X/settings.json"), stored);
    }

    void showSchemeRunsAFrameAndRescales()
    {
        const TObjectParams object = Nameplate(2, 0, 0, 1);
        const TMeasurementSettingsStruct s = Settings({1, 0, 0, 0});
        // Both pictures share the width that fits the data area (upper 785, lower 637 high).
        const auto fits = [](QWidget* window) {
            auto* data = window->findChild<QWidget*>("widget_Data");
            const double wd = data->width();
            const double hd = data->height();
            // Whichever of width and height is scarcer sets the scale. A data area of 1000 by 400
            // is limited by its height, since 1000 / 2524 is more than 400 / 1422, and gives a
            // width of 709; the cast drops the fraction.
            return wd / 2524 > hd / (785 + 637) ? int(2524 * hd / (785 + 637)) : int(wd);
        };
        QList<int> shown;
        QList<int> expected;
        QString title;
        // Set up before ShowScheme, which does not return until the frame is closed.
        WhenModalOf<TTemplateWin>([&](TTemplateWin* frame) {
            auto* window = frame->findChild<TShowSchemeWin*>();
            title = frame->windowTitle();
            // The pictures are drawn by the first paint, which needs the window on the screen;
            // the modal loop runs before the platform has reported it shown.
            if (!QTest::qWaitForWindowExposed(frame)) {
                // Closing the frame lets ShowScheme return. The lists stay empty, and the size
                // check below reports the failure.
                frame->ui.toolButton_Cancel->click();
                return;
            }
            // Both sizes are worked out before the first pass, so the second is the original size
            // plus 300 by 200.
            for (const QSize size : {frame->size(), frame->size() + QSize(300, 200)}) {
                frame->resize(size);
                // The order matters: the posted layout events give the data area its new size,
                // then repaint draws the pictures at once for that size, and only then are the
                // widths read.
                QCoreApplication::sendPostedEvents();
                window->repaint();
                // Each pass adds the upper and the lower picture, so indexes 0 and 1 belong to the
                // first size and 2 and 3 to the second.
                shown << window->findChild<QLabel*>("label_Scheme")->pixmap().width()
                      << window->findChild<QLabel*>("label_LTSC")->pixmap().width();
                expected << fits(window) << fits(window);
            }
            frame->ui.toolButton_Cancel->click();
        });
        TShowSchemeWin::ShowScheme(nullptr, &object, &s);
        QCOMPARE(title, QStringLiteral("Схема испытания"));
        QCOMPARE(shown.size(), 4); // the frame was shown on the screen
        QCOMPARE(shown, expected);
        // Without this, pictures that kept one width at both sizes could pass if the data area had
        // not changed either.
        QVERIFY(shown[2] != shown[0]);
        // Nothing without a transformer or settings.
        TModalScript noWindow({});
        // Each of the two calls lacks one pointer and has the other, so either missing value on
        // its own has to keep the window from opening.
        TShowSchemeWin::ShowScheme(nullptr, &object, nullptr);
        TShowSchemeWin::ShowScheme(nullptr, static_cast<const TObjectParams*>(nullptr), &s);
    }
};

// Supplies main with the QApplication that widgets need. The moc file is included below because
// the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestSetupScheme)
#include "tst_setupscheme.moc"
