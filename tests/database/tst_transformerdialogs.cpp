/*
 * Drives the tap voltage window and the no-load parameter window the way an operator does, each as
 * the content of a template frame, and checks labels, limits, calculations and the values read
 * back. Two small fixtures build a frame with its window, so every test starts from fresh widgets.
 * Data goes in through SetVoltages or SetParams, is changed through the spin boxes, table cells
 * and buttons, and comes out through GetVoltages or GetParams. Rows from the `_data` slots feed
 * the slots of the same name, and a script prepared beforehand handles the message a refused
 * calculation shows.
 */
#include "appconfigstruct.h"
#include "dbtestkit.h"
#include "modaldriver.h"
#include "noloadparamswin.h"
#include "oltcvoltageswin.h"
#include "templatewin.h"

#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QTableWidget>
#include <QtTest>

#include <memory>
#include <vector>

namespace {
// Frame must stay declared before Win: members are initialized in declaration order, and Win is
// built on Frame's widgetBase. Win is a plain pointer that this struct does not delete, so it must
// not be used after Frame is gone.
struct TTapWindow {
    TTapWindow()
        : Frame(std::make_unique<TTemplateWin>())
        , Win(new TOLTCVoltagesWin(Frame->ui.widgetBase))
    {
        Frame->SetContent(Win);
        // The frame shows its new content from the event loop.
        QCoreApplication::processEvents();
    }
    // Reads the single column from top to bottom as displayed text. Each row must already have an
    // item, because item() returns null for an empty cell and the result is dereferenced, so call
    // this after SetVoltages has filled the table.
    QStringList Cells() const
    {
        QStringList cells;
        for (int row = 0; row < Win->ui.tableWidgetVoltages->rowCount(); ++row)
            cells << Win->ui.tableWidgetVoltages->item(row, 0)->text();
        return cells;
    }
    std::unique_ptr<TTemplateWin> Frame;
    TOLTCVoltagesWin* Win;
};

struct TNoLoadWindow {
    TNoLoadWindow()
        : Frame(std::make_unique<TTemplateWin>())
        , Win(new TNoLoadParamsWin(Frame->ui.widgetBase))
    {
        Frame->SetContent(Win);
        // Needed for the same reason as in TTapWindow: the content is put on show from the event
        // loop, and checks of visibility would otherwise run too early.
        QCoreApplication::processEvents();
    }
    std::unique_ptr<TTemplateWin> Frame;
    TNoLoadParamsWin* Win;
};

// Formats expected numbers with the application locale so they can be compared with cell texts.
// Six significant digits keep values below a million in plain notation: 110000 stays whole, while
// 1000000 would turn into exponent form.
QStringList Texts(const std::vector<double>& values)
{
    QStringList texts;
    for (double value : values)
        texts << AppLocale.toString(value, 'g', 6);
    return texts;
}
} // namespace

class TestTransformerDialogs : public QObject
{
    Q_OBJECT
private slots:
    void tapFormAndFrame()
    {
        TTapWindow tap;
        QCOMPARE(tap.Win->objectName(), QStringLiteral("TOLTCVoltagesWin"));
        QCOMPARE(tap.Win->whatsThis(), QStringLiteral("Добавление нового объекта испытаний в базу данных"));
        struct TLimits {
            QDoubleSpinBox* Box;
            double Min, Max, Step;
            int Decimals;
            double Initial;
        };
        // Columns are box, minimum, maximum, step, decimals and the value before any SetVoltages
        // call.
        const TLimits limits[] = {{tap.Win->ui.doubleSpinBoxVoltageNominal, 2, 10000000, 10, 2, 115000},
            {tap.Win->ui.doubleSpinBoxVoltage1, 3, 10000000, 10, 2, 133420},
            {tap.Win->ui.doubleSpinBoxVoltageN, 1, 10000000, 10, 2, 96580},
            {tap.Win->ui.doubleSpinBoxPercent, 0, 10, 0.01, 4, 1}};
        for (const TLimits& l : limits) {
            QCOMPARE(l.Box->minimum(), l.Min);
            QCOMPARE(l.Box->maximum(), l.Max);
            QCOMPARE(l.Box->singleStep(), l.Step);
            QCOMPARE(l.Box->decimals(), l.Decimals);
            QCOMPARE(l.Box->value(), l.Initial);
        }
        QCOMPARE(tap.Win->ui.label_Title_2->text(), QStringLiteral("Расчёт напряжений, В"));
        for (int id : {TemplateButton_Ok, TemplateButton_Cancel, TemplateButton_Keyboard})
            QVERIFY(tap.Frame->Buttons[id]->isEnabled());
        QVERIFY(!tap.Frame->Buttons[TemplateButton_Database]->isEnabled());
    }

    // Qt Test runs the slot without the `_data` suffix once per row, so the two names must stay
    // matched. Types 1, 2 and 3 pick a wording; the row with 7 shows that another number leaves
    // the title without a switch name but with its trailing space.
    void tapTitleLabelsAndStartValues_data()
    {
        QTest::addColumn<int>("switchType");
        QTest::addColumn<QString>("title");
        QTest::newRow("OLTC") << 1 << "Обмотка ВН: Напряжения РПН";
        QTest::newRow("NLTC") << 2 << "Обмотка ВН: Напряжения ПБВ";
        QTest::newRow("both") << 3 << "Обмотка ВН: Напряжения РПН и ПБВ";
        QTest::newRow("other") << 7 << "Обмотка ВН: Напряжения ";
    }
    void tapTitleLabelsAndStartValues()
    {
        QFETCH(int, switchType);
        QFETCH(QString, title);
        TTapWindow tap;
        // Only the two end elements are zero, which is what makes the window work out its own
        // start values for them: 100000 * 1.1 = 110000 and 100000 * 0.9 = 90000.
        double values[5] = {0, 100000, 100000, 100000, 0};
        // The count 5 and the nominal position 2 are counted from 1; both return in the label
        // texts below.
        tap.Win->SetVoltages(QStringLiteral("ВН"), switchType, 5, 2, values, 100000);
        QCOMPARE(tap.Win->windowTitle(), title);
        QCOMPARE(tap.Win->ui.label_Title->text(), title);
        QCOMPARE(tap.Win->ui.label_PosNominal->text(), QStringLiteral("Напряжение в номинальном\nположении 2"));
        QCOMPARE(tap.Win->ui.label_Pos1->text(), QStringLiteral("Напряжение в\nположении 1, В"));
        QCOMPARE(tap.Win->ui.label_PosN->text(), QStringLiteral("Напряжение в\nположении 5, В"));
        // Empty end positions start at 1.1 and 0.9 times the nominal voltage.
        QCOMPARE(tap.Win->ui.doubleSpinBoxVoltage1->value(), 110000.0);
        QCOMPARE(tap.Win->ui.doubleSpinBoxVoltageN->value(), 90000.0);
        QCOMPARE(tap.Win->ui.doubleSpinBoxVoltageNominal->value(), 100000.0);
        QTableWidget* table = tap.Win->ui.tableWidgetVoltages;
        QCOMPARE(table->rowCount(), 5);
        QCOMPARE(table->columnCount(), 1);
        QCOMPARE(table->horizontalHeaderItem(0)->text(), QStringLiteral(" Напряжение, В "));
        // Header index 3 is position 4, since rows count from 0 and positions from 1. For the same
        // reason nominal position 2 is expected as current row 1.
        QCOMPARE(table->verticalHeaderItem(3)->text(), QStringLiteral(" Положение 4 "));
        QCOMPARE(table->currentRow(), 1);
        QCOMPARE(table->item(1, 0)->textAlignment(), int(Qt::AlignRight | Qt::AlignVCenter));
    }

    void tapCalculations_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("nominal");
        QTest::addColumn<double>("u");
        QTest::addColumn<double>("u1");
        QTest::addColumn<double>("un");
        QTest::addColumn<double>("percent");
        QTest::addColumn<bool>("byPercent");
        QTest::addColumn<QString>("message");
        QTest::addColumn<std::vector<double>>("rows");
        QTest::addColumn<double>("percentAfter");

        // Each side of the nominal position is divided evenly: (110000 - 100000) / 2 gives 5000
        // per step above it, and the same below. As a share of 100000 that is the 5 % expected in
        // the percent box.
        QTest::newRow("by voltage, middle") << 5 << 3 << 100000.0 << 110000.0 << 90000.0 << 1.0 << false << ""
                                            << std::vector<double>{110000, 105000, 100000, 95000, 90000} << 5.0;
        // With the nominal position first there is nothing above it, so 150000 does not reach the
        // table and the rows run from 100000 to 80000. The percentage still follows both entered
        // ends: (150000 - 80000) / 2 = 35000, or 35 %, which the box cuts to its maximum of 10.
        QTest::newRow("by voltage, nominal first")
            << 3 << 1 << 100000.0 << 150000.0 << 80000.0 << 1.0 << false << ""
            << std::vector<double>{100000, 90000, 80000} << 10.0; // 35 % clamped to the box
        // The mirror case: 50000 stays out of the table, yet (120000 - 50000) / 2 again gives 35
        // %, cut to 10.
        QTest::newRow("by voltage, nominal last") << 3 << 3 << 100000.0 << 120000.0 << 50000.0 << 1.0 << false << ""
                                                  << std::vector<double>{120000, 110000, 100000} << 10.0;
        QTest::newRow("two positions") << 2 << 1 << 100000.0 << 100000.0 << 90000.0 << 1.0 << false << ""
                                       << std::vector<double>{100000, 90000} << 10.0;
        // 99000 lies below the nominal 100000, so the calculation is refused: the table keeps its
        // seed values 1, 2, 3 and the percentage stays at 1.
        QTest::newRow("position 1 below nominal")
            << 3 << 2 << 100000.0 << 99000.0 << 90000.0 << 1.0 << false
            << "Напряжение Положения 1 должно быть больше или равно напряжения Номинального Положения !"
            << std::vector<double>{1, 2, 3} << 1.0;
        QTest::newRow("last position above nominal")
            << 3 << 2 << 100000.0 << 110000.0 << 101000.0 << 1.0 << false
            << "Напряжение Положения 3 должно быть меньше или равно напряжения Номинального Положения !"
            << std::vector<double>{1, 2, 3} << 1.0;
        // One step is 1.5 % of 100000, or 1500, so position 1, two steps above nominal, gets
        // 103000. The entered 3 and 1 are the minimums of their boxes and must be overwritten by
        // the result.
        QTest::newRow("by percent") << 5 << 3 << 100000.0 << 3.0 << 1.0 << 1.5 << true << ""
                                    << std::vector<double>{103000, 101500, 100000, 98500, 97000} << 1.5;
        QTest::newRow("by percent 0") << 3 << 2 << 100000.0 << 3.0 << 1.0 << 0.0 << true << ""
                                      << std::vector<double>{100000, 100000, 100000} << 0.0;
    }
    void tapCalculations()
    {
        QFETCH(int, count);
        QFETCH(int, nominal);
        QFETCH(double, u);
        QFETCH(double, u1);
        QFETCH(double, un);
        QFETCH(double, percent);
        QFETCH(bool, byPercent);
        QFETCH(QString, message);
        QFETCH(std::vector<double>, rows);
        QFETCH(double, percentAfter);
        TTapWindow tap;
        // Seeds the table with 1, 2, 3 and so on, values no calculation here produces, so an
        // untouched table can be told from a recalculated one. The length of rows must equal
        // count, since SetVoltages gets only a bare pointer.
        std::vector<double> values(rows.size());
        for (size_t i = 0; i < values.size(); ++i)
            values[i] = i + 1;
        tap.Win->SetVoltages(QStringLiteral("ВН"), 1, count, nominal, values.data(), u);
        // The inputs go in after SetVoltages, because that call can put start values of its own
        // into the end boxes.
        tap.Win->ui.doubleSpinBoxVoltage1->setValue(u1);
        tap.Win->ui.doubleSpinBoxVoltageN->setValue(un);
        tap.Win->ui.doubleSpinBoxPercent->setValue(percent);
        QStringList messages;
        {
            // The script has to exist before the click, since the message appears while click() is
            // still running. An empty list stands for a calculation that should show no message.
            TModalScript expect(
                message.isEmpty() ? QList<TModalExpectation>{} : QList<TModalExpectation>{ExpectMessage(&messages)});
            (byPercent ? tap.Win->ui.pushButtonCalcByPercent : tap.Win->ui.pushButtonCalcByVoltage)->click();
        }
        QCOMPARE(messages, message.isEmpty() ? QStringList() : QStringList{message});
        QCOMPARE(tap.Cells(), message.isEmpty() ? Texts(rows) : QStringList({"1", "2", "3"}));
        QCOMPARE(tap.Win->ui.doubleSpinBoxPercent->value(), percentAfter);
        // Calculation by percent also writes the end voltages back into their boxes, so they must
        // match the first and last table rows.
        if (byPercent) {
            QCOMPARE(tap.Win->ui.doubleSpinBoxVoltage1->value(), rows.front());
            QCOMPARE(tap.Win->ui.doubleSpinBoxVoltageN->value(), rows.back());
        }
    }

    void tapTableIsReadBack()
    {
        TTapWindow tap;
        double values[4] = {121000, 115000, 109000, 103000};
        tap.Win->SetVoltages(QStringLiteral("НН"), 2, 4, 2, values, 115000);
        QTableWidget* table = tap.Win->ui.tableWidgetVoltages;
        // Text that is not a number must come back as 0 without failing the whole read.
        table->item(2, 0)->setText(QStringLiteral("no number"));
        // The fifth element is a guard: GetVoltages is asked for 4 values, and -1 must survive to
        // show that it writes no further.
        double out[5] = {0, 0, 0, 0, -1};
        QVERIFY(tap.Win->GetVoltages(4, out));
        QCOMPARE(out[0], 121000.0);
        QCOMPARE(out[2], 0.0);
        QCOMPARE(out[3], 103000.0);
        QCOMPARE(out[4], -1.0);
    }

    void tapCellBeingTypedIsNotLostOnOk()
    {
        TTapWindow tap;
        // The frame must be shown, because isVisible() below is true only when the parent widgets
        // are visible too.
        tap.Frame->show();
        double values[3] = {121000, 115000, 109000};
        tap.Win->SetVoltages(QStringLiteral("ВН"), 1, 3, 2, values, 115000);
        QTableWidget* table = tap.Win->ui.tableWidgetVoltages;
        table->setCurrentCell(0, 0);
        table->editItem(table->item(0, 0));
        QLineEdit* editor = nullptr;
        // The table may hold other line edits, so the visible one is taken as the open cell
        // editor.
        for (QLineEdit* open : table->findChildren<QLineEdit*>()) {
            if (open->isVisible())
                editor = open;
        }
        QVERIFY(editor);
        // The text now exists only in the editor; the cell item still holds the old value.
        // GetVoltages must therefore take over the open edit before reading, or out[0] would be
        // 121000.
        editor->setText(QStringLiteral("125000"));
        double out[3] = {};
        tap.Win->GetVoltages(3, out);
        QCOMPARE(out[0], 125000.0);
    }

    void noLoadForm()
    {
        TNoLoadWindow noLoad;
        auto& ui = noLoad.Win->ui;
        QCOMPARE(noLoad.Win->windowTitle(), QStringLiteral("Заводские данные параметров холостого хода (ХХ)"));
        for (QDoubleSpinBox* box : {ui.doubleSpinBox_LosesAB, ui.doubleSpinBox_LosesBC, ui.doubleSpinBox_LosesCA}) {
            QCOMPARE(box->minimum(), 0.0);
            QCOMPARE(box->maximum(), 10000.0);
            QCOMPARE(box->decimals(), 3);
        }
        for (QDoubleSpinBox* box : {ui.doubleSpinBox_RatioAB, ui.doubleSpinBox_RatioBC, ui.doubleSpinBox_RatioCA}) {
            QCOMPARE(box->maximum(), 10.0);
            QCOMPARE(box->singleStep(), 0.1);
            QCOMPARE(box->decimals(), 3);
        }
        QVERIFY(!noLoad.Frame->Buttons[TemplateButton_Database]->isEnabled());
        QVERIFY(noLoad.Frame->Buttons[TemplateButton_Ok]->isEnabled());
    }

    // Each ratio label is a pair over the next one, wrapping from the last to the first. Marking 9
    // matches none of the three known ones and gives the same labels as 0.
    void noLoadLabelsFollowTheMarking_data()
    {
        QTest::addColumn<int>("marking");
        QTest::addColumn<QStringList>("pairs");
        QTest::addColumn<QStringList>("ratios");
        QTest::newRow("GOST") << 0 << QStringList{"a-b", "b-c", "c-a"}
                              << QStringList{"a-b / b-c", "b-c / c-a", "c-a / a-b"};
        QTest::newRow("IEC") << 1 << QStringList{"2U-2V", "2V-2W", "2W-2U"}
                             << QStringList{"2U-2V / 2V-2W", "2V-2W / 2W-2U", "2W-2U / 2U-2V"};
        QTest::newRow("IEEE") << 2 << QStringList{"X1-X2", "X2-X3", "X3-X1"}
                              << QStringList{"X1-X2 / X2-X3", "X2-X3 / X3-X1", "X3-X1 / X1-X2"};
        QTest::newRow("none") << 9 << QStringList{"a-b", "b-c", "c-a"}
                              << QStringList{"a-b / b-c", "b-c / c-a", "c-a / a-b"};
    }
    void noLoadLabelsFollowTheMarking()
    {
        QFETCH(int, marking);
        QFETCH(QStringList, pairs);
        QFETCH(QStringList, ratios);
        TNoLoadWindow noLoad;
        TObjectParams::TNoLoadParamsStruct params;
        noLoad.Win->SetParams(&params, true, marking);
        auto& ui = noLoad.Win->ui;
        // The extra parentheses keep the commas inside the braces from being taken as separators
        // of macro arguments.
        QCOMPARE((QStringList{ui.label_Loses_AB->text(), ui.label_Loses_BC->text(), ui.label_Loses_CA->text()}), pairs);
        QCOMPARE(
            (QStringList{ui.label_Ratio_AB->text(), ui.label_Ratio_BC->text(), ui.label_Ratio_CA->text()}), ratios);
    }

    // The same input is shown as three-phase and then as single-phase, each in a new window so
    // that no visibility or value carries over. The first pass expects the spin boxes to cut 12000
    // to 10000 and 11 to 10; the second expects only the AB loss to remain in use.
    void noLoadThreePhaseAndSinglePhase()
    {
        TObjectParams::TNoLoadParamsStruct params;
        params.NoLoad_Loses[0] = 12000; // above the box
        params.NoLoad_Loses[1] = 20.5;
        params.NoLoad_Loses[2] = 30.25;
        params.NoLoad_Ratio[0] = 1.1;
        params.NoLoad_Ratio[1] = 0.9;
        params.NoLoad_Ratio[2] = 11; // above the box

        {
            TNoLoadWindow noLoad;
            noLoad.Frame->show();
            noLoad.Win->SetParams(&params, true, 0);
            QVERIFY(noLoad.Win->ui.doubleSpinBox_RatioCA->isVisible());
            TObjectParams::TNoLoadParamsStruct out;
            QVERIFY(noLoad.Win->GetParams(&out, true));
            QCOMPARE(out.NoLoad_Loses[0], 10000.0);
            QCOMPARE(out.NoLoad_Loses[1], 20.5);
            QCOMPARE(out.NoLoad_Loses[2], 30.25);
            QCOMPARE(out.NoLoad_Ratio[0], 1.1);
            QCOMPARE(out.NoLoad_Ratio[1], 0.9);
            QCOMPARE(out.NoLoad_Ratio[2], 10.0);
            // A null target must be reported as false rather than written to.
            QVERIFY(!noLoad.Win->GetParams(nullptr, true));
        }
        {
            TNoLoadWindow noLoad;
            noLoad.Frame->show();
            noLoad.Win->SetParams(&params, false, 0);
            auto& ui = noLoad.Win->ui;
            QVERIFY(ui.label_Loses->isVisible());
            QVERIFY(ui.doubleSpinBox_LosesAB->isVisible());
            // The list type is spelled out because labels and spin boxes have different pointer
            // types, from which no common element type could be deduced.
            for (QWidget* hidden : std::initializer_list<QWidget*>{ui.label_Ratio, ui.label_Loses_AB, ui.label_Loses_BC,
                     ui.label_Loses_CA, ui.label_Ratio_AB, ui.label_Ratio_BC, ui.label_Ratio_CA,
                     ui.doubleSpinBox_LosesBC, ui.doubleSpinBox_LosesCA, ui.doubleSpinBox_RatioAB,
                     ui.doubleSpinBox_RatioBC, ui.doubleSpinBox_RatioCA})
                QVERIFY2(!hidden->isVisible(), qPrintable(hidden->objectName()));
            ui.doubleSpinBox_LosesAB->setValue(42);
            // Starts as a copy of the filled params, so the zeros expected below can only come
            // from GetParams clearing the fields that single-phase mode does not use.
            TObjectParams::TNoLoadParamsStruct out = params;
            QVERIFY(noLoad.Win->GetParams(&out, false));
            QCOMPARE(out.NoLoad_Loses[0], 42.0);
            for (double value : {out.NoLoad_Loses[1], out.NoLoad_Loses[2], out.NoLoad_Ratio[0], out.NoLoad_Ratio[1],
                     out.NoLoad_Ratio[2]})
                QCOMPARE(value, 0.0);
        }
    }
};

// Supplies main() with an application object, which widgets need before they can be created. The
// moc include after it is required because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestTransformerDialogs)
#include "tst_transformerdialogs.moc"
