/*
 * Checks the functions and classes that place, label, format and average vibration points, and the
 * warning text given before a save. A slot with _data appended to a test's name runs before that
 * test and fills the table whose columns QFETCH then reads, one row at a time. The tests share the
 * global AppLocale: it is set before the first test, and valueText, which changes it, puts it
 * back.
 */
#include "appconfigstruct.h"
#include "vibrationpointlist.h"
#include "vibrationpoints.h"

#include <QtTest>

// The vibration window's points: box places, captions, value texts, averaging and the doubts
// raised before a save.
class TestVibrationPoints : public QObject
{
    Q_OBJECT

    static TVibrationSample Sample(int k)
    {
        // Each amplitude is k times the harmonic's one-based number, so averages can be worked out
        // by hand: for k = 3 the first amplitude is 3 and the sixteenth is 48.
        TVibrationSample sample;
        sample.Rms = k;
        for (size_t j = 0; j < sample.Spectrum.size(); ++j)
            sample.Spectrum[j] = k * double(j + 1);
        return sample;
    }

private slots:
    void initTestCase()
    {
        // The expected warnings write frequencies with a decimal comma, so the locale is fixed
        // here and not taken from the machine that runs the tests.
        AppLocale = QLocale(QLocale::Russian);
        AppLocale.setNumberOptions(QLocale::OmitGroupSeparator);
    }

    // A box is 65 by 37 and columns stand 80 apart. With a width of 400 the centre is 200: the
    // left column begins 72 before it, at 128, and the right one 8 after it, at 208. Even points
    // go to the upper row and odd ones to the lower, so point 3 of four lands at (208, 163), where
    // 163 is 200 - 37.
    void boxRect_data()
    {
        QTest::addColumn<int>("point");
        QTest::addColumn<bool>("second");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("top");
        QTest::addColumn<QRect>("expected");
        // Four points: two just left and two just right of the centre line.
        QTest::newRow("4: 0 above left") << 0 << false << 4 << 400 << 200 << 0 << QRect(128, 0, 65, 37);
        QTest::newRow("4: 1 below left") << 1 << false << 4 << 400 << 200 << 0 << QRect(128, 163, 65, 37);
        QTest::newRow("4: 2 above right") << 2 << false << 4 << 400 << 200 << 0 << QRect(208, 0, 65, 37);
        QTest::newRow("4: 3 below right") << 3 << false << 4 << 400 << 200 << 0 << QRect(208, 163, 65, 37);
        // Twelve points: 0 and 1 at the far left, 10 and 11 at the far right; an odd height
        // puts the lower row on the even line below it.
        QTest::newRow("12: 0 far left") << 0 << false << 12 << 1000 << 201 << 5 << QRect(268, 5, 65, 37);
        // Width 1000 puts the centre at 500, so point 4 begins at 500 - 72 = 428 and point 0 two
        // columns further left, at 268. Top 5 moves the upper row; the lower row still begins at
        // 163, from the height 201 taken down to 200 less the box height 37.
        QTest::newRow("12: 4 next to centre") << 4 << false << 12 << 1000 << 201 << 5 << QRect(428, 5, 65, 37);
        QTest::newRow("12: 5 next to centre") << 5 << false << 12 << 1000 << 201 << 5 << QRect(428, 163, 65, 37);
        QTest::newRow("12: 6 right of centre") << 6 << false << 12 << 1000 << 201 << 5 << QRect(508, 5, 65, 37);
        QTest::newRow("12: 11 far right") << 11 << false << 12 << 1000 << 201 << 5 << QRect(668, 163, 65, 37);
        // The second measurement stands 40 pixels further in.
        QTest::newRow("second above") << 0 << true << 4 << 400 << 200 << 0 << QRect(128, 40, 65, 37);
        QTest::newRow("second below") << 3 << true << 4 << 400 << 200 << 0 << QRect(208, 123, 65, 37);
        // One point has no half to place it by: the box stays.
        QTest::newRow("one point") << 0 << false << 1 << 400 << 200 << 0 << QRect(1, 2, 3, 4);
    }

    void boxRect()
    {
        QFETCH(int, point);
        QFETCH(bool, second);
        QFETCH(int, count);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, top);
        QFETCH(QRect, expected);
        // The last argument comes back unchanged when no place can be worked out. No other row
        // expects (1, 2, 3, 4), so that case cannot be mistaken for a computed place.
        QCOMPARE(VibrationPointBoxRect(point, second, count, width, height, top, QRect(1, 2, 3, 4)), expected);
    }

    // The picture stands between the rows of boxes in use, over the full width, and no box of those
    // rows (nor of the outer rows, in comparison) covers it.
    void schemeRect_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("second");
        QTest::addColumn<int>("height");
        QTest::addColumn<QRect>("expected");
        QTest::newRow("4 points") << 4 << false << 200 << QRect(0, 37, 400, 126);
        QTest::newRow("12 points, odd height") << 12 << false << 245 << QRect(0, 37, 400, 170);
        QTest::newRow("comparison") << 4 << true << 200 << QRect(0, 77, 400, 46);
        // In comparison the inner upper boxes end at 40 + 37 = 77 and, at height 150, the inner
        // lower ones begin at 150 - 37 - 40 = 73. No room is left between them, so the picture
        // takes the whole area. At height 200 the gap runs from 77 to 123, which is 46.
        QTest::newRow("comparison, low area") << 4 << true << 150 << QRect(0, 0, 400, 150);
        QTest::newRow("one point") << 1 << false << 200 << QRect(0, 0, 400, 200);
    }

    void schemeRect()
    {
        QFETCH(int, count);
        QFETCH(bool, second);
        QFETCH(int, height);
        QFETCH(QRect, expected);
        const QRect scheme = VibrationSchemeRect(count, second, 400, height, 0);
        QCOMPARE(scheme, expected);
        // A picture that takes the whole area is bound to overlap boxes, so the check that follows
        // applies only where a gap was found.
        if (scheme.height() == height)
            return;
        for (int point = 0; point < count; ++point) {
            for (bool inner : {false, true}) {
                if (inner && !second)
                    continue;
                const QRect box = VibrationPointBoxRect(point, inner, count, 400, height, 0, QRect());
                QVERIFY2(!box.intersects(scheme), qPrintable(QStringLiteral("point %1").arg(point)));
            }
        }
    }

    // The first half of the points is the HV side with the phases going up, the second half the LV
    // side with the phases going back down, two points to a phase. Of twelve, points 5 and 6 are
    // both in phase C, while point 11 is back at phase A.
    void caption_data()
    {
        QTest::addColumn<int>("point");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("notation");
        QTest::addColumn<QString>("expected");
        QTest::newRow("12: first") << 0 << 12 << 0 << "A ВН Верх";
        QTest::newRow("12: last HV") << 5 << 12 << 0 << "C ВН Низ";
        QTest::newRow("12: first LV") << 6 << 12 << 0 << "c НН Верх";
        QTest::newRow("12: last") << 11 << 12 << 0 << "a НН Низ";
        QTest::newRow("12: notation 2") << 7 << 12 << 2 << "X3 НН Низ";
        QTest::newRow("4: phase A only") << 2 << 4 << 0 << "a НН Верх";
        QTest::newRow("4: notation 1") << 1 << 4 << 1 << "1U ВН Низ";
        QTest::newRow("unknown notation reads as 0") << 3 << 12 << 7 << "B ВН Низ";
        QTest::newRow("beyond the points") << 12 << 12 << 0 << "";
        // A file may name 20 points: phases beyond C have no terminal, and nothing is read
        // outside the table.
        QTest::newRow("20: no terminal") << 9 << 20 << 0 << " ВН Низ";
    }

    void caption()
    {
        QFETCH(int, point);
        QFETCH(int, count);
        QFETCH(int, notation);
        QFETCH(QString, expected);
        QCOMPARE(VibrationPointCaption(point, count, notation), expected);
    }

    void valueText_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("one decimal") << "ru" << 188.34 << "188,3";
        QTest::newRow("whole number keeps its decimal") << "ru" << 10.0 << "10,0";
        QTest::newRow("zero") << "ru" << 0.0 << "0,0";
        QTest::newRow("no group separator") << "ru" << 1234.56 << "1234,6";
        QTest::newRow("point locale") << "C" << 12.0 << "12.0";
    }

    void valueText()
    {
        QFETCH(QString, locale);
        QFETCH(double, value);
        QFETCH(QString, expected);
        const QLocale saved = AppLocale;
        AppLocale = QLocale(locale);
        AppLocale.setNumberOptions(QLocale::OmitGroupSeparator);
        const QString text = FormatVibrationValue(value);
        // Put back before the comparison, because a failing QCOMPARE returns at once and would
        // leave the changed locale to the tests that follow.
        AppLocale = saved;
        QCOMPARE(text, expected);
    }

    // Measurement k of a point has RMS k and harmonic j the amplitude k·(j + 1).
    void ringMeans_data()
    {
        // The ring keeps at most ten measurements, so with 12 made the mean covers 3 to 12, which
        // is 7.5, and with 25 made it covers 16 to 25, which is 20.5. Zero or fewer averages means
        // running on without an end, so such a point is not finished however many were made.
        QTest::addColumn<int>("averages");
        QTest::addColumn<int>("made");
        QTest::addColumn<double>("mean");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("finished");
        QTest::newRow("3 after 2") << 3 << 2 << 1.5 << 2 << false;
        QTest::newRow("3 after 3") << 3 << 3 << 2.0 << 3 << true;
        QTest::newRow("1: the latest") << 1 << 4 << 4.0 << 1 << true;
        QTest::newRow("0: the last ten, never done") << 0 << 12 << 7.5 << 10 << false;
        QTest::newRow("negative: continuous") << -1 << 30 << 25.5 << 10 << false;
        QTest::newRow("25 after 12") << 25 << 12 << 7.5 << 10 << false;
        QTest::newRow("25 after 25: done") << 25 << 25 << 20.5 << 10 << true;
    }

    void ringMeans()
    {
        QFETCH(int, averages);
        QFETCH(int, made);
        QFETCH(double, mean);
        QFETCH(int, count);
        QFETCH(bool, finished);
        TVibrationRing ring;
        ring.Reset(VibrationRingSize(averages));
        QCOMPARE(ring.Count(), 0);
        for (int k = 1; k <= made; ++k)
            ring.Insert(Sample(k));
        const TVibrationSample result = ring.Mean();
        QCOMPARE(ring.Count(), count);
        QCOMPARE(result.Rms, mean);
        QCOMPARE(result.Spectrum[0], mean);
        QCOMPARE(result.Spectrum[15], mean * 16);
        // Finished is judged from the number made and not from the ring's count, which stops at
        // ten and could not reach 25.
        QCOMPARE(VibrationPointFinished(averages, made), finished);
    }

    // Each letter a point: m measured, - never measured, r read but with no measurement
    // averaged, l a low RMS value, n no main harmonic.
    void saveWarning_data()
    {
        // The texts number points from 1 and give each kind of doubt its own line. The main
        // harmonic lies at twice the given frequency, so 60 Hz is reported as 120,000000 Гц.
        QTest::addColumn<QString>("points");
        QTest::addColumn<double>("frequency");
        QTest::addColumn<QString>("expected");
        QTest::newRow("all good") << "mmmm" << 50.0 << "";
        QTest::newRow("missing and low") << "m-l--mmmmmmm" << 50.0
                                         << "Точки 2, 4, 5 не измерены.\nВ точках 3 низкое значение СКЗ вибрации.\n";
        QTest::newRow("read without averages is not measured") << "mrmm" << 50.0 << "Точки 2 не измерены.\n";
        QTest::newRow("no main harmonic")
            << "nmmn" << 60.0 << "В точках 1, 4 отсутствует основной сигнал с частотой 120,000000 Гц.\n";
        QTest::newRow("a point counts once") << "-ln" << 50.0
                                             << "Точки 1 не измерены.\nВ точках 2 низкое значение СКЗ вибрации.\n"
                                                "В точках 3 отсутствует основной сигнал с частотой 100,000000 Гц.\n";
    }

    void saveWarning()
    {
        QFETCH(QString, points);
        QFETCH(double, frequency);
        QFETCH(QString, expected);
        TVibrationPointList list;
        list.Resize(int(points.size()));
        for (int i = 0; i < points.size(); ++i) {
            TVibrationPoint& point = *list.Point(i);
            const QChar kind = points.at(i);
            if (kind == QLatin1Char('-'))
                continue;
            point.Readed = true;
            point.Averages = kind == QLatin1Char('r') ? 0 : 2;
            point.RMS = kind == QLatin1Char('l') ? 0.05 : 1.5;
            // A low point also lacks its main harmonic: the RMS doubt is the one told.
            point.Spectrum[1] = kind == QLatin1Char('n') || kind == QLatin1Char('l') ? 0.05 : 0.8;
        }
        QCOMPARE(VibrationSaveWarning(list, int(points.size()), frequency), expected);
    }
};

// QTEST_MAIN supplies main and runs the private slots in turn. The moc file is included after it
// because a Q_OBJECT class declared in a .cpp file needs its generated code compiled together with
// it.
QTEST_MAIN(TestVibrationPoints)
#include "tst_vibrationpoints.moc"
