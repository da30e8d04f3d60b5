// The cooling-curve fit: the minimiser on known series, and the fit of a cooling test's table
// with times in minutes from switch-off and each phase's own base resistance.

#include "coolingfit.h"
#include "measurementsettingsstruct.h"
#include "objectlevel.h"
#include "resultstable.h"
#include "testsscheduler.h"
#include "teststep.h"

#include <QDateTime>
#include <QTest>

#include <cmath>
#include <memory>

namespace {
bool Relative(double value, double expected, double tolerance)
{
    return std::fabs(value - expected) <= tolerance * std::fabs(expected);
}

QString Text(const TCoolingParams& p)
{
    return QStringLiteral("A0 %1 k %2 B %3 Tw %4").arg(p[0]).arg(p[1]).arg(p[2]).arg(p[3]);
}

// A cooling test: the transformer, the test's settings and its program of measured rows.
struct TCoolingTest {
    TCoolingTest()
    {
        Settings.TestMode = 11;
        Settings.Cooling_BaseTemp = 20;
        Settings.Cooling_R1b = 0.5;
        Settings.Cooling_R2b = 0.8;
        Settings.Cooling_R3b = 0;
    }

    // A measured row at `seconds` after the first one, with the resistances of channels 0 to 2
    // (a negative value: channel not measured).
    TTestStep* Add(int seconds, const QVector<double>& resistances)
    {
        TTestStep* step = Scheduler.AddStep(TTestStep::StepKind_Measured);
        Settings.CopyTo(step);
        step->Add_DateTime = First.addSecs(seconds);
        step->Add_CoolingStartPeriod = StartPeriod;
        int count = 0;
        for (int c = 0; c < resistances.size(); ++c) {
            if (resistances.at(c) < 0)
                continue;
            step->Results().Values[c][0] = {14, 4, resistances.at(c)};
            step->Results().ChannelPresent[c] = true;
            count = 1;
        }
        step->Results().HVVALUES = count;
        step->Results().Averages = 1;
        return step;
    }

    TResultsTable& Fill()
    {
        Scheduler.AddStep(TTestStep::StepKind_FinalStop);
        Table->Fill(&Object, &Scheduler, &Settings);
        return *Table;
    }

    static constexpr int StartPeriod = 120; // first measurement 2 min after switch-off
    const QDateTime First{QDate(2026, 6, 1), QTime(14, 0, 0)};
    TObjectLevel Object{nullptr, QString(), QStringLiteral("Т-1")};
    TMeasurementSettingsStruct Settings;
    TTestsScheduler Scheduler{nullptr, &Object, 0};
    std::unique_ptr<TResultsTable> Table = std::make_unique<TResultsTable>();
};

// The scheduler's program starts with three reserved entries.
constexpr int FirstRow = 3;

double Curve(const TCoolingParams& p, double minutes)
{
    return p[0] - p[1] * minutes + p[2] * std::exp(-minutes / p[3]);
}
} // namespace

class TestCoolingFit : public QObject
{
    Q_OBJECT

private slots:
    void measuredSeriesFitsToTheLeastSquaresOptimum()
    {
        QList<double> t;
        for (int i = 1; i <= 20; ++i)
            t.append(i);
        const QList<double> temps{66.4, 63.4, 62.0, 60.7, 59.2, 58.7, 57.9, 57.2, 56.7, 56.2, 55.8, 55.3, 54.8, 54.5,
            54.2, 54.0, 53.9, 53.7, 53.6, 53.5};
        double a0 = 60;
        double k = 0.15;
        double b = 10;
        double tw = 5;
        QVERIFY(FitCoolingCurve(t, temps, 20, a0, k, b, tw));
        const TCoolingParams p{a0, k, b, tw};
        QVERIFY2(Relative(a0, 57.078, 1e-3), qPrintable(Text(p)));
        QVERIFY2(Relative(k, 0.1944, 1e-3), qPrintable(Text(p)));
        QVERIFY2(Relative(b, 11.863, 1e-3), qPrintable(Text(p)));
        QVERIFY2(Relative(tw, 3.955, 1e-3), qPrintable(Text(p)));
        QVERIFY(Relative(CoolingResidual(p, t, temps, 20), 0.7224, 1e-3));
    }

    // Curves that drive k and B onto their lower bounds. There the best fit is known in closed
    // form: with k = 0.0001 and B = 0.01 the exponential has died out by the first minute when Tw
    // sits at its lower bound, so A0 = mean(T + 0.0001 t) (a scan over Tw with bounded linear
    // least squares in A0, k and B gives the same). The fit must reach that residual and that
    // switch-off temperature, not stop where the bound first became active.
    void boundCurvesReachTheBestFitInsideTheBox_data()
    {
        QTest::addColumn<QList<double>>("temps");
        QTest::newRow("flat") << QList<double>{40, 40, 40, 40, 40, 40, 40, 40, 40, 40};
        QTest::newRow("rising") << QList<double>{40.5, 41, 41.5, 42, 42.5, 43, 43.5, 44, 44.5, 45};
    }

    void boundCurvesReachTheBestFitInsideTheBox()
    {
        QFETCH(QList<double>, temps);
        QList<double> t;
        for (int i = 1; i <= temps.size(); ++i)
            t.append(i);
        const int n = int(t.size());
        double mean = 0;
        for (int i = 0; i < n; ++i)
            mean += (temps[i] + 0.0001 * t[i]) / n;
        const TCoolingParams best{mean, 0.0001, 0.01, 0.01};
        const double bestResidual = CoolingResidual(best, t, temps, n);

        double a0 = 60;
        double k = 0.15;
        double b = 10;
        double tw = 5;
        QVERIFY(FitCoolingCurve(t, temps, n, a0, k, b, tw));
        const TCoolingParams fitted{a0, k, b, tw};
        const double residual = CoolingResidual(fitted, t, temps, n);
        const QString shown = Text(fitted)
            + QStringLiteral(" SSE %1, best %2 at T0 %3").arg(residual).arg(bestResidual).arg(best[0] + best[2]);
        QVERIFY2(residual >= bestResidual - 1e-9, qPrintable(shown)); // nothing beats the optimum
        QVERIFY2(residual <= bestResidual * 1.005 + 1e-4, qPrintable(shown));
        QVERIFY2(std::fabs((a0 + b) - (best[0] + best[2])) < 0.02, qPrintable(shown));
    }

    void noiseFreeCurvesComeBack_data()
    {
        QTest::addColumn<double>("a0");
        QTest::addColumn<double>("k");
        QTest::addColumn<double>("b");
        QTest::addColumn<double>("tw");
        QTest::newRow("hot winding") << 75.0 << 0.3 << 25.0 << 6.0;
        QTest::newRow("slow drift") << 45.0 << 0.02 << 8.0 << 2.5;
    }

    void noiseFreeCurvesComeBack()
    {
        QFETCH(double, a0);
        QFETCH(double, k);
        QFETCH(double, b);
        QFETCH(double, tw);
        const TCoolingParams truth{a0, k, b, tw};
        QList<double> t;
        QList<double> temps;
        for (int i = 0; i < 40; ++i) {
            t.append(1 + 0.5 * i);
            temps.append(Curve(truth, t.last()));
        }
        double fa0 = 60;
        double fk = 0.15;
        double fb = 10;
        double ftw = 5;
        QVERIFY(FitCoolingCurve(t, temps, int(t.size()), fa0, fk, fb, ftw));
        const TCoolingParams fitted{fa0, fk, fb, ftw};
        for (int i = 0; i < 4; ++i)
            QVERIFY2(Relative(fitted[i], truth[i], 1e-3), qPrintable(Text(fitted)));
    }

    // A time constant beyond the box is held at its bound.
    void timeConstantStaysInsideTheBox()
    {
        const TCoolingParams truth{50, 0.1, 20, 30};
        QList<double> t;
        QList<double> temps;
        for (int i = 1; i <= 30; ++i) {
            t.append(i);
            temps.append(Curve(truth, i));
        }
        double a0 = 60;
        double k = 0.15;
        double b = 10;
        double tw = 5;
        QVERIFY(FitCoolingCurve(t, temps, int(t.size()), a0, k, b, tw));
        QCOMPARE(tw, 10.0);
        QVERIFY(k <= 10 && k >= 0.0001 && b <= 100 && b >= 0.01 && a0 <= 235 && a0 >= 0.01);
    }

    void tooFewPairsChangeNothing()
    {
        const QList<double> t{1, 2, 3, 4};
        const QList<double> temps{60, 58, 57, 56};
        double a0 = 1;
        double k = 2;
        double b = 3;
        double tw = 4;
        QVERIFY(!FitCoolingCurve(t, temps, 3, a0, k, b, tw));
        QVERIFY(!FitCoolingCurve(t, temps, 5, a0, k, b, tw)); // more than the lists hold
        QCOMPARE((TCoolingParams{a0, k, b, tw}), (TCoolingParams{1, 2, 3, 4}));
    }

    void clampToBox()
    {
        const TCoolingParams lower{0, 0, 0, 0};
        const TCoolingParams upper{1, 1, 1, 1};
        QCOMPARE(ClampToBox({-1, 0.5, 2, 1}, lower, upper), (TCoolingParams{0, 0.5, 1, 1}));
    }

    // The gradient against central differences of the residual.
    void gradientMatchesTheResidual()
    {
        const QList<double> t{1, 2, 4, 8, 16};
        const QList<double> temps{70, 66, 61, 57, 52};
        const TCoolingParams x{55, 0.2, 12, 4};
        const TCoolingParams g = CoolingGradient(x, t, temps, 5);
        for (int i = 0; i < 4; ++i) {
            const double h = 1e-6 * std::max(1.0, std::fabs(x[i]));
            TCoolingParams up = x;
            TCoolingParams down = x;
            up[i] += h;
            down[i] -= h;
            const double numeric = (CoolingResidual(up, t, temps, 5) - CoolingResidual(down, t, temps, 5)) / (2 * h);
            QVERIFY2(
                Relative(g[i], numeric, 1e-5), qPrintable(QStringLiteral("%1: %2 %3").arg(i).arg(g[i]).arg(numeric)));
        }
    }

    void resistanceAndTemperature()
    {
        QCOMPARE(TemperatureFromResistance(0.55, 0, 20, 235), 0.0);
        // Copper: 0.5 Ω at 20 °C is 0.6 Ω at (0.6 / 0.5) × 255 − 235 = 71 °C.
        QVERIFY(std::fabs(TemperatureFromResistance(0.6, 0.5, 20, 235) - 71) < 1e-12);
        QVERIFY(std::fabs(ResistanceFromTemperature(71, 0.5, 20, 235) - 0.6) < 1e-12);
        QVERIFY(std::fabs(TemperatureFromResistance(0.6, 0.5, 20, 225) - 69) < 1e-12);
    }

    // Each phase converts with its own base resistance, times count in minutes from switch-off,
    // aluminium windings with 225.
    void tableFitsEachChannel_data()
    {
        QTest::addColumn<int>("material");
        QTest::addColumn<double>("k");
        QTest::newRow("copper") << 1 << 235.0;
        QTest::newRow("aluminium") << 2 << 225.0;
    }

    void tableFitsEachChannel()
    {
        QFETCH(int, material);
        QFETCH(double, k);
        TCoolingTest test;
        test.Object.WindingMaterial = material;
        const TCoolingParams curves[2] = {{55, 0.2, 14, 4}, {48, 0.1, 9, 6}};
        const double rb[2] = {0.5, 0.8};
        for (int i = 0; i < 24; ++i) {
            const double minutes = 2 + i; // 2 min after switch-off, then every minute
            QVector<double> r;
            for (int c = 0; c < 2; ++c)
                r.append(ResistanceFromTemperature(Curve(curves[c], minutes), rb[c], 20, k));
            r.append(0.7); // phase C has no base resistance
            test.Add(i * 60, r);
        }
        const TResultsTable& table = test.Fill();
        QCOMPARE(table.Params[63].Units, 10);
        QCOMPARE(table.Params[64].Units, 4);
        QCOMPARE(table.Params[65].Units, 10);
        QCOMPARE(table.Params[66].Units, 10);
        for (int c = 0; c < 2; ++c) {
            const TCoolingParams& p = curves[c];
            for (int row = FirstRow; row < FirstRow + 24; ++row) {
                QVERIFY(table.Valid[row][63][c]);
                QVERIFY(std::fabs(table.Values[row][63][c] - Curve(p, 2 + row - FirstRow)) < 1e-9);
                QVERIFY2(Relative(table.Values[row][65][c], p[0] + p[2], 1e-3),
                    qPrintable(QString::number(table.Values[row][65][c])));
                QVERIFY(Relative(table.Values[row][66][c], p[2], 1e-3));
                QVERIFY(Relative(table.Values[row][64][c], rb[c] * (p[0] + p[2] + k) / (20 + k), 1e-3));
            }
        }
        // Without a base resistance a channel gets no fit, and no value for the screen to show.
        for (int row = FirstRow; row < FirstRow + 24; ++row) {
            QCOMPARE(table.Values[row][63][2], 0.0);
            QCOMPARE(table.Values[row][65][2], 0.0);
            for (int id = 63; id <= 66; ++id)
                QVERIFY(!table.HasValue(row, id, 2));
        }
        QVERIFY(!test.Table->CalcCoolingChannel(2));
    }

    // Three rows with a resistance: their temperatures are stored, the values at switch-off not.
    void threeRowsGiveTemperaturesOnly()
    {
        TCoolingTest test;
        test.Add(0, {0.6});
        test.Add(60, {0.59});
        test.Add(120, {-1}); // phase A not measured in this row
        test.Add(180, {0.58});
        TResultsTable& table = test.Fill();
        table.Values[FirstRow + 1][65][0] = 99;
        QVERIFY(!table.CalcCoolingChannel(0));
        QVERIFY(std::fabs(table.Values[FirstRow][63][0] - 71) < 1e-9);
        QVERIFY(std::fabs(table.Values[FirstRow + 3][63][0] - (0.58 / 0.5 * 255 - 235)) < 1e-9);
        QCOMPARE(table.Values[FirstRow + 2][63][0], 0.0);
        QCOMPARE(table.Values[FirstRow + 1][65][0], 99.0);
        // Only the rows with a resistance have a temperature; no row has values at switch-off.
        for (int row = FirstRow; row < FirstRow + 4; ++row) {
            QCOMPARE(table.HasValue(row, 63, 0), row != FirstRow + 2);
            for (int id = 64; id <= 66; ++id)
                QVERIFY(!table.HasValue(row, id, 0));
        }
    }

    // A resistance cell that is not valid is no point of the curve, and keeps its temperature.
    void invalidResistanceRowsAreSkipped()
    {
        TCoolingTest test;
        for (int i = 0; i < 5; ++i)
            test.Add(i * 60, {0.6 - 0.005 * i});
        TResultsTable& table = test.Fill();
        table.Valid[FirstRow + 2][14][0] = false;
        table.Values[FirstRow + 2][63][0] = 42;
        QVERIFY(table.CalcCoolingChannel(0));
        QCOMPARE(table.Values[FirstRow + 2][63][0], 42.0);
        for (const int row : {0, 1, 3})
            QVERIFY(table.Values[FirstRow + row][63][0] > 60);
        table.Valid[FirstRow + 3][14][0] = false;
        QVERIFY(!table.CalcCoolingChannel(0)); // three rows left
    }

    void unboundTableFitsNothing()
    {
        auto table = std::make_unique<TResultsTable>();
        QVERIFY(!table->CalcCoolingChannel(0));
        table->CalcCooling();
    }
};

QTEST_MAIN(TestCoolingFit)
#include "tst_coolingfit.moc"
