/*
 * Checks the page that shows a unit's temperatures, fan speeds, identity and faults, with no real
 * unit attached. Before each test init() builds a hardware link over in-memory pins, publishes it
 * through the global HardwareInterface and puts the page into a frame. The tests then emit the
 * link's signals and read the outcome back from the page's table and fault text. The link pointer,
 * AppLocale and DeviceInfo are globals shared with the page, so cleanup() resets them after each
 * test.
 */
#include "appconfigstruct.h"
#include "deviceseams.h"
#include "devicestruct.h"
#include "gpiomemory.h"
#include "hardwareinterface.h"
#include "measurementresultsstruct.h"
#include "modaldriver.h"
#include "seamscope.h"
#include "showdevicestatuswin.h"
#include "statusstruct.h"
#include "templatewin.h"

#include <QHeaderView>
#include <QTableWidget>
#include <QTextEdit>
#include <QtTest>

#include <memory>

class TestDeviceStatusWin : public QObject
{
    Q_OBJECT

    std::unique_ptr<TSeamScope> Seams;
    std::unique_ptr<THardwareInterface> Link;
    TTemplateWin* Frame = nullptr;
    // Built on the frame's widgetBase and not deleted separately: it goes when Frame is deleted. A
    // test that rebuilds the frame has to set both pointers again.
    TShowDeviceStatusWin* Page = nullptr;

    QTableWidget* Table() const { return Page->findChild<QTableWidget*>("tableWidget_Status"); }
    // The cell is dereferenced unchecked, and QTableWidget::item() returns null where no item was
    // set. This relies on the page creating items in column 1 for all rows up front, blank ones
    // included.
    QString Value(int row) const { return Table()->item(row, 1)->text(); }
    QString Errors() const { return Page->findChild<QTextEdit*>("textEdit_Errors")->toPlainText(); }

private slots:
    void init()
    {
        Seams = std::make_unique<TSeamScope>();
        AppConfig.EmulateHardware = 0;
        AppLocale = QLocale::c();
        DeviceInfo = TDeviceStruct();
        Link = std::make_unique<THardwareInterface>(nullptr, std::make_unique<TGpioMemory>(), 0);
        // The page is not handed the link, yet it must react to its signals, so the global has to
        // point at the link before the page is constructed.
        HardwareInterface = Link.get();
        Frame = new TTemplateWin(nullptr);
        Page = new TShowDeviceStatusWin(Frame->ui.widgetBase, 0);
        Frame->SetContent(Page);
    }

    void cleanup()
    {
        // The window goes first, while the link and the seams it was built on still exist. The
        // global pointer is cleared before the link itself is destroyed.
        delete Frame;
        HardwareInterface = nullptr;
        Link.reset();
        Seams.reset();
        DeviceInfo = TDeviceStruct();
        ResetAppLocale();
    }

    void layoutBeforeTheFirstStatus()
    {
        QCOMPARE(Frame->windowTitle(), QStringLiteral("Состояние прибора"));
        QCOMPARE(Frame->whatsThis(), QStringLiteral("Состояние подсистем прибора"));
        QCOMPARE(Table()->rowCount(), 12);
        QCOMPARE(Table()->columnCount(), 2);
        QCOMPARE(
            Table()->item(0, 0)->text(), QStringLiteral("Максимальная температура в элементах контроля в приборе °С"));
        // A temperature is read with its unit, the largest one too.
        for (int row = 0; row <= 6; ++row)
            QVERIFY2(Table()->item(row, 0)->text().endsWith(QStringLiteral(" °С")), qPrintable(QString::number(row)));
        QCOMPARE(Table()->item(6, 0)->text(), QStringLiteral("Температура защит(Тзщт) °С"));
        QCOMPARE(Table()->item(9, 0)->text(), QStringLiteral("Обороты вентилятора №3"));
        QCOMPARE(Table()->item(11, 0)->text(), QStringLiteral("Номер прибора"));
        for (int row = 0; row < 12; ++row)
            QVERIFY(Value(row).isEmpty());
        QCOMPARE(Table()->editTriggers(), QAbstractItemView::NoEditTriggers);
        QCOMPARE(Table()->selectionMode(), QAbstractItemView::NoSelection);
        QVERIFY(Table()->horizontalHeader()->isHidden());
        QVERIFY(Frame->ui.toolButton_Cancel->isEnabled());
        QVERIFY(!Frame->ui.toolButton_Status->isEnabled());
        QVERIFY(!Frame->ui.toolButton_Database->isEnabled());
    }

    void statusFillsTheTable()
    {
        struct TNumberedFaults : TDeviceFaultTexts {
            // Echoes the fault word in decimal to show that it arrives whole: 0x201 is 512 + 1, so
            // the page must read "faults 513".
            QString DeviceErrorsText(unsigned errors) const override { return QStringLiteral("faults %1").arg(errors); }
        } faults;
        Seams->Fill<TDeviceFaultTexts>(TDeviceSeams::FaultTexts, &faults);
        TStatusStruct status;
        status.Temper = 35.25;
        // Seven digits reveal the six significant ones used for display: 1234567 becomes
        // 1.23457e+06, while 35.25 and 0.125 come out unchanged.
        status.TMain = 1234567;
        status.TSrc1 = 1;
        status.TSrc2 = 2;
        status.TSrc3 = 3;
        status.TRly = 4;
        status.TPS = 5.5;
        status.Fan1 = 1500;
        status.Fan2 = 0;
        status.Fan3 = 0.125;
        status.Errors = 0x201;
        emit Link->onGetStatusStruct(&status);
        QCOMPARE(Value(0), QStringLiteral("35.25"));
        QCOMPARE(Value(1), QStringLiteral("1.23457e+06"));
        QCOMPARE(Value(6), QStringLiteral("5.5"));
        QCOMPARE(Value(7), QStringLiteral("1500"));
        QCOMPARE(Value(9), QStringLiteral("0.125"));
        QCOMPARE(Errors(), QStringLiteral("faults 513"));
        // No identity yet: no version, and the number stays empty.
        QVERIFY(Value(10).isEmpty());
        QVERIFY(Value(11).isEmpty());

        DeviceInfo.VER = QStringLiteral("2.14");
        DeviceInfo.SERIAL = 4711;
        // With a text provider installed, a zero fault word is still passed to it, so its "faults
        // 0" is displayed instead of an empty field.
        status.Errors = 0;
        emit Link->onGetStatusStruct(&status);
        QCOMPARE(Value(10), QStringLiteral("2.14"));
        QCOMPARE(Value(11), QStringLiteral("4711"));
        QCOMPARE(Errors(), QStringLiteral("faults 0"));
        DeviceInfo.SERIAL = 0; // a later record without the number keeps the one shown
        emit Link->onGetStatusStruct(&status);
        QCOMPARE(Value(11), QStringLiteral("4711"));
    }

    void decimalSeparatorOfTheLocale()
    {
        // The locale changes after init() has built the page, so getting 35,25 also proves that
        // the separator is looked up when a record arrives, not at construction.
        AppLocale = QLocale(QLocale::Russian, QLocale::Russia);
        AppLocale.setNumberOptions(QLocale::OmitGroupSeparator);
        TStatusStruct status;
        status.Temper = 35.25;
        emit Link->onGetStatusStruct(&status);
        QCOMPARE(Value(0), QStringLiteral("35,25"));
    }

    void resultsUpdateLikeAStatus()
    {
        TMeasurementResultsStruct results;
        results.TSrc2 = 41.5;
        // One high bit (1 << 25) exercises the fallback without a text provider: the word appears
        // as unpadded hex, and zero leaves the field empty.
        results.Errors = 0x2000000;
        emit Link->onGetMeasurementResultsStruct(&results);
        QCOMPARE(Value(3), QStringLiteral("41.5"));
        // Without the result windows' texts the fault word is still shown.
        QCOMPARE(Errors(), QStringLiteral("0x2000000"));
        results.Errors = 0;
        emit Link->onGetMeasurementResultsStruct(&results);
        QVERIFY(Errors().isEmpty());
    }

    void pollsTheUnit()
    {
        delete Frame;
        Frame = new TTemplateWin(nullptr);
        // init() passes 0 here; with 20 the page has to queue a status request by itself, since
        // this test emits no signal.
        Page = new TShowDeviceStatusWin(Frame->ui.widgetBase, 20);
        Frame->SetContent(Page);
        QTRY_VERIFY_WITH_TIMEOUT(Link->Queue.count(THardwareInterface::Request_Status) == 1, 2000);
    }

    void everyFrameOpensItFromItsStatusButton()
    {
        InstallDeviceProvisions();
        QVERIFY(TFrameSeams::DeviceStatus.IsFilled());
        bool opened = false;
        // The click on the status button blocks while the page is modal, so the handler is armed
        // beforehand. It notes whether the page is there, then presses Cancel so that click() can
        // return.
        WhenModal([&](QWidget* modal) {
            opened = modal->findChild<TShowDeviceStatusWin*>() != nullptr;
            static_cast<TTemplateWin*>(modal)->ui.toolButton_Cancel->click();
        });
        TTemplateWin host(nullptr);
        host.ui.toolButton_Status->click();
        QVERIFY(opened);
    }
};

QTEST_MAIN(TestDeviceStatusWin)
#include "tst_devicestatuswin.moc"
