/*
 * Checks how a load and a comment travel through the vibration parameters page: SetParams fills
 * the widgets, the test reads or changes them, and GetParams hands the values back. Most tests
 * call Open first, which builds a frame with the page inside; cleanup drops both after each test
 * or data row. The last test goes the long way instead, editing a stored measurement from the
 * database tree and reading its file again.
 */
#include "constants.h"
#include "databaseenv.h"
#include "databaselevel.h"
#include "measurementfiles.h"
#include "measurementlevel.h"
#include "modaldriver.h"
#include "savevibrationparamswin.h"
#include "seamscope.h"
#include "templatewin.h"
#include "testlevel.h"
#include "vibrationpointlist.h"
#include "windowsservices.h"

#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QSpinBox>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {
const QString Sep = QStringLiteral(" \u00BB ");
}

// The page that confirms a vibration measurement's load and comment before it is saved.
class TestSaveVibrationParams : public QObject
{
    Q_OBJECT

    std::unique_ptr<TTemplateWin> Frame;
    // Borrowed: the page is built under the frame's widget, so it is used only while Frame lives
    // and is nulled along with it.
    TSaveVibrationParamsWin* Page = nullptr;

    void Open(int load, const QString& comment)
    {
        Frame = std::make_unique<TTemplateWin>();
        Page = new TSaveVibrationParamsWin(Frame->ui.widgetBase);
        Frame->SetContent(Page);
        // This list ends with Open, so the tests rely on the page needing nothing from it after
        // SetParams returns.
        TVibrationPointList points;
        points.LoadPercent = load;
        Page->SetParams(&points, comment);
    }

private slots:
    void cleanup()
    {
        Frame.reset();
        Page = nullptr;
    }

    void shownParams_data()
    {
        QTest::addColumn<int>("load");
        QTest::addColumn<QString>("comment");
        QTest::addColumn<int>("shownLoad");
        QTest::addColumn<QString>("shownComment");
        QTest::addColumn<int>("storedLoad");
        QTest::newRow("no load") << 0 << "" << 0 << "Нагрузка 0% (Холостой ход)" << 0;
        QTest::newRow("load text") << 50 << "" << 50 << "Нагрузка 50%" << 50;
        QTest::newRow("stored comment wins") << 80 << "после ремонта" << 80 << "после ремонта" << 80;
        // The box limits a stored load; the text tells the stored one until the load is changed.
        QTest::newRow("above 100") << 150 << "" << 100 << "Нагрузка 150%" << 100;
    }

    void shownParams()
    {
        QFETCH(int, load);
        QFETCH(QString, comment);
        QFETCH(int, shownLoad);
        QFETCH(QString, shownComment);
        QFETCH(int, storedLoad);
        Open(load, comment);
        QCOMPARE(Page->spinBox_Load->value(), shownLoad);
        QCOMPARE(Page->plainTextEdit_Comment->toPlainText(), shownComment);
        TVibrationPointList points;
        QString read;
        QVERIFY(Page->GetParams(&points, &read));
        QCOMPARE(points.LoadPercent, storedLoad);
        QCOMPARE(read, shownComment);
        // The comment is optional for the caller: a null pointer must still give true.
        QVERIFY(Page->GetParams(&points, nullptr));
    }

    // A new load writes its text over whatever the comment held; typed values are taken as
    // they are, off the step of ten too.
    void changingTheLoadReplacesTheComment()
    {
        Open(80, QStringLiteral("после ремонта"));
        TVibrationPointList points;
        points.LoadPercent = 80;
        // Set up again: still one connection.
        Page->SetParams(&points, QStringLiteral("после ремонта"));
        // Attached after both SetParams calls, so the texts they set are not counted. A second
        // connection left by the repeated set-up would write the text twice for one setValue and
        // give 2.
        QSignalSpy changes(Page->plainTextEdit_Comment, &QPlainTextEdit::textChanged);
        Page->spinBox_Load->setValue(75);
        QCOMPARE(changes.count(), 1);
        QCOMPARE(Page->plainTextEdit_Comment->toPlainText(), QStringLiteral("Нагрузка 75%"));
        QVERIFY(Page->GetParams(&points, nullptr));
        QCOMPARE(points.LoadPercent, 75);
    }

    void frameButtons()
    {
        Open(0, QString());
        QVERIFY(Frame->Buttons[TemplateButton_Ok]->isEnabled());
        QVERIFY(Frame->Buttons[TemplateButton_Cancel]->isEnabled());
        QVERIFY(!Frame->Buttons[TemplateButton_Scheme]->isEnabled());
        QVERIFY(!Frame->Buttons[TemplateButton_Database]->isEnabled());
        // Prepared before exec(), which blocks in its own event loop until the scripted Cancel
        // closes the frame.
        TModalScript script({ExpectModal(
            [](QWidget* modal) { static_cast<TTemplateWin*>(modal)->Buttons[TemplateButton_Cancel]->click(); })});
        QCOMPARE(Frame->exec(), int(QDialog::Rejected));
        script.Finish();
    }

    // The database edits a stored vibration measurement through the same page.
    void databaseEditUsesThePage()
    {
        TSeamScope scope;
        InstallWindowsServices();
        TDatabaseEnv env;
        env.WriteSampleTree();
        QVERIFY(env.Open());
        auto* test = dynamic_cast<TTestLevel*>(DatabaseRoot->FindByDisplayPath(Sep + ProductName + Sep
            + QStringLiteral("Plant A") + Sep + QStringLiteral("T1") + Sep + QStringLiteral("Vibro")));
        QVERIFY(test);
        test->EnsureLoaded();
        // value(0) gives null for an empty list, so a test without children fails at the check
        // below, not on a bad index.
        auto* node = dynamic_cast<TMeasurementLevel*>(test->Children.value(0));
        QVERIFY(node);
        // Stays -1 if the page never opens, which cannot pass for the expected 80.
        int shownLoad = -1;
        TModalScript script({ExpectModalOf<TSaveVibrationParamsWin>([&](TSaveVibrationParamsWin* page) {
            shownLoad = page->spinBox_Load->value();
            // Moving from 80 to 30 also rewrites the comment, hence the "Нагрузка 30%" expected
            // from the file.
            page->spinBox_Load->setValue(30);
            page->FrameWin->ui.toolButton_Ok->click();
        })});
        QVERIFY(node->Edit());
        script.Finish();
        QCOMPARE(shownLoad, 80);
        TMeasurementSettingsStruct settings;
        TVibrationPointList points;
        QString comment;
        // Read from the file, not from the node, so the checks cover what Edit() really saved.
        QVERIFY(LoadVibrationMeasurementFile(node->Path, &settings, &points, &comment, nullptr));
        QCOMPARE(points.LoadPercent, 30);
        QCOMPARE(comment, QStringLiteral("Нагрузка 30%"));
        // The edit concerns load and comment only; the measured points must come through the
        // rewrite intact.
        QCOMPARE(points.Count(), 12);
        QCOMPARE(points.Point(0)->RMS, 0.25);
    }
};

QTEST_MAIN(TestSaveVibrationParams)
#include "tst_savevibrationparams.moc"
