// The DRM graph control, driven through its widgets by object name, on a chart view and steps
// with waveforms.

#include "appconfigstruct.h"
#include "chart.h"
#include "chartcursor.h"
#include "chartview.h"
#include "drmcurves.h"
#include "drmgraphcontrol.h"
#include "graphfile.h"
#include "graphfilewriter.h"
#include "resultsservices.h"
#include "teststep.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <cmath>
#include <memory>

namespace {
// Passed to the writer with every level curve; SwitchingWaveform passes its own 10000 instead.
constexpr int Rate = 1000;

// Writes the same level curve into a channel for each id. A phase whose id is left out has no
// channel at all, which is how the tests get a step with a missing phase.
QByteArray LevelWaveform(const QVector<int>& ids)
{
    TGraphFileWriter writer;
    for (const int id : ids)
        writer.Float32(id, DrmLevelSteps(), 1, 0, Rate);
    return writer.Bytes();
}

// The phases differ only in the first DrmSwitching argument. Divided by the 10000 given to the
// writer, 3000, 3040 and 2980 become 0.3, 0.304 and 0.298, the first marks per phase that
// showingStepsWritesNothingBack uses.
QByteArray SwitchingWaveform()
{
    TGraphFileWriter writer;
    writer.Int16(GraphChannel_PhaseA, DrmRampCurve(DrmSwitching(3000, 5000, 1500, 1000), 8000), 1e-4f, 0, 10000);
    writer.Int16(GraphChannel_PhaseB, DrmRampCurve(DrmSwitching(3040, 5000, 1500, 1000), 8000), 1e-4f, 0, 10000);
    writer.Int16(GraphChannel_PhaseC, DrmRampCurve(DrmSwitching(2980, 5000, 1500, 1000), 8000), 1e-4f, 0, 10000);
    return writer.Bytes();
}

// The caller owns the step and hands the control only step.get(), so the unique_ptr has to stay in
// scope while the control is being used.
std::unique_ptr<TTestStep> Step(const QByteArray& waveform)
{
    auto step = std::make_unique<TTestStep>(TTestStep::StepKind_Measured);
    auto file = new TGraphFile();
    LoadGraphFileBytes(file, waveform);
    step->GraphFile = file;
    return step;
}

// Fills DRMTimes from index 0, four marks per phase in the order A, B, C. Slots past the end of
// the list keep their values, and the list may not be longer than the array, as the loop has no
// other bound. DRMTimesChanged is left alone so that a test can tell whether the control set it.
void SetMarks(TTestStep* step, const QVector<double>& marks)
{
    step->DRMTimesValid = true;
    for (int i = 0; i < marks.size(); ++i)
        step->DRMTimes[i] = marks.at(i);
}

// The control beside its chart view, as the DRM window sets them up.
struct TControlFixture {
    TControlFixture() { Control.SetChartView(&View); }

    // findChild searches the whole widget tree and gives null when no child of that type has the
    // name, so these tests depend on the object names of the form.
    template <typename T> T* Find(const QString& name) const { return Control.findChild<T*>(name); }
    QToolButton* Button(const QString& name) const { return Find<QToolButton>(QStringLiteral("toolButton_") + name); }
    QLabel* Label(const QString& name) const { return Find<QLabel>(QStringLiteral("label_") + name); }

    // Members are built in this order and destroyed in reverse: the chart must exist before the
    // view takes it, and the control must go before the view whose address it was given.
    Chart* TheChart = new Chart();
    ChartView View{TheChart};
    TDRMGraphControl Control;
};
} // namespace

// Qt Test runs the private slots as tests, and each test builds its own control. AppLocale is
// shared between them, so cleanup has to reset it.
class TestDrmGraphControl : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { InstallResultsServices(); }
    // Runs after every test, including one that failed half way, so the Russian locale set by one
    // test can't change the label texts of the next.
    void cleanup() { ResetAppLocale(); }

    void formAndCursors()
    {
        TControlFixture f;
        QCOMPARE(f.Control.objectName(), QStringLiteral("TDRMGraphControl"));
        // Three phases of four marks. A cursor's index is phase * 4 + mark, both counted from 0,
        // so cursor 4 below is the first mark of phase B.
        QCOMPARE(f.View.Cursors.size(), 12);
        QCOMPARE(f.View.CurrentCursor, -1);
        QVERIFY(!f.Button("Auto")->isEnabled());
        QCOMPARE(f.View.Cursors.at(4)->Colour, QColor(0, 221, 0).darker(130));
        QCOMPARE(f.View.Cursors.at(4)->pen().style(), Qt::DotLine);
        QCOMPARE(f.View.Cursors.at(4)->pen().width(), 3);
        for (const QString phase : {"A", "B", "C"}) {
            // Without a step the phases count as visible, but their buttons are disabled because
            // there is no channel to show or hide.
            QVERIFY(f.Button(phase)->isChecked());
            QVERIFY(!f.Button(phase)->isEnabled());
            QCOMPARE(f.Button(phase)->toolTip(), QStringLiteral("Фаза ") + phase);
        }
        // This is the text before a step is set. Once one is, the label of the third mark is
        // rewritten as a link that reads T2=.
        QCOMPARE(f.Label("A3")->text(), QStringLiteral("T3="));
    }

    void phaseWithoutChannel()
    {
        TControlFixture f;
        auto step = Step(LevelWaveform({GraphChannel_PhaseA, GraphChannel_PhaseC}));
        f.Control.SetTestStep(step.get());
        QVERIFY(!f.Button("B")->isEnabled());
        QVERIFY(!f.Button("B")->isChecked());
        QVERIFY(f.Button("A")->isEnabled() && f.Button("C")->isEnabled());
        // isHidden is asked rather than isVisible because the control is never shown here, and
        // isVisible would then be false for every label.
        for (int m = 1; m <= 4; ++m) {
            QVERIFY(f.Label(QStringLiteral("B%1").arg(m))->isHidden());
            QVERIFY(!f.Label(QStringLiteral("A%1").arg(m))->isHidden());
        }
        // The phase's visibility flag is not touched.
        QVERIFY(f.Control.PhaseVisible[1]);
    }

    void markLabelsUnderTheRussianLocale()
    {
        AppLocale = QLocale(QLocale::Russian, QLocale::Russia);
        TControlFixture f;
        auto step = Step(LevelWaveform({GraphChannel_PhaseA}));
        // T1 is shown as it stands and the other marks as their distance from it: 0.1352 - 0.1 =
        // 0.0352 and 0.09 - 0.1 = -0.01. The third mark is 0, which counts as not set, so its
        // label carries no number.
        SetMarks(step.get(), {0.1000, 0.1352, 0, 0.09});
        f.Control.SetTestStep(step.get());
        QCOMPARE(f.Label("A1")->text(), QStringLiteral("<a href=\".\">T1= 0,1000 с</a>"));
        QCOMPARE(f.Label("A2")->text(), QStringLiteral("<a href=\".\">Tm= 0,0352 с</a>"));
        QCOMPARE(f.Label("A3")->text(), QStringLiteral("<a href=\".\">T2=</a>"));
        // Relative to T1, so it may be negative.
        QCOMPARE(f.Label("A4")->text(), QStringLiteral("<a href=\".\">Ts= -0,0100 с</a>"));
        QVERIFY(f.Label("A1")->textInteractionFlags() & Qt::LinksAccessibleByKeyboard);
        QVERIFY(!f.Label("A1")->openExternalLinks());

        // DRMTimes[0] still holds 0.1, yet the label loses its number: the flag decides whether
        // the times count, not their values.
        step->DRMTimesValid = false;
        f.Control.UpdateMarkLabel(0, 0);
        QCOMPARE(f.Label("A1")->text(), QStringLiteral("<a href=\".\">T1=</a>"));
    }

    // The jump already reflects the moved mark when the window hears of it.
    void draggingAMarkStoresItOnce()
    {
        TControlFixture f;
        auto step = Step(LevelWaveform({GraphChannel_PhaseA, GraphChannel_PhaseB}));
        // The last four values are the marks of phase B, at indexes 4 to 7.
        SetMarks(step.get(), {0.1, 0, 0, 0, 0.1, 0.2, 0, 0.7});
        f.Control.SetTestStep(step.get());
        QVERIFY(!step->DRMTimesChanged);
        double jumpSeen = -1;
        // The jump is read inside the signal, not after it, so a control that signalled first and
        // recalculated later would fail the test.
        connect(
            &f.Control, &TDRMGraphControl::onCursorChanged, &f.Control, [&] { jumpSeen = step->JumpResistance[1]; });
        QSignalSpy changed(&f.Control, &TDRMGraphControl::onCursorChanged);
        // Phase 1 and mark 1 give cursor 1 * 4 + 1 = 5. Following the link also turns cursor
        // moving on, hence the checked button and the enabled Auto.
        f.Control.handleLink(1, 1);
        QCOMPARE(f.View.CurrentCursor, 5);
        QVERIFY(f.Button("Cursors")->isChecked());
        QVERIFY(f.Button("Auto")->isEnabled());
        f.View.SetCursorValue(5, 0.3);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(step->DRMTimes[5], 0.3);
        QVERIFY(step->DRMTimesChanged && step->DRMTimesValid);
        QVERIFY(std::fabs(jumpSeen - 20) < 1e-4);
        // The moved mark is at 0.3 and T1 of phase B at 0.1, so the label shows 0.2.
        QCOMPARE(
            f.Label("B2")->text(), QStringLiteral("<a href=\".\">Tm= %1 с</a>").arg(AppLocale.toString(0.2, 'f', 4)));
    }

    void hidingThePhaseOfTheCurrentCursor()
    {
        TControlFixture f;
        auto step = Step(LevelWaveform({GraphChannel_PhaseA, GraphChannel_PhaseB}));
        f.Control.SetTestStep(step.get());
        QSignalSpy visible(&f.Control, &TDRMGraphControl::onPhaseVisible);
        f.Control.handleLink(0, 3);
        QCOMPARE(f.View.CurrentCursor, 3);
        f.Button("B")->click();
        QCOMPARE(f.View.CurrentCursor, 3); // another phase's cursor stays current
        f.Button("A")->click();
        QCOMPARE(f.View.CurrentCursor, -1);
        QVERIFY(!f.Button("Auto")->isEnabled());
        QVERIFY(!f.Control.PhaseVisible[0]);
        // One signal for each click. The second one, at index 1, is for phase A: number 0, now
        // invisible.
        QCOMPARE(visible.count(), 2);
        QCOMPARE(visible.at(1).at(0).toUInt(), 0u);
        QCOMPARE(visible.at(1).at(1).toBool(), false);
    }

    // The expected value is the first cursor of the first phase still visible: 0 for A, 4 for B,
    // and -1 for no cursor when all are hidden.
    void cursorMovingTakesTheFirstVisiblePhase_data()
    {
        QTest::addColumn<QStringList>("hide");
        QTest::addColumn<int>("current");
        QTest::newRow("all visible") << QStringList{} << 0;
        QTest::newRow("A hidden") << QStringList{"A"} << 4;
        QTest::newRow("all hidden") << QStringList{"A", "B", "C"} << -1;
    }

    void cursorMovingTakesTheFirstVisiblePhase()
    {
        QFETCH(QStringList, hide);
        QFETCH(int, current);
        TControlFixture f;
        auto step = Step(SwitchingWaveform());
        f.Control.SetTestStep(step.get());
        for (const QString& phase : hide)
            f.Button(phase)->click();
        f.Button("Cursors")->click();
        // The button stays checked even when every phase is hidden and no cursor can become
        // current.
        QVERIFY(f.Button("Cursors")->isChecked());
        QCOMPARE(f.View.CurrentCursor, current);
        QCOMPARE(f.Button("Auto")->isEnabled(), current >= 0);
        f.Button("Cursors")->click();
        QCOMPARE(f.View.CurrentCursor, -1);
        QVERIFY(!f.Button("Auto")->isEnabled());
    }

    void automaticMarksSignalOnlyChanges()
    {
        TControlFixture f;
        auto step = Step(SwitchingWaveform());
        f.Control.SetTestStep(step.get());
        QSignalSpy changed(&f.Control, &TDRMGraphControl::onCursorChanged);
        f.Button("Cursors")->click();
        f.Button("Auto")->click();
        // All twelve marks are placed with a single signal, not one for each mark.
        QCOMPARE(changed.count(), 1);
        QVERIFY(step->DRMTimesValid);
        for (int i = 0; i < 12; ++i) {
            QVERIFY(step->DRMTimes[i] > 0);
            QCOMPARE(f.View.Cursors.at(i)->Value, step->DRMTimes[i]);
            QVERIFY(f.View.Cursors.at(i)->Shown);
        }
        // The waveform is the same, so the second run finds the same marks and stays silent.
        // Unlike a drag, automatic placing leaves DRMTimesChanged false.
        f.Button("Auto")->click();
        QCOMPARE(changed.count(), 1);
        QVERIFY(!step->DRMTimesChanged);
    }

    // Showing a step puts its marks on the cursors; that is no edit of any step.
    void showingStepsWritesNothingBack()
    {
        TControlFixture f;
        auto analysed = Step(SwitchingWaveform());
        SetMarks(analysed.get(), {0.3, 0.325, 0.34, 0.365, 0.304, 0.329, 0.344, 0.369, 0.298, 0.323, 0.338, 0.363});
        auto unanalysed = Step(SwitchingWaveform());
        // The spy is attached before the first step is shown, so a signal from any of the three
        // switches would be counted.
        QSignalSpy changed(&f.Control, &TDRMGraphControl::onCursorChanged);
        f.Control.SetTestStep(analysed.get());
        QCOMPARE(f.View.Cursors.at(1)->Value, 0.325);
        f.Control.SetTestStep(unanalysed.get());
        QCOMPARE(f.View.Cursors.at(1)->Value, 0.0);
        f.Control.SetTestStep(analysed.get());
        QCOMPARE(changed.count(), 0);
        QVERIFY(!analysed->DRMTimesChanged);
        QVERIFY(!unanalysed->DRMTimesValid);
        QVERIFY(!unanalysed->DRMTimesChanged);
        // The comparison of doubles is relative, so against 0.0 only an exact zero passes: a mark
        // of the other step left here would be noticed.
        for (const double mark : unanalysed->DRMTimes)
            QCOMPARE(mark, 0.0);
        QCOMPARE(analysed->DRMTimes[1], 0.325);
    }

    // The slots are called directly on a control with neither view nor step. Each must return
    // without a signal, and a null step must leave the phase button disabled.
    void withoutStepOrViewNothingHappens()
    {
        TDRMGraphControl control;
        QSignalSpy changed(&control, &TDRMGraphControl::onCursorChanged);
        control.onAutoClicked();
        control.onNewCursorValue(0, 0.5);
        control.handleLink(0, 0);
        control.SetTestStep(nullptr);
        QCOMPARE(changed.count(), 0);
        QVERIFY(!control.findChild<QToolButton*>(QStringLiteral("toolButton_A"))->isEnabled());
    }
};

// Supplies main with a QApplication, which widgets need. The moc file is included below because
// the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestDrmGraphControl)
#include "tst_drmgraphcontrol.moc"
