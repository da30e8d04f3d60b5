// The demonstration transformer that the program's run command puts into its database: an
// operator who adds a new test of any type to it keeps the name the set-up page proposes.
#include "constants.h"
#include "databaseenv.h"
#include "modaldriver.h"
#include "objectlevel.h"
#include "reportdemo.h"
#include "setupservices.h"
#include "setuptestkit.h"
#include "templatewin.h"
#include "testlevel.h"
#include "testtypes.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {
const QString PlantName = QStringLiteral("Демонстрация");
const QString ObjectName = QStringLiteral("Т-1 отчёты");
} // namespace

class TestDemoDatabase : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { InstallSetupServices(); }

    void newTestOfEveryTypeKeepsItsProposedName_data()
    {
        QTest::addColumn<int>("type");
        // The types of the test menu.
        for (int type : {TDevice::Test_Demagnetization, TDevice::Test_TurnsRatio, TDevice::Test_VectorGroup,
                 TDevice::Test_WindingResistance, TDevice::Test_LossesAndNoLoadCurrent,
                 TDevice::Test_ShortCircuitVoltage, TDevice::Test_Cooling, TDevice::Test_DRM, TDevice::Test_Vibration})
            QTest::newRow(qPrintable(TestTypeCaption(type))) << type;
    }

    // As the menu adds a test: a new node of the chosen type, its set-up page, Ok.
    void newTestOfEveryTypeKeepsItsProposedName()
    {
        QFETCH(int, type);
        TDatabaseEnv db;
        db.WritePlant(PlantName);
        QVERIFY(!WriteReportDemoObject(db.Path(PlantName), ObjectName, QDateTime(QDate(2026, 3, 5), QTime(9, 0)))
                     .isEmpty());
        QVERIFY(db.Open());
        auto* object = dynamic_cast<TObjectLevel*>(DbNode({PlantName, ObjectName}));
        QVERIFY(object);
        const auto test = std::make_unique<TTestLevel>(object, QString(), QString());
        test->TestMode = type;
        test->ApplyTypeDefaults(type);

        QString proposed;
        QString refusal;
        TModalScript script({ExpectModal(
            [&proposed, &refusal](QWidget* page) {
                auto* frame = qobject_cast<TTemplateWin*>(page);
                if (auto* name = Find<QLineEdit>(page, QStringLiteral("lineEdit_Name")))
                    proposed = name->text();
                // A refusal of the name is a message over the page: noted, answered, the page given up.
                QTimer::singleShot(0, frame, [&refusal] {
                    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                        refusal = box->text();
                        box->reject();
                    }
                });
                frame->ui.toolButton_Ok->click();
                if (frame->isVisible())
                    frame->reject();
            },
            QStringLiteral("set-up page"))});
        const bool accepted = test->Edit();
        script.Finish();
        QCOMPARE(proposed, TestTypeCaption(type));
        QCOMPARE(refusal, QString());
        QVERIFY(accepted);
        QCOMPARE(test->LevelName, proposed);
    }
};

QTEST_MAIN(TestDemoDatabase)
#include "tst_demodatabase.moc"
