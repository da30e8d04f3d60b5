// The device page against the loopback unit: what it reads, what Apply writes, and the
// template list with its delete question.
#include "appconfigstruct.h"
#include "dbtestkit.h"
#include "devparamstruct.h"
#include "fakeunitserver.h"
#include "gpiomemory.h"
#include "hardwareinterface.h"
#include "modaldriver.h"
#include "setupappdevicewin.h"
#include "setuptestkit.h"
#include "tempprogramdir.h"

#include <QDir>
#include <QDoubleSpinBox>
#include <QListWidget>
#include <QMessageBox>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {
// Passed to the link as its tick. The waits below poll for up to 10000 ms, far longer than one
// tick, so a slow machine delays a test and does not fail it.
constexpr int TickMs = 10;

// One shape serves both directions: the body the unit answers a read with and the body Apply is
// expected to post. A change here therefore moves both sides of the comparison together.
QJsonObject DevParamReply(double ltci, double ltcv)
{
    return QJsonObject{{"DEVPARAM", QJsonObject{{"LTCI", ltci}, {"LTCV", ltcv}}}};
}

// The type goes into NORMS.TestMode, and the name beside it is what the list shows:
// norms_program.json is listed as "Program one".
QJsonObject TemplateJson(int type, const QString& name)
{
    return QJsonObject{{"DeviceVersion", 100}, {"NORMS", QJsonObject{{"Name", name}, {"TestMode", type}}}};
}
} // namespace

// The page takes no arguments, so init() sets AppConfig, HardwareInterface and the program
// directory before a test builds it. Building the page with StatusReceived set queues the devparam
// read; Apply queues the write. The link works asynchronously, so the tests look at the requests
// the unit has logged instead of at return values alone.
class TestSetupDevicePage : public QObject
{
    Q_OBJECT

    std::unique_ptr<TFakeUnitServer> Unit;
    // Owns the object that the global HardwareInterface points to for the length of one test.
    std::unique_ptr<THardwareInterface> Link;
    std::unique_ptr<TDatabaseEnv> Db;
    std::unique_ptr<TTempDir> Program;

    // Queues a status read behind whatever the page queued and waits until the unit has it: a
    // write queued before would have gone out first (lower kinds go first).
    void FlushLink()
    {
        // Counted before the request is queued, so an earlier status read cannot end the wait:
        // with 2 already logged, it lasts until there are 3.
        const int before = Unit->Count("GET", "status");
        Link->RequestStatus();
        QTRY_VERIFY_WITH_TIMEOUT(Unit->Count("GET", "status") > before, 10000);
    }

private slots:
    // Qt needs the pointer type registered by name to carry it through a queued signal.
    void initTestCase() { qRegisterMetaType<TDevParamStruct*>(); }

    void init()
    {
        Unit = std::make_unique<TFakeUnitServer>();
        QVERIFY(Unit->Start());
        Unit->SetReply("GET", "status", TFakeUnitReply::Json(QJsonObject{{"STATUS", QJsonObject{{"Status", 0}}}}));
        Unit->SetReply("POST", "devparam", TFakeUnitReply::Ok());
        AppConfig.EmulateHardware = 0;
        // Read after Start(), and stored before the link is built.
        AppConfig.Url = Unit->BaseUrl();
        Link = std::make_unique<THardwareInterface>(nullptr, std::make_unique<TGpioMemory>(), TickMs);
        // The tests expect exactly one devparam read and one write, and one case leaves the read
        // unanswered. A repeated request would spoil those counts.
        Link->NoRetries = true;
        HardwareInterface = Link.get();
        Db = std::make_unique<TDatabaseEnv>();
        Program = std::make_unique<TTempDir>();
        SetProgramDir(Program->Path());
    }

    // The order matters: the globals are cleared while what they refer to still exists, and the
    // link goes before the unit it talks to.
    void cleanup()
    {
        SetProgramDir(QString());
        HardwareInterface = nullptr;
        Link.reset();
        Unit.reset();
        Program.reset();
        Db.reset();
    }

    void applyWritesWhatChanged_data()
    {
        QTest::addColumn<bool>("status");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<double>("ltci");
        QTest::addColumn<double>("ltcv");
        QTest::addColumn<double>("typedLtcv"); // 0: untouched
        QTest::addColumn<double>("shownLtcv");
        QTest::addColumn<QJsonObject>("written"); // empty: nothing written
        QTest::newRow("unit's values kept") << true << true << 12.5 << 100.0 << 0.0 << 100.0 << QJsonObject();
        QTest::newRow("one value changed sends both")
            << true << true << 12.5 << 100.0 << 100.1 << 100.0 << DevParamReply(12.5, 100.1);
        // The box shows 141.06 as 141.1. Apply compares what is shown with what was received, so
        // the pair is written though nobody typed.
        QTest::newRow("rounded by the box, sent rounded")
            << true << true << 10.0 << 141.06 << 0.0 << 141.1 << DevParamReply(10.0, 141.1);
        QTest::newRow("unanswered read, untouched") << true << false << 0.0 << 0.0 << 0.0 << 141.0 << QJsonObject();
        // Typing 150 is enough to write without an answer. The other half of the pair is then
        // 10.0, the current box's own value, and not a zero.
        QTest::newRow("unanswered read, operator's value")
            << true << false << 0.0 << 0.0 << 150.0 << 141.0 << DevParamReply(10.0, 150.0);
        QTest::newRow("no status, nothing asked or sent")
            << false << false << 0.0 << 0.0 << 150.0 << 141.0 << QJsonObject();
    }

    void applyWritesWhatChanged()
    {
        QFETCH(bool, status);
        QFETCH(bool, answer);
        QFETCH(double, ltci);
        QFETCH(double, ltcv);
        QFETCH(double, typedLtcv);
        QFETCH(double, shownLtcv);
        QFETCH(QJsonObject, written);
        // The reply and StatusReceived are both set before the page exists, because its
        // constructor already decides whether to read.
        Unit->SetReply(
            "GET", "devparam", answer ? TFakeUnitReply::Json(DevParamReply(ltci, ltcv)) : TFakeUnitReply::NoReply());
        Link->StatusReceived = status;
        TSetupAppDeviceWin page;
        auto* current = Find<QDoubleSpinBox>(&page, "doubleSpinBox_SensCurrent");
        auto* vibration = Find<QDoubleSpinBox>(&page, "doubleSpinBox_SensVibration");
        if (status)
            QTRY_COMPARE_WITH_TIMEOUT(Unit->Count("GET", "devparam"), 1, 10000);
        // Only LTCV is waited for. LTCI and the box are compared straight after, so the page has
        // to fill them in the same pass.
        if (answer) {
            QTRY_COMPARE_WITH_TIMEOUT(page.ReceivedLTCV, ltcv, 10000);
            QCOMPARE(page.ReceivedLTCI, ltci);
            QCOMPARE(current->value(), ltci);
        }
        QCOMPARE(vibration->value(), shownLtcv);
        if (typedLtcv != 0.0)
            vibration->setValue(typedLtcv);
        QVERIFY(page.Apply());
        if (written.isEmpty()) {
            // A count of zero proves nothing while a write may still be queued, so the queue is
            // flushed first.
            FlushLink();
            QCOMPARE(Unit->Count("POST", "devparam"), 0);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(Unit->Count("POST", "devparam"), 1, 10000);
            // The loop compares each POST in the log, whatever its target, so a stray write to
            // another address fails here too.
            for (const TFakeUnitRequest& request : Unit->Requests()) {
                if (request.Method == "POST")
                    QCOMPARE(request.Json(), written);
            }
        }
        if (!status)
            QCOMPARE(Unit->Count("GET", "devparam"), 0);
    }

    void templateListAndDelete()
    {
        Program->WriteJson("norms_program.json", TemplateJson(3, "Program one"));
        const QString baseFile = Db->WriteJson("norms_base.json", TemplateJson(5, "Base one"));
        // Without a status the page sends no devparam read, which keeps the link out of the
        // template tests.
        Link->StatusReceived = false;
        TSetupAppDeviceWin page;
        auto* list = Find<QListWidget>(&page, "listWidget_Template");
        auto* edit = Find<QToolButton>(&page, "toolButton_Edit");
        auto* del = Find<QToolButton>(&page, "toolButton_Del");
        QCOMPARE(list->count(), 2);
        QCOMPARE(list->currentRow(), 0);
        QCOMPARE(list->item(0)->text(), QStringLiteral("Program one"));
        QVERIFY(edit->isEnabled() && del->isEnabled());
        QCOMPARE(page.SelectedTemplatePath(), Program->FilePath("norms_program.json"));

        // "Нет" deletes nothing.
        list->setCurrentRow(1);
        QStringList texts;
        // Armed before the click, because click() does not return until the question is answered.
        WhenModalOf<QMessageBox>([&texts](QMessageBox* box) { AnswerMessage(&texts, "Нет")(box); });
        del->click();
        QCOMPARE(texts, QStringList{"Удалить \"Base one\" ?"});
        QVERIFY(QFile::exists(baseFile));
        QCOMPARE(list->count(), 2);

        // Deleting both: the list is empty and Edit and Delete are off.
        for (int i = 0; i < 2; ++i) {
            // No row is selected between the rounds. The first deletes "Base one" on row 1, and
            // the second works only if the page has made "Program one" current.
            WhenModalOf<QMessageBox>([](QMessageBox* box) { AnswerMessage(nullptr, "Да")(box); });
            del->click();
        }
        QVERIFY(!QFile::exists(baseFile));
        QVERIFY(!QFile::exists(Program->FilePath("norms_program.json")));
        QCOMPARE(list->count(), 0);
        QVERIFY(!edit->isEnabled());
        QVERIFY(!del->isEnabled());
        QVERIFY(page.SelectedTemplatePath().isEmpty());
    }

    void addedTemplateIsListed()
    {
        Link->StatusReceived = false;
        TSetupAppDeviceWin page;
        auto* list = Find<QListWidget>(&page, "listWidget_Template");
        QCOMPARE(list->count(), 0);
        QVERIFY(!Find<QToolButton>(&page, "toolButton_Edit")->isEnabled());
        // The steps for the name dialog are queued before the click that opens it.
        RunModalSteps({TypeAndOk("lineEdit_Name", "Новая")});
        Find<QToolButton>(&page, "toolButton_Add")->click();
        QCOMPARE(list->count(), 1);
        QCOMPARE(list->currentRow(), 0);
        QCOMPARE(list->item(0)->text(), QStringLiteral("Новая"));
        // The typed name goes into the file name unchanged, Cyrillic letters included, and the
        // file lands in the database directory and not in the program's.
        QVERIFY(QFile::exists(QDir(Db->DatabaseDir()).filePath("base/norms_turnsratio_Новая.json")));
    }
};

QTEST_MAIN(TestSetupDevicePage)
#include "tst_setupdevicepage.moc"
