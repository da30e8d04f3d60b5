/*
 * Tests the charts from the rounding of axis numbers up to the finished report picture. For the
 * drawing tests, rows are put straight into a results table, a drawing function turns them into
 * series and axes, and the test reads those back from the chart. For the interaction tests, a
 * shown view receives made-up touch, mouse, wheel and key events, and the outcome is read from the
 * horizontal axis and the cursors. Expected values there come from the chart's own pixel mapping,
 * which follows the current range, so they must be worked out before the gesture that changes it.
 */
#include "appconfigstruct.h"
#include "chart.h"
#include "chartcursor.h"
#include "chartview.h"
#include "resultcharts.h"
#include "resultstable.h"
#include "testsscheduler.h"
#include "teststep.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPointingDevice>
#include <QSignalSpy>
#include <QTest>
#include <QValueAxis>
#include <QWheelEvent>

#include <memory>

namespace {
// A shown view of one line from (0, 0) to (100, 100) on value axes.
struct TViewFixture {
    // Passing false leaves out EnableTouch(), for the tests of a view that has to do without touch
    // handling. The series and both axes go into the chart before attachAxis(), because Qt Charts
    // attaches a series only to an axis of the same chart.
    TViewFixture(bool touch = true)
    {
        auto* series = new QLineSeries();
        series->append(0, 0);
        series->append(100, 100);
        TheChart->addSeries(series);
        auto* x = new QValueAxis();
        auto* y = new QValueAxis();
        x->setRange(0, 100);
        y->setRange(0, 100);
        TheChart->addAxis(x, Qt::AlignBottom);
        TheChart->addAxis(y, Qt::AlignLeft);
        series->attachAxis(x);
        series->attachAxis(y);
        SetupChartView(&View, nullptr);
        if (touch)
            View.EnableTouch();
        View.resize(600, 400);
        View.show();
        QVERIFY(QTest::qWaitForWindowExposed(&View));
        // The plot area is laid out by the chart's layout request.
        QTRY_VERIFY(TheChart->plotArea().width() > 100);
        X = x;
    }
    // V() turns a horizontal chart pixel into an axis value and Px() does the reverse. Both use
    // the range the axis has at that moment: the same pixel gives another value after a pan or
    // zoom.
    double V(double px) const { return TheChart->mapToValue(QPointF(px, 0)).x(); }
    double Px(double value) const { return TheChart->mapToPosition(QPointF(value, 0)).x(); }
    double Mid() const { return TheChart->plotArea().center().x(); }
    // Events sent to the viewport carry whole pixels, so the fraction is cut off: 130.7 becomes
    // 130. Tests that compare a cursor with the pointer therefore use V(int(x)) and not V(x). The
    // height is the middle of the plot, well inside it.
    QPoint At(double px) const { return QPoint(int(px), int(TheChart->plotArea().center().y())); }

    // Declared before View because members are built in the order of declaration and View takes
    // this pointer in its initializer.
    Chart* TheChart = new Chart();
    ChartView View{TheChart};
    QValueAxis* X = nullptr;
};

// The device is created on the first call and then shared by the touch tests, so the events of one
// gesture come from one and the same device.
QPointingDevice* TouchScreen()
{
    static QPointingDevice* device = QTest::createTouchDevice();
    return device;
}

// A table of rows 3.. with one value per row and channel 0, laid out as Fill would.
struct TTableFixture {
    // Appends one row. The first call fills row 3 and leaves RowCount at 4, the next fills row 4,
    // so a test that wants to add more values to the row just made finds it at RowCount - 1. The
    // value is stored under the parameter id, 7 unless told otherwise, and marked valid, and
    // channel 0 is marked present.
    void Row(int group, const QString& label, double value, int testMode = 3, int id = 7)
    {
        const int r = Table->RowCount < 3 ? 3 : Table->RowCount;
        Table->RowCount = r + 1;
        Table->RowHasData[r] = true;
        Table->RowGroup[r] = group;
        Table->RowLabel[r] = label;
        Table->RowTestMode[r] = testMode;
        Table->Values[r][id][0] = value;
        Table->Valid[r][id][0] = true;
        Table->ChannelPresent[0] = true;
    }
    std::unique_ptr<TResultsTable> Table = std::make_unique<TResultsTable>();
};

// Gives an empty list when the chart has no horizontal category axis, so the comparison in the
// test fails instead of a null pointer being used.
QStringList Categories(QChart* chart)
{
    auto* axis = qobject_cast<QCategoryAxis*>(FirstHorizontalAxis(chart));
    return axis ? axis->categoriesLabels() : QStringList();
}

// Gives (0, 0) for a null axis or one of another kind. The pairs are compared exactly, so a test
// that expects (0, 100) requires the range to be untouched or fully restored, while results of
// pixel arithmetic go through Near().
QPair<double, double> Range(QAbstractAxis* axis)
{
    if (auto* value = qobject_cast<QValueAxis*>(axis))
        return {value->min(), value->max()};
    if (auto* category = qobject_cast<QCategoryAxis*>(axis))
        return {category->min(), category->max()};
    return {};
}

// Delivers what the chart has posted to itself (layout requests, a re-wrapping of its labels
// that a new plot size brings) until nothing is left.
void Settle()
{
    for (int round = 0; round < 10; ++round)
        QCoreApplication::sendPostedEvents();
}

// The tolerance itself still counts as near. A NaN on either side makes the comparison false, so
// it fails the test.
bool Near(double a, double b, double tolerance)
{
    return qAbs(a - b) <= tolerance;
}
} // namespace

class TestCharts : public QObject
{
    Q_OBJECT

private slots:
    // Chart numbers are written as the tables and reports write them: in the program's locale,
    // without a group separator ("1030,5", never "1 030,5").
    void chartNumbersFollowTheProgramLocale()
    {
        // The global locale is put back before the first check, for two reasons: a failing check
        // leaves the function at once, and the chart must go on writing "1030,5" from the locale
        // it was given during setup.
        const QLocale saved = AppLocale;
        AppLocale = QLocale(QLocale::Russian, QLocale::Russia);
        AppLocale.setNumberOptions(AppLocale.numberOptions() | QLocale::OmitGroupSeparator);
        auto* chart = new Chart();
        ChartView view(chart);
        SetupChartView(&view, nullptr);
        AppLocale = saved;
        QVERIFY(chart->localizeNumbers());
        QCOMPARE(chart->locale().toString(1030.5, 'f', 1), QStringLiteral("1030,5"));
    }

    void niceNumber_data()
    {
        QTest::addColumn<bool>("up");
        QTest::addColumn<bool>("nice");
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("expected");
        // Nice numbers are 1, 2, 5 or 10 times a power of ten. Rounding up takes the next one:
        // 0.0123 is 1.23 hundredths and becomes 0.02, while an exact 5 stays 5 and 5.1 becomes 10.
        QTest::newRow("up nice 0.0123") << true << true << 0.0123 << 0.02;
        QTest::newRow("up nice 5") << true << true << 5.0 << 5.0;
        QTest::newRow("up nice 5.1") << true << true << 5.1 << 10.0;
        QTest::newRow("up nice 1") << true << true << 1.0 << 1.0;
        // With up false the result is the nice number nearby, not always a smaller one: 6.99 gives
        // 5 but 7 gives 10.
        QTest::newRow("down nice 1.49") << false << true << 1.49 << 1.0;
        QTest::newRow("down nice 2.99") << false << true << 2.99 << 2.0;
        QTest::newRow("down nice 6.99") << false << true << 6.99 << 5.0;
        QTest::newRow("down nice 7") << false << true << 7.0 << 10.0;
        // Without nice, any whole leading digit will do, so 3.2 becomes 4 and not 5. The sign is
        // set aside while rounding: -340 rounded up becomes -500, the larger magnitude.
        QTest::newRow("up plain 3.2") << true << false << 3.2 << 4.0;
        QTest::newRow("down plain -3.2") << false << false << -3.2 << -3.0;
        QTest::newRow("up nice -340") << true << true << -340.0 << -500.0;
    }

    void niceNumber()
    {
        QFETCH(bool, up);
        QFETCH(bool, nice);
        QFETCH(double, x);
        QFETCH(double, expected);
        QCOMPARE(NiceNumber(up, nice, x), expected);
    }

    void niceRange_data()
    {
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("max");
        QTest::addColumn<int>("ticks");
        QTest::addColumn<double>("niceMin");
        QTest::addColumn<double>("niceMax");
        QTest::addColumn<int>("niceTicks");
        // The ends move out to multiples of the tick step, and the tick count follows from that.
        // Here the step is 5, giving ticks at 0, 5 and 10, so five requested ticks become three.
        // In the negative row the step is 10, and -10 to 30 needs five.
        QTest::newRow("0.13 to 9.7") << 0.13 << 9.7 << 5 << 0.0 << 10.0 << 3;
        QTest::newRow("swapped") << 9.7 << 0.13 << 5 << 0.0 << 10.0 << 3;
        // A range without span and a request for a single tick leave no step to work with, so both
        // come back as they were given.
        QTest::newRow("no span") << 4.0 << 4.0 << 5 << 4.0 << 4.0 << 5;
        QTest::newRow("negative") << -9.9 << 20.2 << 5 << -10.0 << 30.0 << 5;
        QTest::newRow("one tick") << 1.0 << 2.0 << 1 << 1.0 << 2.0 << 1;
    }

    void niceRange()
    {
        QFETCH(double, min);
        QFETCH(double, max);
        QFETCH(int, ticks);
        // All three arguments are both input and output, so the fetched variables hold the rounded
        // values afterwards and are compared with the nice columns.
        NiceRange(min, max, ticks);
        QTEST(min, "niceMin");
        QTEST(max, "niceMax");
        QTEST(ticks, "niceTicks");
    }

    void setAxisRange_data()
    {
        QTest::addColumn<uint>("mode");
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("max");
        QTest::addColumn<int>("ticksBefore");
        QTest::addColumn<double>("axisMin");
        QTest::addColumn<double>("axisMax");
        QTest::addColumn<int>("ticks");
        // The 1 % margin moves the ends to 9.9 and 20.1, just past two multiples of 5. With a step
        // of 5 the axis then runs from 5 to 25, which takes five ticks.
        QTest::newRow("1 % margin") << 0u << 10.0 << 20.0 << 5 << 5.0 << 25.0 << 5;
        QTest::newRow("margin of a tick step") << 5u << 0.0 << 8.0 << 5 << 0.0 << 10.0 << 3;
        QTest::newRow("both zero") << 0u << 0.0 << 0.0 << 7 << 0.0 << 0.0 << 7;
        QTest::newRow("no margin") << 100u << 0.13 << 9.7 << 5 << 0.0 << 10.0 << 3;
        // The mode is unsigned, so -1 arrives as the largest uint. It has to act like the 100 of
        // the row above, with no margin added.
        QTest::newRow("negative mode: no margin") << uint(-1) << 0.13 << 9.7 << 5 << 0.0 << 10.0 << 3;
        // A span this large is refused as a whole: the axis keeps the range 1 to 2 and the seven
        // ticks it had before the call.
        QTest::newRow("too wide") << 0u << -1e32 << 1e32 << 7 << 1.0 << 2.0 << 7;
    }

    void setAxisRange()
    {
        QFETCH(uint, mode);
        QFETCH(double, min);
        QFETCH(double, max);
        QFETCH(int, ticksBefore);
        QValueAxis axis;
        // A starting range that only the refused row expects, so an axis left alone can be told
        // from one that was set.
        axis.setRange(1, 2);
        axis.setTickCount(ticksBefore);
        SetAxisRange(&axis, mode, min, max);
        QTEST(axis.min(), "axisMin");
        QTEST(axis.max(), "axisMax");
        QTEST(axis.tickCount(), "ticks");
        // A null axis must simply be ignored. There is nothing to compare, so the check is that
        // the call returns.
        SetAxisRange(nullptr, 0, 1, 2);
    }

    void horizontalRangeNeedsAValueAxis()
    {
        Chart chart;
        // In Qt a QCategoryAxis is also a QValueAxis, so a plain cast to QValueAxis would accept
        // it. The range 3 to 4 must survive the call all the same, since new ends would no longer
        // match the categories.
        auto* category = new QCategoryAxis();
        category->setRange(3, 4);
        chart.addAxis(category, Qt::AlignBottom);
        SetHorizontalAxisRange(&chart, 0, 10, 20);
        QCOMPARE(Range(category), qMakePair(3.0, 4.0));
        QVERIFY(!FirstVerticalAxis(&chart));
        QCOMPARE(FirstHorizontalAxis(&chart), category);
    }

    void singleFinger_data()
    {
        QTest::addColumn<int>("move");
        QTest::addColumn<bool>("pans");
        // The distance from which a finger pans lies between these two rows, and the third shows
        // that it counts in both directions.
        QTest::newRow("8 px: nothing") << 8 << false;
        QTest::newRow("12 px pans") << 12 << true;
        QTest::newRow("12 px left pans") << -12 << true;
    }

    void singleFinger()
    {
        QFETCH(int, move);
        QFETCH(bool, pans);
        TViewFixture f;
        const double from = f.Mid();
        // The curves follow the finger, so the range moves the other way: a finger going right by
        // a distance worth 2 units brings the axis to -2 to 98.
        const double shift = f.V(from + move) - f.V(from);
        // A touch sequence is sent when its temporary object is destroyed at the end of the
        // statement. Press, move and release are therefore three statements, and the view receives
        // three events.
        QTest::touchEvent(f.View.viewport(), TouchScreen()).press(0, f.At(from));
        QTest::touchEvent(f.View.viewport(), TouchScreen()).move(0, f.At(from + move));
        QTest::touchEvent(f.View.viewport(), TouchScreen()).release(0, f.At(from + move));
        if (pans) {
            QVERIFY(Near(f.X->min(), -shift, 1e-6));
            QVERIFY(Near(f.X->max(), 100 - shift, 1e-6));
        } else {
            QCOMPARE(Range(f.X), qMakePair(0.0, 100.0));
        }
    }

    void twoFingers_data()
    {
        QTest::addColumn<int>("leftMove");
        QTest::addColumn<int>("rightMove");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("both 15 px right pan") << 15 << 15 << "pan";
        QTest::newRow("spreading zooms in") << -15 << 15 << "zoom";
        // Two fingers do something only when both of them move. 40 px by one finger is far more
        // than a single finger needs to pan, yet the range must stay.
        QTest::newRow("one finger still") << 0 << 40 << "nothing";
    }

    void twoFingers()
    {
        QFETCH(int, leftMove);
        QFETCH(int, rightMove);
        QFETCH(QString, outcome);
        TViewFixture f;
        const int oldLeft = int(f.Mid()) - 100;
        const int oldRight = int(f.Mid()) + 100;
        const int newLeft = oldLeft + leftMove;
        const int newRight = oldRight + rightMove;
        const double s1 = f.V(newLeft) - f.V(oldLeft);
        const double s2 = f.V(newRight) - f.V(oldRight);
        // When the fingers travel different distances, the larger movement of the two, sign
        // included, is the one the pan follows.
        const double shift = qAbs(s1) < qAbs(s2) ? s2 : s1;
        const double oldCentre = (f.V(oldLeft) + f.V(oldRight)) / 2;
        const double newCentre = (f.V(newLeft) + f.V(newRight)) / 2;
        // The factor is the new distance between the fingers over the old one. In the spreading
        // row 200 px become 230 px, so k is 1.15 and the 100 units shown shrink to about 87,
        // roughly 6.5 to 93.5 around an unmoved centre.
        const double k = (f.V(newRight) - f.V(newLeft)) / (f.V(oldRight) - f.V(oldLeft));
        // The first update learns the right edge: the right finger settles by a pixel.
        QTest::touchEvent(f.View.viewport(), TouchScreen()).press(0, f.At(oldLeft)).press(1, f.At(oldRight - 1));
        QTest::touchEvent(f.View.viewport(), TouchScreen()).stationary(0).move(1, f.At(oldRight));
        QCOMPARE(f.View.TouchRight, double(oldRight));
        QTest::touchEvent(f.View.viewport(), TouchScreen()).move(0, f.At(newLeft)).move(1, f.At(newRight));
        // Checked while both fingers are still down, before the release ends the gesture.
        QCOMPARE(f.View.TouchPointCount, 2);
        QTest::touchEvent(f.View.viewport(), TouchScreen()).release(0, f.At(newLeft)).release(1, f.At(newRight));
        if (outcome == "pan") {
            QVERIFY(Near(f.X->min(), -shift, 1e-6));
            QVERIFY(Near(f.X->max(), 100 - shift, 1e-6));
        } else if (outcome == "zoom") {
            // The value under the old centre moved to the new centre; spreading zooms in.
            QVERIFY(k > 1);
            QVERIFY(Near(f.X->min(), newCentre - oldCentre / k, 1e-6));
            QVERIFY(Near(f.X->max(), newCentre - (oldCentre - 100) / k, 1e-6));
        } else {
            QCOMPARE(Range(f.X), qMakePair(0.0, 100.0));
        }
    }

    void touchWithoutEnableDoesNothing()
    {
        TViewFixture f(false);
        f.View.setAttribute(Qt::WA_AcceptTouchEvents);
        // The 50 px moved here would pan a view with touch enabled. Without EnableTouch() neither
        // the range nor TouchActive may change.
        QTest::touchEvent(f.View.viewport(), TouchScreen()).press(0, f.At(f.Mid()));
        QTest::touchEvent(f.View.viewport(), TouchScreen()).move(0, f.At(f.Mid() + 50));
        QTest::touchEvent(f.View.viewport(), TouchScreen()).release(0, f.At(f.Mid() + 50));
        QCOMPARE(Range(f.X), qMakePair(0.0, 100.0));
        QVERIFY(!f.View.TouchActive);
    }

    void tapMovesTheCurrentCursor()
    {
        TViewFixture f;
        auto* cursor = new TChartCursor();
        QCOMPARE(f.View.AddCursor(cursor), 0);
        f.View.SelectCursor(0);
        QSignalSpy spy(&f.View, &ChartView::onNewCursorValue);
        const double x = f.Px(30);
        QTest::touchEvent(f.View.viewport(), TouchScreen()).press(0, f.At(x));
        // 5 px is too short for a drag, so the gesture still counts as a tap. The cursor goes to
        // where the finger came down, not to where it was lifted, as the expected V(int(x)) shows.
        QTest::touchEvent(f.View.viewport(), TouchScreen()).move(0, f.At(x + 5));
        QTest::touchEvent(f.View.viewport(), TouchScreen()).release(0, f.At(x + 5));
        QVERIFY(Near(cursor->Value, f.V(int(x)), 1e-9));
        QVERIFY(cursor->Shown);
        QVERIFY(cursor->isVisible());
        // The whole gesture reports the cursor once, with the cursor's index as the first argument
        // of the signal.
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).value<uint32_t>(), 0u);
        QCOMPARE(Range(f.X), qMakePair(0.0, 100.0));
    }

    void dragMovesTheCurrentCursorNotTheCurves()
    {
        TViewFixture f;
        f.View.AddCursor(new TChartCursor());
        f.View.SelectCursor(0);
        const double x = f.Mid();
        QTest::touchEvent(f.View.viewport(), TouchScreen()).press(0, f.At(x));
        // The same movement without a current cursor would pan the curves. The cursor is checked
        // before the release because it has to follow the finger while it is still down.
        QTest::touchEvent(f.View.viewport(), TouchScreen()).move(0, f.At(x + 40));
        QVERIFY(Near(f.View.Cursors.at(0)->Value, f.V(int(x + 40)), 1e-9));
        QCOMPARE(Range(f.X), qMakePair(0.0, 100.0));
        QTest::touchEvent(f.View.viewport(), TouchScreen()).release(0, f.At(x + 40));
    }

    void cursorSignalsAndVisibility()
    {
        TViewFixture f;
        // A null cursor is refused with -1 and takes no index, so the first real cursor still gets
        // 0.
        QCOMPARE(f.View.AddCursor(nullptr), -1);
        auto* cursor = new TChartCursor();
        QCOMPARE(f.View.AddCursor(cursor), 0);
        QSignalSpy spy(&f.View, &ChartView::onNewCursorValue);

        // Unset (0): never visible, even shown and current.
        f.View.ShowCursor(0);
        // Showing a cursor that has no value yet has no effect, but selecting it does set Shown.
        // The line stays hidden even then, because 0 stands for a value that was not set.
        QVERIFY(!cursor->Shown);
        f.View.SelectCursor(0);
        QVERIFY(cursor->Shown);
        f.View.PlaceCursor(0);
        QVERIFY(!cursor->isVisible());

        f.View.SetCursorValue(0, 40);
        // Setting the same value again must not send a second signal, so the count below stays at
        // one.
        f.View.SetCursorValue(0, 40);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(1).toDouble(), 40.0);
        f.View.PlaceCursors();
        QVERIFY(cursor->isVisible());
        QVERIFY(Near(cursor->line().x1(), f.Px(40), 1e-9));
        QVERIFY(cursor->line().y1() > f.TheChart->plotArea().top());

        f.View.HideCursor(0);
        QVERIFY(!cursor->isVisible());
        f.View.ShowCursor(0);
        QVERIFY(cursor->isVisible());
        // Outside the plot area the line hides.
        f.View.SetXRange(50, 100);
        f.View.PlaceCursors();
        QVERIFY(!cursor->isVisible());

        // There is no cursor with index 3, so the call changes nothing and sends no signal.
        // Selecting an index that does not exist, as below, leaves no cursor current.
        f.View.SetCursorValue(3, 10);
        QCOMPARE(spy.count(), 1);
        f.View.SelectCursor(5);
        QCOMPARE(f.View.CurrentCursor, -1);
    }

    void setXRangeOrdersItsEnds()
    {
        TViewFixture f;
        // Both the values the view remembers and the axis itself must hold the ends in rising
        // order.
        f.View.SetXRange(80, 20);
        QCOMPARE(f.View.XRangeMin, 20.0);
        QCOMPARE(f.View.XRangeMax, 80.0);
        QCOMPARE(Range(f.X), qMakePair(20.0, 80.0));
    }

    void plusKeyZooms_data()
    {
        QTest::addColumn<bool>("withCursor");
        QTest::newRow("about the cursor") << true;
        QTest::newRow("about the middle") << false;
    }

    void plusKeyZooms()
    {
        QFETCH(bool, withCursor);
        TViewFixture f;
        // The cursor is added in both rows. In the second it is neither set nor selected, so its
        // mere presence must not draw the zoom away from the middle.
        f.View.AddCursor(new TChartCursor());
        double focus = f.Mid();
        if (withCursor) {
            f.View.SetCursorValue(0, 20);
            f.View.SelectCursor(0);
            focus = f.Px(20);
        }
        // The focus pixel keeps its value; the plot shows 0.8 of the range around it.
        const QRectF plot = f.TheChart->plotArea();
        // With the cursor at 20 the new range is 20 - 0.8 * 20 = 4 to 20 + 0.8 * 80 = 84. About
        // the middle it is 10 to 90. These values are taken before the key press, since V()
        // follows the range.
        const double expectedMin = f.V(focus - 0.8 * (focus - plot.left()));
        const double expectedMax = f.V(focus + 0.8 * (plot.right() - focus));
        QTest::keyClick(&f.View, Qt::Key_Plus);
        QVERIFY(Near(f.X->min(), expectedMin, 1e-6));
        QVERIFY(Near(f.X->max(), expectedMax, 1e-6));
        QVERIFY(Near(f.X->max() - f.X->min(), 80, 1e-6));
        // Minus is the inverse step: 80 divided by 0.8 brings the width back to 100.
        QTest::keyClick(&f.View, Qt::Key_Minus);
        QVERIFY(Near(f.X->max() - f.X->min(), 100, 1e-6));
    }

    void keysWithoutTouch()
    {
        TViewFixture f(false);
        f.View.AddCursor(new TChartCursor());
        f.View.SetCursorValue(0, 50);
        f.View.SelectCursor(0);
        // The arrow keys move the line by one pixel, so the expected values are counted from its
        // pixel position and not from the value 50. Right followed by two Lefts ends one pixel
        // left of the start.
        const double line = f.View.Cursors.at(0)->line().x1();
        QTest::keyClick(&f.View, Qt::Key_Plus);
        // Zooming by key belongs to touch handling. Without it Plus leaves the range alone, while
        // the arrow keys below still move the cursor.
        QCOMPARE(Range(f.X), qMakePair(0.0, 100.0));
        QTest::keyClick(&f.View, Qt::Key_Right);
        QVERIFY(Near(f.View.Cursors.at(0)->Value, f.V(line + 1), 1e-9));
        QTest::keyClick(&f.View, Qt::Key_Left);
        QTest::keyClick(&f.View, Qt::Key_Left);
        QVERIFY(Near(f.View.Cursors.at(0)->Value, f.V(line - 1), 1e-9));
    }

    void mouseMovesTheCurrentCursor()
    {
        TViewFixture f(false);
        f.View.AddCursor(new TChartCursor());
        f.View.SelectCursor(0);
        const QPoint at = f.At(f.Px(70));
        QTest::mousePress(f.View.viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(f.View.viewport(), Qt::LeftButton, {}, at);
        QVERIFY(Near(f.View.Cursors.at(0)->Value, f.V(at.x()), 1e-9));
        QVERIFY(f.View.Cursors.at(0)->isVisible());
    }

    // Mouse and wheel where a mouse is attached: with touch handling the wheel zooms about the
    // pointer, a double click undoes the zoom, the right button drags the curves and the left one
    // the current cursor; without it only the cursor follows.
    void mouseWheelDragAndDoubleClick_data()
    {
        QTest::addColumn<bool>("touch");
        QTest::newRow("touch handling") << true;
        QTest::newRow("without touch handling") << false;
    }
    void mouseWheelDragAndDoubleClick()
    {
        QFETCH(bool, touch);
        TViewFixture f(touch);
        QWidget* viewport = f.View.viewport();
        // A delta of 120 is one notch of an ordinary wheel. Positive zooms in and negative zooms
        // out.
        const auto wheel = [&](double px, int delta) {
            const QPointF at = f.At(px);
            QWheelEvent event(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(viewport, &event);
        };
        // The event names the held buttons itself, so the view can tell a drag with the left
        // button from one with the right.
        const auto move = [&](double px, Qt::MouseButtons held) {
            const QPointF at = f.At(px);
            QMouseEvent event(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton, held, Qt::NoModifier);
            QCoreApplication::sendEvent(viewport, &event);
        };

        // The pointer's pixel keeps its value; the plot shows 0.8 of the range around it.
        const double focus = int(f.Px(25));
        const QRectF plot = f.TheChart->plotArea();
        const double expectedMin = f.V(focus - 0.8 * (focus - plot.left()));
        const double expectedMax = f.V(focus + 0.8 * (plot.right() - focus));
        // With the pointer at about 25 the range becomes about 5 to 85. The view without touch
        // handling gets the same notch and goes straight to the check for an unchanged range.
        wheel(focus, 120);
        if (touch) {
            QVERIFY(Near(f.X->min(), expectedMin, 1e-6));
            QVERIFY(Near(f.X->max(), expectedMax, 1e-6));
            wheel(focus, -120);
            QVERIFY(Near(f.X->max() - f.X->min(), 100, 1e-6));
            // Zooms in once more so that the double click has something to undo. It must bring
            // back exactly 0 to 100, where the notch outwards only has to restore the width.
            wheel(focus, 120);
            QTest::mouseDClick(viewport, Qt::LeftButton, {}, f.At(f.Mid()));
        }
        QCOMPARE(Range(f.X), qMakePair(0.0, 100.0));

        // Left button with a current cursor: the cursor goes with the pointer, the curves stay.
        f.View.AddCursor(new TChartCursor());
        f.View.SelectCursor(0);
        QTest::mousePress(viewport, Qt::LeftButton, {}, f.At(f.Px(20)));
        move(int(f.Px(60)), Qt::LeftButton);
        QVERIFY(Near(f.View.Cursors.at(0)->Value, f.V(int(f.Px(60))), 1e-9));
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, f.At(f.Px(60)));
        QCOMPARE(Range(f.X), qMakePair(0.0, 100.0));

        // Right button: the curves follow the pointer to the left, so larger values come in.
        const double start = int(f.Mid());
        // The pointer goes 60 px to the left, so the lower end rises by what 60 px are worth. The
        // cursor is still current at this point: the right button has to move the curves in spite
        // of it.
        const double shift = f.V(start) - f.V(start - 60);
        QTest::mousePress(viewport, Qt::RightButton, {}, f.At(start));
        move(start - 60, Qt::RightButton);
        QTest::mouseRelease(viewport, Qt::RightButton, {}, f.At(start - 60));
        if (touch) {
            QVERIFY2(Near(f.X->min(), shift, 0.5), qPrintable(QString::number(f.X->min())));
            QVERIFY(Near(f.X->max() - f.X->min(), 100, 1e-6));
        } else {
            QCOMPARE(Range(f.X), qMakePair(0.0, 100.0));
        }
    }

    void setValueAxisMode_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("max");
        QTest::addColumn<double>("handedMin");
        QTest::addColumn<double>("handedMax");
        // Mode 2 keeps zero on the axis. Values on both sides of zero make the range symmetric
        // about it with the larger magnitude, so -3 to 5 becomes -5 to 5. Values on one side only
        // are extended to zero.
        QTest::newRow("zero kept, both sides") << 2 << -3.0 << 5.0 << -5.0 << 5.0;
        QTest::newRow("zero kept, above") << 2 << 2.0 << 5.0 << 0.0 << 5.0;
        QTest::newRow("zero kept, below") << 2 << -5.0 << -2.0 << -5.0 << 0.0;
        QTest::newRow("as given") << 1 << -3.0 << 5.0 << -3.0 << 5.0;
        // A mode that is not known passes the range on as it is, like mode 1.
        QTest::newRow("unknown mode") << 9 << 2.0 << 5.0 << 2.0 << 5.0;
    }

    void setValueAxisMode()
    {
        QFETCH(int, mode);
        QFETCH(double, min);
        QFETCH(double, max);
        QFETCH(double, handedMin);
        QFETCH(double, handedMax);
        Chart chart;
        auto* axis = new QValueAxis();
        chart.addAxis(axis, Qt::AlignLeft);
        SetValueAxisMode(&chart, mode, min, max);
        QValueAxis expected;
        // The expected range and ticks come from SetAxisRange() on a second new axis. This test
        // therefore checks only which ends are handed on, and the margin and rounding are left to
        // setAxisRange().
        SetAxisRange(&expected, 0, handedMin, handedMax);
        QCOMPARE(Range(axis), Range(&expected));
        QCOMPARE(axis->tickCount(), expected.tickCount());
    }

    void limitLines()
    {
        Chart chart;
        chart.addAxis(new QValueAxis(), Qt::AlignBottom);
        chart.addAxis(new QValueAxis(), Qt::AlignLeft);
        // One limit gives two lines, at +2.5 and then at -2.5, both from x = 1 to x = 9. Each must
        // be attached to both axes to be drawn in their scale, and its legend marker is hidden so
        // that the legend lists measured curves only.
        DrawLimitLines(&chart, 1, 9, 2.5);
        QCOMPARE(chart.series().size(), 2);
        const double levels[] = {2.5, -2.5};
        for (int i = 0; i < 2; ++i) {
            auto* line = qobject_cast<QLineSeries*>(chart.series().at(i));
            QVERIFY(line);
            QCOMPARE(line->points(), (QList<QPointF>{{1, levels[i]}, {9, levels[i]}}));
            QCOMPARE(line->pen().color(), QColor(Qt::red));
            QCOMPARE(line->pen().width(), 1);
            QCOMPARE(line->pen().style(), Qt::DashLine);
            QCOMPARE(line->attachedAxes().size(), 2);
            QVERIFY(!chart.legend()->markers(line).first()->isVisible());
        }
    }

    void tapChartCategories_data()
    {
        QTest::addColumn<QVector<int>>("groups");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QStringList>("categories");
        // QCategoryAxis needs unique labels, so a repeated one gets a space appended for each
        // earlier use. The two look the same on the chart but keep their own categories.
        QTest::newRow("two groups labelled 5") << QVector<int>{1, 2} << QStringList{"5", "5"} << QStringList{"5", "5 "};
        QTest::newRow("three equal labels")
            << QVector<int>{1, 2, 3} << QStringList{"5", "5", "5"} << QStringList{"5", "5 ", "5  "};
        // Rows 4 and 4 form one category, and the label of the later row, "4", replaces "x".
        QTest::newRow("a later row of a group relabels it")
            << QVector<int>{4, 4, 6} << QStringList{"x", "4", "6"} << QStringList{"4", "6"};
        QTest::newRow("DRM transitions") << QVector<int>{1, 2, 3} << QStringList{"4►5", "5►6", "6►5"}
                                         << QStringList{"4►5", "5►6", "6►5"};
    }

    void tapChartCategories()
    {
        QFETCH(QVector<int>, groups);
        QFETCH(QStringList, labels);
        TTableFixture t;
        for (int i = 0; i < groups.size(); ++i)
            t.Row(groups.at(i), labels.at(i), 1.0);
        Chart chart;
        int first = 0;
        int last = 0;
        QVERIFY(DrawTapChart(&chart, t.Table.get(), 7, &first, &last, nullptr, nullptr));
        QTEST(Categories(&chart), "categories");
        QCOMPARE(first, groups.first());
        QCOMPARE(last, groups.last());
        // One unit is left free on either side of the groups: groups 4 to 6 give an axis from 3 to
        // 7.
        QCOMPARE(Range(FirstHorizontalAxis(&chart)), qMakePair(first - 1.0, last + 1.0));
    }

    void tapChartValues_data()
    {
        QTest::addColumn<QVector<double>>("values");
        QTest::addColumn<QVector<double>>("drawn");
        QTest::addColumn<double>("yMin");
        QTest::addColumn<double>("yMax");
        // A value of too large a magnitude, here 1500 or -1001, keeps its point but is drawn at 0.
        // The value range is that of the drawn points, so it runs from 0 to 0.5 and not up to
        // 1500.
        QTest::newRow("open winding drawn at 0") << QVector<double>{0.5, 1500} << QVector<double>{0.5, 0} << 0.0 << 0.5;
        QTest::newRow("negative beyond the limit") << QVector<double>{-1001, 2} << QVector<double>{0, 2} << 0.0 << 2.0;
        // Equal values would give a range without height. It is widened by 1 % of the value, 3 to
        // 3.03, and where that would be nothing, as with zeros, the range is 0 to 1.
        QTest::newRow("all 3") << QVector<double>{3, 3} << QVector<double>{3, 3} << 3.0 << 3.03;
        QTest::newRow("all 0") << QVector<double>{0, 0} << QVector<double>{0, 0} << 0.0 << 1.0;
    }

    void tapChartValues()
    {
        QFETCH(QVector<double>, values);
        QFETCH(QVector<double>, drawn);
        TTableFixture t;
        for (int i = 0; i < values.size(); ++i)
            t.Row(i + 1, QString::number(i + 1), values.at(i), 3, 6);
        t.Table->ChannelName[0] = QStringLiteral("A-B");
        Chart chart;
        double yMin = 0;
        double yMax = 0;
        // The caller may leave out either pair of outputs by passing null, as here for the first
        // and last group.
        QVERIFY(DrawTapChart(&chart, t.Table.get(), 6, nullptr, nullptr, &yMin, &yMax));
        QTEST(yMin, "yMin");
        QTEST(yMax, "yMax");
        QCOMPARE(chart.series().size(), 1);
        auto* series = qobject_cast<QLineSeries*>(chart.series().first());
        QCOMPARE(series->name(), QStringLiteral("A-B"));
        QCOMPARE(series->pen().color(), ChannelColors[0]);
        QCOMPARE(series->pen().width(), 4);
        QCOMPARE(series->count(), values.size());
        for (int i = 0; i < drawn.size(); ++i)
            QCOMPARE(series->at(i), QPointF(i + 1, drawn.at(i)));
    }

    void tapChartOfATableWithoutData()
    {
        TTableFixture t;
        t.Row(1, "1", 2.0);
        // Row 3 is the one Row() has just filled. Its group still sets the axis, 0 to 2 around
        // group 1, but its value must not be drawn.
        t.Table->RowHasData[3] = false;
        Chart chart;
        // A series already on the chart must not add to the count below, which stays at one.
        chart.addSeries(new QLineSeries());
        int first = 0;
        int last = 0;
        // Starting at -7 shows that the value range is written even when there is no point to take
        // it from.
        double yMin = -7;
        double yMax = -7;
        QVERIFY(DrawTapChart(&chart, t.Table.get(), 7, &first, &last, &yMin, &yMax));
        QCOMPARE(Range(FirstHorizontalAxis(&chart)), qMakePair(0.0, 2.0));
        QCOMPARE(qMakePair(yMin, yMax), qMakePair(0.0, 1.0));
        QCOMPARE(qMakePair(first, last), qMakePair(1, 1));
        QCOMPARE(chart.series().size(), 1);
        QCOMPARE(qobject_cast<QLineSeries*>(chart.series().first())->count(), 0);
        QCOMPARE(FirstHorizontalAxis(&chart)->labelsFont(), chart.font());
    }

    void tapChartDrawsTheNorm()
    {
        TTableFixture t;
        t.Row(2, "2", 1.0, 3, 57);
        t.Row(5, "5", 1.0, 3, 57);
        t.Table->SetNorm(57, 2);
        Chart chart;
        QVERIFY(DrawTapChart(&chart, t.Table.get(), 57, nullptr, nullptr, nullptr, nullptr));
        QCOMPARE(chart.series().size(), 3);
        auto* upper = qobject_cast<QLineSeries*>(chart.series().at(1));
        // The norm lines span the whole axis and not just the groups: groups 2 to 5 give x from 1
        // to 6. They come after the series of channel 0, the upper one first.
        QCOMPARE(upper->points(), (QList<QPointF>{{1, 2}, {6, 2}}));
        QCOMPARE(chart.title(), ResultParamName(57));
    }

    void frslChart()
    {
        TTableFixture t;
        t.Row(1, "", 4.0, 4, 12); // the short-circuit row is not drawn over frequency
        for (const double freq : {25.0, 50.0, 100.0}) {
            t.Row(0, "", freq / 10, 9, 12);
            const int r = t.Table->RowCount - 1;
            // Index 40 holds the row's frequency, which becomes the x of its point: a value of 2.5
            // at 25 Hz is the point (25, 2.5).
            t.Table->Values[r][40][0] = freq;
            t.Table->Valid[r][40][0] = true;
        }
        // Channel 4 is marked present without a single value. It still gets a series, which makes
        // two channels in the count below.
        t.Table->ChannelPresent[4] = true;
        t.Table->SetNorm(12, 1);
        Chart chart;
        double xMin = 0;
        double xMax = 0;
        double yMin = 0;
        double yMax = 0;
        QVERIFY(DrawFrslChart(&chart, t.Table.get(), 12, &xMin, &xMax, &yMin, &yMax));
        QCOMPARE(qMakePair(xMin, xMax), qMakePair(25.0, 100.0));
        QCOMPARE(qMakePair(yMin, yMax), qMakePair(2.5, 10.0));
        // Two channels and the two norm lines.
        QCOMPARE(chart.series().size(), 4);
        auto* a = qobject_cast<QLineSeries*>(chart.series().at(0));
        QCOMPARE(a->points(), (QList<QPointF>{{25, 2.5}, {50, 5}, {100, 10}}));
        QCOMPARE(qobject_cast<QLineSeries*>(chart.series().at(1))->pen().width(), 2);
        auto* x = qobject_cast<QValueAxis*>(FirstHorizontalAxis(&chart));
        QCOMPARE(x->labelFormat(), QStringLiteral("%.0fГц"));

        // Parameter 0 cannot be drawn. The call returns false and also clears the chart, so no
        // curves of the previous parameter stay behind.
        QVERIFY(!DrawFrslChart(&chart, t.Table.get(), 0, &xMin, &xMax, &yMin, &yMax));
        QVERIFY(chart.series().isEmpty());
    }

    // A unit that reports no frequency leaves an FRSL row's frequency unmeasured: such a row is no
    // point of the chart, not one at 0 Hz, and the value range is that of the points drawn.
    void frslChartTakesOnlyRowsWithAMeasuredFrequency_data()
    {
        QTest::addColumn<QVector<bool>>("measured"); // frequency measured at 25, 50 and 100 Hz
        QTest::addColumn<QList<QPointF>>("points");
        QTest::addColumn<QList<double>>("ranges"); // xMin, xMax, yMin, yMax
        QTest::newRow("every frequency") << QVector<bool>{true, true, true}
                                         << QList<QPointF>{{25, 2.5}, {50, 5}, {100, 10}}
                                         << QList<double>{25, 100, 2.5, 10};
        QTest::newRow("the middle one missing")
            << QVector<bool>{true, false, true} << QList<QPointF>{{25, 2.5}, {100, 10}}
            << QList<double>{25, 100, 2.5, 10};
        // Without the 25 Hz row the value 2.5 drops out too, so both ranges start at the next row:
        // x at 50 and y at 5.
        QTest::newRow("the lowest one missing")
            << QVector<bool>{false, true, true} << QList<QPointF>{{50, 5}, {100, 10}} << QList<double>{50, 100, 5, 10};
        // With no point left the call still succeeds. The channel keeps an empty series, x is 0 to
        // 0 and y falls back to 0 to 1.
        QTest::newRow("none") << QVector<bool>{false, false, false} << QList<QPointF>{} << QList<double>{0, 0, 0, 1};
    }

    void frslChartTakesOnlyRowsWithAMeasuredFrequency()
    {
        QFETCH(QVector<bool>, measured);
        QFETCH(QList<QPointF>, points);
        QFETCH(QList<double>, ranges);
        TTableFixture t;
        const double frequencies[] = {25, 50, 100};
        for (int i = 0; i < 3; ++i) {
            t.Row(0, "", frequencies[i] / 10, 9, 12);
            const int r = t.Table->RowCount - 1;
            // An unmeasured frequency is stored as 0 with its valid flag off. The flag has to
            // decide, since the stored 0 alone would put a point at 0 Hz.
            t.Table->Values[r][ResultParam_Frequency][0] = measured[i] ? frequencies[i] : 0;
            t.Table->Valid[r][ResultParam_Frequency][0] = measured[i];
        }
        Chart chart;
        double xMin = -1;
        double xMax = -1;
        double yMin = -1;
        double yMax = -1;
        QVERIFY(DrawFrslChart(&chart, t.Table.get(), 12, &xMin, &xMax, &yMin, &yMax));
        QCOMPARE(chart.series().size(), 1);
        QCOMPARE(qobject_cast<QLineSeries*>(chart.series().first())->points(), points);
        QCOMPARE((QList<double>{xMin, xMax, yMin, yMax}), ranges);
    }

    // Six channel captions below their bars, with the line break the no-load test's captions
    // carry: each reads whole, wrapped between words into its bar's room, on a chart as wide as
    // the window's, as a report picture, and on one narrowed after drawing, where the axis used to
    // cut them ("a-b (c-n з…").
    void barCategoriesReadWhole_data()
    {
        QTest::addColumn<QSize>("drawnAt");
        QTest::addColumn<QSize>("shownAt");
        QTest::newRow("window") << QSize(560, 300) << QSize(560, 300);
        QTest::newRow("report picture") << QSize(630, 340) << QSize(630, 340);
        QTest::newRow("narrowed after drawing") << QSize(900, 300) << QSize(400, 300);
    }

    void barCategoriesReadWhole()
    {
        QFETCH(QSize, drawnAt);
        QFETCH(QSize, shownAt);
        const QStringList captions{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"),
            QStringLiteral("a-b\n(c-n зак.)"), QStringLiteral("b-c\n(a-n зак.)"), QStringLiteral("c-a\n(b-n зак.)")};
        auto* chart = new Chart();
        ChartView view(chart);
        auto* axis = new QBarCategoryAxis();
        chart->addAxis(axis, Qt::AlignBottom);
        auto* values = new QValueAxis();
        chart->addAxis(values, Qt::AlignLeft);
        // Each caption gets a series of its own with a single bar, so the chart holds six series
        // on one value axis.
        for (const QString& caption : captions) {
            auto* set = new QBarSet(caption);
            set->append(1);
            auto* series = new QBarSeries();
            series->append(set);
            chart->addSeries(series);
            series->attachAxis(values);
        }
        chart->legend()->hide();
        view.resize(drawnAt);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // Called once the view is exposed, so the labels are first wrapped for the size drawnAt.
        // The resize that follows requires them to be wrapped again for shownAt.
        SetBarCategories(chart, axis, captions);
        view.resize(shownAt);
        // Waits until the layout has taken up the new size. After narrowing from 900 to 400 the
        // old plot is still far wider than 550, so the condition cannot hold too early.
        QTRY_VERIFY(qAbs(chart->plotArea().width() - shownAt.width()) < 150);
        Settle();
        // What the view draws: the axis labels are the scene's visible text items.
        QStringList drawn;
        // simplified() turns line breaks into single spaces on both sides, so a caption may be
        // wrapped at any word and still match. One that was cut short does not match.
        for (const QGraphicsItem* item : view.scene()->items())
            if (auto* text = dynamic_cast<const QGraphicsTextItem*>(item); text && text->isVisible())
                drawn << text->toPlainText().simplified();
        for (const QString& caption : captions)
            QVERIFY2(drawn.contains(caption.simplified()), qPrintable(drawn.join(QLatin1Char('|'))));
        QVERIFY(!axis->labelsTruncated());
    }

    void reportChart()
    {
        TTableFixture t;
        TTestsScheduler program(nullptr, nullptr, 0);
        // The chart is only rendered for a program with a measured entry, so one is added although
        // the values come from the table.
        program.AddStep(TTestStep::StepKind_Measured);
        t.Table->Scheduler = &program;
        for (int g = 1; g <= 5; ++g) {
            t.Row(g, QString::number(g), 1.0 + g, 3, 7);
            const int r = t.Table->RowCount - 1;
            // Row() fills channel 0 only, so channels 1 and 2 are added by hand. The values 2 + g
            // * c rise at different rates, which keeps the curves from lying on top of each other.
            for (const int c : {1, 2}) {
                t.Table->Values[r][7][c] = 2.0 + g * c;
                t.Table->Valid[r][7][c] = true;
                t.Table->ChannelPresent[c] = true;
            }
        }
        QWidget fontSource;
        const QPixmap picture = RenderReportChart(t.Table.get(), &fontSource, 7);
        QCOMPARE(picture.size(), QSize(630, 340));
        const QImage image = picture.toImage();
        QSet<QRgb> colours;
        for (int y = 0; y < image.height(); ++y) {
            // The mask drops the alpha byte, so colours are compared by red, green and blue alone.
            // Each channel colour must turn up in some pixel, which shows that its curve or legend
            // entry was drawn.
            for (int x = 0; x < image.width(); ++x)
                colours.insert(image.pixel(x, y) & 0xffffff);
        }
        for (const QColor& colour : ChannelColors)
            QVERIFY2(colours.contains(colour.rgb() & 0xffffff), qPrintable(colour.name()));

        // Parameter 0 and a missing table give a null pixmap, which the caller can test for, and
        // not an empty picture of full size.
        QVERIFY(RenderReportChart(t.Table.get(), &fontSource, 0).isNull());
        QVERIFY(RenderReportChart(nullptr, &fontSource, 7).isNull());
    }

    void reportChartNeedsMeasurements()
    {
        TTableFixture t;
        t.Row(1, "1", 1.0);
        TTestsScheduler program(nullptr, nullptr, 0);
        // A pause is an entry but not a measured one, so the program is not empty and still gives
        // no picture. A table without any program, tried next, gives none either.
        program.AddStep(TTestStep::StepKind_Pause);
        t.Table->Scheduler = &program;
        QVERIFY(RenderReportChart(t.Table.get(), nullptr, 7).isNull());
        t.Table->Scheduler = nullptr;
        QVERIFY(RenderReportChart(t.Table.get(), nullptr, 7).isNull());
        // An FRSL table draws without a program.
        t.Table->IsFrsl = true;
        // The program is still null here, so the FRSL flag alone makes the difference. The font
        // source is null as well and must be accepted.
        QCOMPARE(RenderReportChart(t.Table.get(), nullptr, 7).size(), QSize(630, 340));
    }
};

// These tests show widgets and draw pixmaps, so they need the full QApplication that this main
// creates.
QTEST_MAIN(TestCharts)
#include "tst_charts.moc"
