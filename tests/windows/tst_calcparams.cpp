// The calculated parameters of the user-defined measurement: their values and labels, and the
// chooser that edits the operator's choice.
#include "calcparams.h"
#include "calculatedparamwin.h"
#include "measurementdatastruct.h"
#include "templatewin.h"

#include <QCheckBox>
#include <QListWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {
QString Name(const char* name)
{
    // leftJustified counts characters after the UTF-8 decoding, so a Cyrillic letter takes one
    // place: the 24 characters of "Сопротивление R (DC), Ом" get 12 spaces. A name longer than 36
    // would stay whole.
    return QString::fromUtf8(name).leftJustified(36, QLatin1Char(' '));
}
} // namespace

// A parameter code is read by its hex digits: a leading 1 marks the word as present, then come the
// tick, the quantity, the voltage channel and the current channel. 0x11534 is a ticked P (AC),
// quantity 5, from the voltage of channel 3 and the current of channel 4. The value and text cases
// are table driven; the others click the chooser's real widgets and compare the codes it gives
// back.
class TestCalcParams : public QObject
{
    Q_OBJECT

    std::unique_ptr<TTemplateWin> Frame;
    // Lives inside Frame and goes with it, so it must not be used once Frame is reset.
    TCalculatedParamWin* Chooser = nullptr;

    // Takes at most CalcParamSlots codes, as the copy does not check the length. May be called
    // again within a test: the new frame replaces the earlier one.
    void OpenChooser(const QList<int>& stored)
    {
        Frame = std::make_unique<TTemplateWin>();
        Chooser = new TCalculatedParamWin(Frame->ui.widgetBase);
        Frame->SetContent(Chooser);
        // Slots beyond the stored codes stay 0, which stands for no parameter.
        int codes[CalcParamSlots] = {};
        for (int k = 0; k < stored.size(); ++k)
            codes[k] = stored[k];
        Chooser->SetParams(codes);
    }

    // Drops the empty slots and keeps the order of the rest, so the tests compare parameters and
    // their sequence but not where gaps lie.
    QList<int> Chosen() const
    {
        // Not initialised here: the result rests on GetParams writing every slot, the empty ones
        // too.
        int codes[CalcParamSlots];
        Chooser->GetParams(codes);
        QList<int> chosen;
        for (int code : codes) {
            if (code != 0)
                chosen << code;
        }
        return chosen;
    }

    // Six DC resistances, each with voltage and current of one channel, then six phase differences
    // that go round channels 0, 1, 2 and round 3, 4, 5. All carry the tick, 0x1000.
    static QList<int> VerificationSet()
    {
        return {
            0x11300, 0x11311, 0x11322, 0x11333, 0x11344, 0x11355, 0x11801, 0x11812, 0x11820, 0x11834, 0x11845, 0x11853};
    }

private slots:
    // Qt Test runs this after every test function and data row, so no frame outlives a case that
    // failed early.
    void cleanup()
    {
        Frame.reset();
        Chooser = nullptr;
    }

    void value_data()
    {
        // Every channel carries other readings; u gets ua and up, i gets ia and ip and, when it
        // is another channel, the voltage phase upi.
        QTest::addColumn<int>("code");
        QTest::addColumn<double>("freq");
        QTest::addColumn<double>("ua");
        QTest::addColumn<double>("up");
        QTest::addColumn<double>("ia");
        QTest::addColumn<double>("ip");
        QTest::addColumn<double>("upi");
        QTest::addColumn<double>("expected");
        // Voltage and current are in thousandths, which cancel in a ratio: 230000 / 2000 = 115.
        // Products need a division by a million, as in the S row: 230000 * 2000 / 1e6 = 460.
        QTest::newRow("Z of u's voltage and i's current")
            << 0x10001 << 50.0 << 230000.0 << 0.0 << 2000.0 << 0.0 << 0.0 << 115.0;
        QTest::newRow("Z at exactly 1 Hz") << 0x10001 << 1.0 << 230000.0 << 0.0 << 2000.0 << 0.0 << 0.0 << 115.0;
        QTest::newRow("Z below 1 Hz is 0") << 0x10001 << 0.5 << 230000.0 << 0.0 << 2000.0 << 0.0 << 0.0 << 0.0;
        // 1000 / 10 * cos(80 - 20) = 100 * 0.5 = 50.
        QTest::newRow("R (AC): cos of i's current phase minus u's voltage phase")
            << 0x10101 << 50.0 << 1000.0 << 20.0 << 10.0 << 80.0 << 0.0 << 50.0;
        // Voltage and current share channel 2 here, so upi repeats up. 100 * sin(0 - 30) = -50.
        QTest::newRow("X (AC) of a lagging current is negative")
            << 0x10222 << 50.0 << 1000.0 << 30.0 << 10.0 << 0.0 << 30.0 << -50.0;
        // 1 Hz divides the two kinds: DC quantities need a frequency below it, AC ones need it or
        // more, and the wrong side gives 0.
        QTest::newRow("R (DC) below 1 Hz") << 0x10300 << 0.5 << 500.0 << 0.0 << 100.0 << 0.0 << 0.0 << 5.0;
        QTest::newRow("R (DC) at 1 Hz is 0") << 0x10300 << 1.0 << 500.0 << 0.0 << 100.0 << 0.0 << 0.0 << 0.0;
        QTest::newRow("S in volt-amperes") << 0x10434 << 50.0 << 230000.0 << 0.0 << 2000.0 << 0.0 << 0.0 << 460.0;
        QTest::newRow("P (AC)") << 0x10555 << 50.0 << 230000.0 << 0.0 << 2000.0 << 60.0 << 0.0 << 230.0;
        QTest::newRow("Q (AC) across channels") << 0x10610 << 50.0 << 1000.0 << 10.0 << 1000.0 << 40.0 << 0.0 << 0.5;
        QTest::newRow("P (DC)") << 0x10700 << 0.0 << 10000.0 << 0.0 << 5000.0 << 0.0 << 0.0 << 50.0;
        QTest::newRow("no current gives 0") << 0x10001 << 50.0 << 230000.0 << 0.0 << 0.0 << 0.0 << 0.0 << 0.0;
        // The second channel's phase minus the first's, brought into 0 to 360: 350 - 10 = 340, and
        // in the next row 10 - 350 + 360 = 20. The frequency does not matter to it.
        QTest::newRow("phase 10 against 350") << 0x10801 << 0.0 << 0.0 << 10.0 << 0.0 << 0.0 << 350.0 << 340.0;
        QTest::newRow("phase 350 against 10") << 0x10801 << 50.0 << 0.0 << 350.0 << 0.0 << 0.0 << 10.0 << 20.0;
        QTest::newRow("equal phases give 0, not 360") << 0x10801 << 50.0 << 0.0 << 45.0 << 0.0 << 0.0 << 45.0 << 0.0;
        // At 0 Hz and with a current, so that only the channel number can make the result 0.
        QTest::newRow("voltage channel 6 is invalid") << 0x10360 << 0.0 << 500.0 << 0.0 << 100.0 << 0.0 << 0.0 << 0.0;
        QTest::newRow("quantity 9 is invalid") << 0x10900 << 50.0 << 500.0 << 0.0 << 100.0 << 0.0 << 0.0 << 0.0;
    }

    void value()
    {
        QFETCH(int, code);
        QFETCH(double, freq);
        QFETCH(double, ua);
        QFETCH(double, up);
        QFETCH(double, ia);
        QFETCH(double, ip);
        QFETCH(double, upi);
        QFETCH(double, expected);
        TMeasurementDataStruct data;
        // Filler that differs by channel and field: a value taken from the wrong place misses the
        // expected one.
        for (int k = 0; k < TMeasurementDataStruct::ChannelCount; ++k)
            data.Channels[k] = {1e7 + k, 123.0 + k, 7.0 + k, 77.0 + k};
        data.FREQ = freq;
        data.counter = 1;
        const int u = CalcParamVoltageChannel(code);
        const int i = CalcParamCurrentChannel(code);
        // The channel checks keep an invalid number, such as the 6 of one row, from indexing past
        // the array.
        if (i < TMeasurementDataStruct::ChannelCount) {
            data.Channels[i].IA = ia;
            data.Channels[i].IP = ip;
            data.Channels[i].UP = upi;
        }
        // Written after the current's channel, so that up wins over upi when both are the same
        // channel.
        if (u < TMeasurementDataStruct::ChannelCount) {
            data.Channels[u].UA = ua;
            data.Channels[u].UP = up;
        }
        // Doubles are compared with a relative tolerance, which is no help at zero: rows expecting
        // 0 need exactly 0.
        QCOMPARE(CalcParamValue(&data, code), expected);
    }

    void text_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("expected");
        QTest::newRow("R (DC), shown") << 0x11301
                                       << Name("Сопротивление R (DC), Ом")
                + QStringLiteral(" =  U [HVA (Ж)] /  I [HVB (З)]");
        QTest::newRow("X (AC) with sin") << 0x10222
                                         << Name("Реактивное сопротивление X (AC), Ом")
                + QStringLiteral(" =  U [HVC (К)] /  I [HVC (К)] * sin(φ)");
        QTest::newRow("P (AC) with cos") << 0x10534
                                         << Name("Активная мощность P (AC), Вт")
                + QStringLiteral(" =  U [LVa (Ж)] *  I [LVb (З)] * cos(φ)");
        QTest::newRow("P (DC) without angle")
            << 0x10745 << Name("Мощность P (DC), Вт") + QStringLiteral(" =  U [LVb (З)] *  I [LVc (К)]");
        QTest::newRow("phase difference")
            << 0x11801 << Name("Сдвиг фаз (U), °") + QStringLiteral(" =  ФU [HVA (Ж)] -  ФU [HVB (З)]");
        // Quantity and channels are valid, but without the leading 0x10000 the code counts as no
        // parameter.
        QTest::newRow("absent word") << 0x1301 << QString();
        QTest::newRow("current channel 6") << 0x11306 << QString();
        QTest::newRow("quantity 9") << 0x10900 << QString();
    }

    void text()
    {
        QFETCH(int, code);
        QFETCH(QString, expected);
        QCOMPARE(CalcParamText(code), expected);
    }

    void chooserShowsTheStoredChoiceAndReadsItBack()
    {
        OpenChooser({0x10001, 0x11322});
        QCOMPARE(Chooser->tableWidget_Params->rowCount(), 2);
        QCOMPARE(Chooser->tableWidget_Params->item(1, 1)->text(), CalcParamText(0x11322));
        // Column 0 holds the tick as a check box, column 1 the text. Ticking it turns 0x10001 into
        // 0x11001 on reading back.
        auto* box = qobject_cast<QCheckBox*>(Chooser->tableWidget_Params->cellWidget(0, 0));
        QVERIFY(box && !box->isChecked());
        box->setChecked(true);
        QCOMPARE(Chosen(), (QList<int>{0x11001, 0x11322}));
    }

    // Adding a parameter that is there unticked ticks it; no second row.
    void addTicksAnExistingRow()
    {
        OpenChooser({0x10001, 0x10534});
        // List rows match the code's digits: 5, 3 and 4 pick 0x10534, which is already in the
        // second row.
        Chooser->listWidgetUnits->setCurrentRow(5);
        Chooser->listWidgetU->setCurrentRow(3);
        Chooser->listWidgetI->setCurrentRow(4);
        Chooser->toolButton_Add->click();
        QCOMPARE(Chosen(), (QList<int>{0x10001, 0x11534}));
        // Another current channel makes another parameter, so this one gets its own row, ticked
        // from the start.
        Chooser->listWidgetI->setCurrentRow(5);
        Chooser->toolButton_Add->click();
        QCOMPARE(Chosen(), (QList<int>{0x10001, 0x11534, 0x11535}));
    }

    // The verification set: exactly its twelve parameters ticked, in its order after the rows
    // that were there, which stay unticked.
    void verificationSetTicksItsTwelve()
    {
        OpenChooser({0x11001, 0x10300});
        Chooser->toolButton_AddMethrology->click();
        // 0x11001 is not in the set and loses its tick. 0x10300 is the set's first and is ticked
        // where it stands, so only the other eleven are appended.
        QList<int> expected{0x10001, 0x11300};
        expected << VerificationSet().mid(1);
        QCOMPARE(Chosen(), expected);
    }

    // Twenty rows are the limit: the set unticks them all and adds nothing, nor does Add.
    void fullChooserTakesNoNewParameter()
    {
        // Quantities 0, 1, 2 and 4, none of the set's.
        const int quantities[] = {0, 1, 2, 4};
        QList<int> stored;
        // Six channels for each quantity, voltage and current alike, keep the codes distinct: k =
        // 8 gives 0x11122, and the last, k = 19, gives 0x11411.
        for (int k = 0; k < CalcParamSlots; ++k)
            stored << (0x11000 | quantities[k / 6] << 8 | (k % 6) << 4 | (k % 6));
        OpenChooser(stored);
        Chooser->toolButton_AddMethrology->click();
        QList<int> unticked;
        for (int code : stored)
            unticked << (code & ~CalcParam_Checked);
        QCOMPARE(Chosen(), unticked);
        // Quantity 8 is in no stored row, so whatever channels are current, Add would need a new
        // row.
        Chooser->listWidgetUnits->setCurrentRow(8);
        Chooser->toolButton_Add->click();
        QCOMPARE(Chosen(), unticked);
    }

    void deleteButtons()
    {
        OpenChooser({});
        QVERIFY(!Chooser->toolButton_Del->isEnabled());
        QVERIFY(!Chooser->toolButton_DelAll->isEnabled());
        OpenChooser({0x11001, 0x10002, 0x11003, 0x10004});
        QVERIFY(Chooser->toolButton_Del->isEnabled());
        Chooser->toolButton_DelNonMarked->click();
        QCOMPARE(Chosen(), (QList<int>{0x11001, 0x11003}));
        // The unticked rows are gone by now, so row 1 is 0x11003.
        Chooser->tableWidget_Params->setCurrentCell(1, 1);
        Chooser->toolButton_Del->click();
        QCOMPARE(Chosen(), (QList<int>{0x11001}));
        Chooser->toolButton_DelAll->click();
        QCOMPARE(Chosen(), QList<int>());
        QVERIFY(!Chooser->toolButton_Del->isEnabled());
        QVERIFY(!Chooser->toolButton_DelNonMarked->isEnabled());
    }
};

// Makes the QApplication that the widgets need. The moc include after it is required because the
// Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestCalcParams)
#include "tst_calcparams.moc"
