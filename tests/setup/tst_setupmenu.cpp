// The test-type menu: which buttons the transformer allows and what each button chooses.
#include "dbfixture.h"
#include "objectlevel.h"
#include "setuptestkit.h"
#include "templatewin.h"
#include "testsmenuwin.h"

#include <QToolButton>
#include <QtTest>

#include <memory>

// Checks the test-type menu placed inside its frame window, without running a nested dialog loop.
// One data-driven test gives the menu a transformer nameplate and reads which of the nine type
// buttons stay enabled. The other clicks one button at a time and reads the chosen type number
// from the menu and the dialog result from the frame. Both tests build a new frame and menu for
// each row, so a choice made in one row cannot leak into the next.
class TestSetupMenu : public QObject
{
    Q_OBJECT

private slots:
    // The DRM button follows the changer argument: -1 greys it and 0 enables it. The no-load
    // button needs YN or D on the LV winding or, with more than two windings, on MV. So MV 1 with
    // LV 2 gives false for two windings but true for three.
    void setObject_data()
    {
        QTest::addColumn<int>("windings");
        QTest::addColumn<int>("mv");
        QTest::addColumn<int>("lv");
        QTest::addColumn<int>("oltc");
        QTest::addColumn<bool>("drm");
        QTest::addColumn<bool>("noLoad");
        // Connections: 0 YN, 1 D, 2 Y, 3 Z.
        QTest::newRow("no on-load changer greys DRM") << 2 << 0 << 1 << -1 << false << true;
        QTest::newRow("on-load changer on HV") << 2 << 0 << 1 << 0 << true << true;
        QTest::newRow("two windings, LV y") << 2 << 1 << 2 << 0 << true << false;
        QTest::newRow("two windings, LV d") << 2 << 2 << 1 << 0 << true << true;
        QTest::newRow("two windings, LV yn") << 2 << 2 << 0 << 0 << true << true;
        QTest::newRow("two windings ignore MV d") << 2 << 1 << 3 << 0 << true << false;
        QTest::newRow("three windings, LV y, MV d") << 3 << 1 << 2 << 0 << true << true;
        QTest::newRow("three windings, LV z, MV y") << 3 << 2 << 3 << 0 << true << false;
        QTest::newRow("split LV, LV y, MV yn") << 4 << 0 << 2 << 0 << true << true;
    }

    void setObject()
    {
        QFETCH(int, windings);
        QFETCH(int, mv);
        QFETCH(int, lv);
        QFETCH(int, oltc);
        QFETCH(bool, drm);
        QFETCH(bool, noLoad);
        TDbFixture db;
        TObjectLevel object(nullptr, db.Path("T"), QStringLiteral("T"));
        Nameplate(windings, 0, mv, lv, 0, 0, oltc).CopyTo(&object);
        TTemplateWin frame;
        auto* menu = new TTestsMenuWin(frame.ui.widgetBase);
        frame.SetContent(menu);
        menu->SetObject(&object);
        QCOMPARE(Find<QToolButton>(menu, "btMm32")->isEnabled(), drm);
        QCOMPARE(Find<QToolButton>(menu, "btMm22")->isEnabled(), noLoad);
        // The nameplate affects just the two buttons above; these seven must stay enabled in every
        // row.
        for (const char* other : {"btMm11", "btMm12", "btMm13", "btMm21", "btMm23", "btMm31", "btMm33"})
            QVERIFY2(Find<QToolButton>(menu, other)->isEnabled(), other);
    }

    void buttonsChooseTheirType_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("result");
        // Qt Test checks streamed values against the declared column type, so the enum value is
        // first stored as an int.
        const int accepted = QDialog::Accepted;
        QTest::newRow("demagnetization") << "btMm11" << 10 << accepted;
        QTest::newRow("turns ratio") << "btMm12" << 1 << accepted;
        QTest::newRow("vector group") << "btMm13" << 2 << accepted;
        QTest::newRow("winding resistance") << "btMm21" << 3 << accepted;
        QTest::newRow("no-load") << "btMm22" << 5 << accepted;
        QTest::newRow("short circuit") << "btMm23" << 4 << accepted;
        QTest::newRow("cooling") << "btMm31" << 11 << accepted;
        QTest::newRow("DRM") << "btMm32" << 8 << accepted;
        QTest::newRow("vibration") << "btMm33" << 7 << accepted;
        QTest::newRow("frame's user button") << "toolButton_TestUser" << 21 << accepted;
        QTest::newRow("cancel") << "toolButton_Cancel" << 0 << int(QDialog::Rejected);
    }

    void buttonsChooseTheirType()
    {
        QFETCH(QString, button);
        QFETCH(int, type);
        QFETCH(int, result);
        TTemplateWin frame;
        auto* menu = new TTestsMenuWin(frame.ui.widgetBase);
        frame.SetContent(menu);
        // Zero means nothing chosen yet. The cancel row expects it to remain zero after the click.
        QCOMPARE(menu->SelectedTestType, 0);
        QVERIFY(frame.ui.toolButton_TestUser->isEnabled());
        QVERIFY(frame.ui.toolButton_Cancel->isEnabled());
        QVERIFY(!frame.ui.toolButton_Database->isEnabled());
        frame.show();
        // The search starts at the frame, not the menu, because the user and cancel buttons belong
        // to the frame.
        Find<QToolButton>(&frame, button)->click();
        QCOMPARE(menu->SelectedTestType, type);
        QCOMPARE(frame.result(), result);
        QCOMPARE(frame.windowTitle(), QStringLiteral("Выберите Тест"));
    }
};

QTEST_MAIN(TestSetupMenu)
#include "tst_setupmenu.moc"
