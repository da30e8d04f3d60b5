// The tap changers' present positions on the set-up pages: a page shows the transformer's record
// of its changers over the test's stored position, and says when a position is in doubt; the
// position the operator enters there, typed or stepped, replaces the record when the page is
// accepted, and nothing else does.
#include "changerpagekit.h"
#include "databasearchive.h"
#include "filesizelimit.h"
#include "modaldriver.h"
#include "setupservices.h"
#include "tapswitching.h"
#include "testsscheduler.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>
#include <optional>

using namespace ChangerPageKit;

namespace {
// Runs the test's set-up page as the database does: act on it, then OK. True when accepted.
bool EditWith(TTestLevel* test, const std::function<void(QWidget* frame)>& act)
{
    TModalScript script({ExpectModal(
        [act](QWidget* frame) {
            act(frame);
            qobject_cast<TTemplateWin*>(frame)->ui.toolButton_Ok->click();
        },
        QStringLiteral("set-up page"))});
    const bool accepted = test->Edit();
    script.Finish();
    return accepted;
}

// The pages and the changers they show: the test type, where the changers sit, the tested
// winding (pair) that shows the changer's box.
void AddPageRows()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("oltc");
    QTest::addColumn<int>("nltc");
    QTest::addColumn<int>("windings");
    QTest::addColumn<int>("changer");
    // The page lets the operator set that position (the cooling page only shows the off-circuit one).
    QTest::addColumn<bool>("settable");
    const int on = Changer_OnLoad;
    const int off = Changer_OffCircuit;
    QTest::newRow("turns ratio, on-load") << int(TDevice::Test_TurnsRatio) << 0 << 2 << 0 << on << true;
    QTest::newRow("turns ratio, off-circuit") << int(TDevice::Test_TurnsRatio) << 0 << 2 << 0 << off << true;
    QTest::newRow("winding resistance, on-load") << int(TDevice::Test_WindingResistance) << 0 << 2 << 0 << on << true;
    QTest::newRow("winding resistance, off-circuit")
        << int(TDevice::Test_WindingResistance) << 0 << 2 << 2 << off << true;
    QTest::newRow("short circuit, on-load") << int(TDevice::Test_ShortCircuitVoltage) << 0 << 2 << 0 << on << true;
    QTest::newRow("short circuit, off-circuit") << int(TDevice::Test_ShortCircuitVoltage) << 0 << 2 << 0 << off << true;
    QTest::newRow("no-load, on-load") << int(TDevice::Test_LossesAndNoLoadCurrent) << 2 << 0 << 2 << on << true;
    QTest::newRow("no-load, off-circuit") << int(TDevice::Test_LossesAndNoLoadCurrent) << 0 << 2 << 2 << off << true;
    QTest::newRow("DRM, on-load") << int(TDevice::Test_DRM) << 0 << 2 << 0 << on << true;
    QTest::newRow("cooling, on-load") << int(TDevice::Test_Cooling) << 0 << 2 << 0 << on << true;
    QTest::newRow("cooling, off-circuit") << int(TDevice::Test_Cooling) << 0 << 2 << 2 << off << false;
}
} // namespace

class TestSetupChangerPositions : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { InstallSetupServices(); }

    void pagesShowTheRecordAndItsDoubt_data() { AddPageRows(); }

    void pagesShowTheRecordAndItsDoubt()
    {
        QFETCH(int, type);
        QFETCH(int, oltc);
        QFETCH(int, nltc);
        QFETCH(int, windings);
        QFETCH(int, changer);
        QFETCH(bool, settable);
        const TChanger shown = TChanger(changer);
        const TChanger other = shown == Changer_OnLoad ? Changer_OffCircuit : Changer_OnLoad;
        TChangerDb db;
        QVERIFY(db.Open(Plate(oltc, nltc), type, windings));
        const int stored = shown == Changer_OnLoad ? db.Test->LTCPos : db.Test->PBVPos;
        const int last = db.Object()->CountTaps[shown == Changer_OnLoad ? oltc : nltc];

        struct TCase {
            const char* Name;
            std::optional<TPosition> Record;
            int Box;
            bool Doubt;
        };
        const TCase cases[] = {
            {"no record", std::nullopt, stored, false},
            {"a count", TPosition{4, false}, 4, false},
            {"a count in doubt", TPosition{4, true}, 4, true},
            {"in doubt with no count", TPosition{0, true}, stored, true},
            {"a count beyond the range", TPosition{last + 6, false}, last, true},
        };
        for (const TCase& c : cases) {
            if (c.Record) {
                // Both changers alike: the other one's notice must follow its own box.
                QVERIFY(Write(db.Record(), shown, *c.Record));
                QVERIFY(Write(db.Record(), other, *c.Record));
            }
            TOpenPage page(db.Object(), db.Test);
            QVERIFY2(page.Box(shown)->isVisibleTo(page.Page), c.Name);
            QVERIFY2(page.Notice(shown), c.Name);
            QCOMPARE(page.Box(shown)->value(), c.Box);
            QVERIFY2(page.NoticeShown(shown) == (c.Doubt && settable), c.Name);
            if (page.Box(other))
                QVERIFY2(!page.NoticeShown(other) || page.Box(other)->isVisibleTo(page.Page), c.Name);
            QVERIFY2(!page.Page->PositionEntered(shown), c.Name);

            // Filled again with other settings, the page still shows what the record holds.
            TMeasurementSettingsStruct again;
            db.Test->CopyTo(&again);
            again.LTCPos = again.PBVPos = 1;
            page.Page->SettingsToForm(db.Object(), &again);
            QCOMPARE(page.Box(shown)->value(), c.Record && c.Record->Known() ? c.Box : 1);
            QVERIFY2(page.NoticeShown(shown) == (c.Doubt && settable), c.Name);
            QVERIFY2(!page.Page->PositionEntered(shown), c.Name);
        }
        const QString notice = shown == Changer_OnLoad
            ? TTapSwitching::InDoubtNotice
            : QStringLiteral("Положение ПБВ не подтверждено: установите его в поле положения");
        QCOMPARE(TOpenPage(db.Object(), db.Test).Notice(shown)->text(), notice);
    }

    // Settings shown on their own, as a result window shows a run's read-only, keep their
    // positions: they are not the page of a test being edited.
    void settingsShownOnTheirOwnKeepTheirPositions()
    {
        TChangerDb db;
        QVERIFY(db.Open(Plate(0, 2), TDevice::Test_TurnsRatio, 0));
        QVERIFY(Write(db.Record(), Changer_OnLoad, {4, true}));
        TTemplateWin frame;
        TSetupMeasurementWinTemplate* page = CreateSetupPage(TDevice::Test_TurnsRatio, frame.ui.widgetBase);
        frame.SetContent(page);
        page->SettingsToForm(db.Object(), db.Test);
        QCOMPARE(Find<QSpinBox>(page, QStringLiteral("spinBox_OLTCTap"))->value(), 3);
        const auto* notice = Find<QLabel>(page, QStringLiteral("label_OLTCInDoubt"));
        QVERIFY(!notice || !notice->isVisibleTo(page));
    }

    // The record and the unit stand at 4, the test stored 3. The changer was moved by hand to 3,
    // and the operator types 3 over the 4 the page shows: the record is 3, no longer in doubt.
    void typedPositionReplacesTheRecord_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("changer");
        QTest::addColumn<bool>("doubt");
        QTest::addColumn<int>("typed");
        QTest::newRow("turns ratio, on-load moved by hand")
            << int(TDevice::Test_TurnsRatio) << int(Changer_OnLoad) << false << 3;
        QTest::newRow("turns ratio, on-load in doubt, the position shown")
            << int(TDevice::Test_TurnsRatio) << int(Changer_OnLoad) << true << 4;
        QTest::newRow("short circuit, off-circuit moved by hand")
            << int(TDevice::Test_ShortCircuitVoltage) << int(Changer_OffCircuit) << false << 3;
    }

    void typedPositionReplacesTheRecord()
    {
        QFETCH(int, type);
        QFETCH(int, changer);
        QFETCH(bool, doubt);
        QFETCH(int, typed);
        const TChanger entered = TChanger(changer);
        TChangerDb db;
        QVERIFY(db.Open(Plate(0, 2), type, 0));
        db.Test->LTCPos = 3;
        db.Test->PBVPos = 3;
        QVERIFY(Write(db.Record(), entered, {4, doubt}));
        int shown = 0;
        bool noticeBefore = false;
        bool noticeAfter = true;
        QVERIFY(EditWith(db.Test, [&](QWidget* frame) {
            shown = BoxIn(frame, entered)->value();
            noticeBefore = NoticeShownIn(frame, entered);
            TypeInto(BoxIn(frame, entered), QString::number(typed));
            noticeAfter = NoticeShownIn(frame, entered);
        }));
        QCOMPARE(shown, 4);
        QCOMPARE(noticeBefore, doubt);
        QVERIFY(!noticeAfter);
        QCOMPARE(Read(db.Record(), entered), (TPosition{typed, false}));
        QCOMPARE(entered == Changer_OnLoad ? db.Test->LTCPos : db.Test->PBVPos, typed);
        // A new start of the program shows the position entered, in no doubt.
        Forget();
        TOpenPage page(db.Object(), db.Test);
        QCOMPARE(page.Box(entered)->value(), typed);
        QVERIFY(!page.NoticeShown(entered));
    }

    // The test's file cannot take the accepted settings: the operator is told once, the page
    // stays open with what was entered and the test as its file has it, and the position entered
    // is the changers' record all the same. Accepted again once the file can be written, the
    // entry is saved; cancelled, the test stays as it was.
    void settingsThatCannotBeSavedKeepThePage_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("oltc");
        QTest::addColumn<int>("windings");
        QTest::addColumn<bool>("position");
        QTest::addColumn<bool>("retry");
        QTest::newRow("DRM") << int(TDevice::Test_DRM) << 0 << 0 << true << false;
        QTest::newRow("turns ratio") << int(TDevice::Test_TurnsRatio) << 0 << 0 << true << false;
        QTest::newRow("winding resistance") << int(TDevice::Test_WindingResistance) << 0 << 0 << true << false;
        QTest::newRow("short circuit") << int(TDevice::Test_ShortCircuitVoltage) << 0 << 0 << true << false;
        QTest::newRow("no-load") << int(TDevice::Test_LossesAndNoLoadCurrent) << 2 << 2 << true << false;
        QTest::newRow("cooling") << int(TDevice::Test_Cooling) << 0 << 0 << true << false;
        QTest::newRow("demagnetization") << int(TDevice::Test_Demagnetization) << 0 << 0 << false << false;
        QTest::newRow("user") << int(TDevice::Test_User) << 0 << 0 << false << false;
        QTest::newRow("DRM, accepted again") << int(TDevice::Test_DRM) << 0 << 0 << true << true;
        QTest::newRow("user, accepted again") << int(TDevice::Test_User) << 0 << 0 << false << true;
    }

    void settingsThatCannotBeSavedKeepThePage()
    {
        QFETCH(int, type);
        QFETCH(int, oltc);
        QFETCH(int, windings);
        QFETCH(bool, position);
        QFETCH(bool, retry);
        TChangerDb db;
        QVERIFY(db.Open(Plate(oltc, 2), type, windings));
        QVERIFY(db.Test->SaveToDisk());
        QVERIFY(Write(db.Record(), Changer_OnLoad, {2, false}));
        const QString file = QStringLiteral("P/T/Run/") + SettingsFileName;
        const QByteArray before = db.Env.ReadFile(file);
        const QDateTime savedAt = db.Test->DateTime;
        // Room for the changers' record, none for the test's settings.
        constexpr rlim_t Room = 1024;
        QVERIFY(before.size() > qint64(Room));
        auto fullDisk = std::make_unique<TFileSizeLimit>(Room);
        QVERIFY(fullDisk->IsSet());

        QStringList told;
        QString nameShown;
        QString commentShown;
        int positionShown = 0;
        TModalScript script({ExpectModal(
                                 [&](QWidget* frame) {
                                     Find<QLineEdit>(frame, QStringLiteral("lineEdit_Name"))->setText("Run 2");
                                     Find<QPlainTextEdit>(frame, QStringLiteral("plainTextEdit_Comment"))
                                         ->setPlainText(QStringLiteral("checked"));
                                     if (position)
                                         TypeInto(BoxIn(frame, Changer_OnLoad), QStringLiteral("4"));
                                     qobject_cast<TTemplateWin*>(frame)->ui.toolButton_Ok->click();
                                 },
                                 QStringLiteral("set-up page")),
            {QStringLiteral("messageBox_TestSettingsNotSaved"),
                [](QWidget* box) { return box->objectName() == QLatin1String("messageBox_TestSettingsNotSaved"); },
                AnswerMessage(&told)},
            ExpectModal(
                [&](QWidget* frame) {
                    nameShown = Find<QLineEdit>(frame, QStringLiteral("lineEdit_Name"))->text();
                    commentShown = Find<QPlainTextEdit>(frame, QStringLiteral("plainTextEdit_Comment"))->toPlainText();
                    if (position)
                        positionShown = BoxIn(frame, Changer_OnLoad)->value();
                    auto* buttons = &qobject_cast<TTemplateWin*>(frame)->ui;
                    if (!retry)
                        return buttons->toolButton_Cancel->click();
                    fullDisk.reset();
                    buttons->toolButton_Ok->click();
                },
                QStringLiteral("the same page again"))});
        const bool accepted = db.Test->Edit();
        script.Finish();
        fullDisk.reset();

        QCOMPARE(told.size(), 1);
        QVERIFY2(told.first().startsWith(QStringLiteral("Настройки испытания не сохранены")), qPrintable(told.first()));
        QCOMPARE(nameShown, QStringLiteral("Run 2"));
        QCOMPARE(commentShown, QStringLiteral("checked"));
        QCOMPARE(positionShown, position ? 4 : 0);
        QCOMPARE(Read(db.Record(), Changer_OnLoad), (TPosition{position ? 4 : 2, false}));
        QCOMPARE(accepted, retry);
        if (retry) {
            QCOMPARE(db.Test->LevelName, QStringLiteral("Run 2"));
            QCOMPARE(db.Test->Comment, QStringLiteral("checked"));
            QCOMPARE(db.Test->Path, db.Env.Path(QStringLiteral("P/T/") + SanitizeName(QStringLiteral("Run 2"))));
            QVERIFY(db.Env.ReadFile(file).isEmpty());
            QVERIFY(db.Env
                        .ReadFile(QStringLiteral("P/T/") + SanitizeName(QStringLiteral("Run 2")) + QLatin1Char('/')
                            + SettingsFileName)
                        .contains("checked"));
            return;
        }
        // Nothing held claims what the file does not have.
        QCOMPARE(db.Env.ReadFile(file), before);
        QCOMPARE(db.Test->LevelName, QStringLiteral("Run"));
        QCOMPARE(db.Test->Path, db.Env.Path(QStringLiteral("P/T/Run")));
        QCOMPARE(db.Test->Comment, QString());
        QCOMPARE(db.Test->DateTime, savedAt);
        QCOMPARE(db.Test->LTCPos, 3);
        QVERIFY(!QFileInfo::exists(db.Env.Path(QStringLiteral("P/T/") + SanitizeName(QStringLiteral("Run 2")))));
    }

    // Stepped up and back down to the position shown: the operator has said where it stands.
    void steppedPositionReplacesTheRecord()
    {
        TChangerDb db;
        QVERIFY(db.Open(Plate(0, 2), TDevice::Test_DRM, 0));
        QVERIFY(Write(db.Record(), Changer_OnLoad, {4, true}));
        QList<int> values;
        QVERIFY(EditWith(db.Test, [&](QWidget* frame) {
            QSpinBox* box = BoxIn(frame, Changer_OnLoad);
            box->setFocus();
            values << box->value();
            QTest::keyClick(box, Qt::Key_Up);
            values << box->value();
            QTest::keyClick(box, Qt::Key_Down);
            values << box->value();
        }));
        QCOMPARE(values, (QList<int>{4, 5, 4}));
        QCOMPARE(Read(db.Record(), Changer_OnLoad), (TPosition{4, false}));
    }

    // OK on a page whose box the operator did not touch: the record stays what it was, though the
    // test now holds the position shown (or its own one, where the record has no count).
    void untouchedPageLeavesTheRecord_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("position");
        QTest::addColumn<bool>("doubt");
        QTest::addColumn<int>("accepted");
        QTest::newRow("turns ratio, a count") << int(TDevice::Test_TurnsRatio) << 5 << false << 5;
        QTest::newRow("turns ratio, a count in doubt") << int(TDevice::Test_TurnsRatio) << 5 << true << 5;
        QTest::newRow("turns ratio, in doubt with no count") << int(TDevice::Test_TurnsRatio) << 0 << true << 3;
        QTest::newRow("winding resistance, a count in doubt") << int(TDevice::Test_WindingResistance) << 5 << true << 5;
        QTest::newRow("cooling, in doubt with no count") << int(TDevice::Test_Cooling) << 0 << true << 3;
    }

    void untouchedPageLeavesTheRecord()
    {
        QFETCH(int, type);
        QFETCH(int, position);
        QFETCH(bool, doubt);
        QFETCH(int, accepted);
        TChangerDb db;
        QVERIFY(db.Open(Plate(0, 2), type, 0));
        QVERIFY(Write(db.Record(), Changer_OnLoad, {position, doubt}));
        bool noticeShown = false;
        QVERIFY(EditWith(db.Test, [&](QWidget* frame) { noticeShown = NoticeShownIn(frame, Changer_OnLoad); }));
        QCOMPARE(noticeShown, doubt);
        QCOMPARE(db.Test->LTCPos, accepted);
        QCOMPARE(Read(db.Record(), Changer_OnLoad), (TPosition{position, doubt}));
    }

    // Restored from an archive into a database with no count of the transformer, whose changers
    // were counted (at 6) where the archive was made: the page and a run show the test's set-up
    // positions in doubt, not as certain.
    void restoredTransformerIsInDoubt()
    {
        QTemporaryDir keep;
        const QString zip = keep.filePath(QStringLiteral("t.zip"));
        {
            TChangerDb made;
            QVERIFY(made.Open(Plate(0, 2), TDevice::Test_TurnsRatio, 0));
            made.Test->LTCPos = 5;
            QVERIFY(made.Test->SaveToDisk());
            QVERIFY(Write(made.Record(), Changer_OnLoad, {6, false}));
            QVERIFY(WriteDatabaseArchive(zip, made.Object()));
        }
        TChangerDb db;
        QVERIFY(ExtractDatabaseArchive(zip));
        QVERIFY(db.Env.Open());
        auto* test = dynamic_cast<TTestLevel*>(DbNode({"P", "T", "Run"}));
        QVERIFY(test && db.Object());

        TOpenPage page(db.Object(), test);
        QCOMPARE(page.Box(Changer_OnLoad)->value(), 5);
        QVERIFY(page.NoticeShown(Changer_OnLoad));
        QCOMPARE(page.Box(Changer_OffCircuit)->value(), 2);
        QVERIFY(page.NoticeShown(Changer_OffCircuit));

        TTestsScheduler run(nullptr, db.Object(), 0);
        run.SetChangerRecord(db.Record());
        run.BuildProgram(test);
        QCOMPARE(run.OLTCPosition(), 5);
        QVERIFY(run.IsOLTCPositionInDoubt());
        QCOMPARE(run.NLTCPosition(), 2);
        QVERIFY(run.IsNLTCPositionInDoubt());
    }

    // The page's own refill (another winding pair) is no entry; an entry made before it stands.
    void refillIsNoEntryAndKeepsOne()
    {
        TChangerDb db;
        QVERIFY(db.Open(Plate(0, 2), TDevice::Test_TurnsRatio, 0));
        QVERIFY(Write(db.Record(), Changer_OnLoad, {4, true}));
        QVERIFY(Write(db.Record(), Changer_OffCircuit, {2, true}));
        TOpenPage page(db.Object(), db.Test);
        Find<QRadioButton>(page.Page, QStringLiteral("radioButton_HVLV"))->click();
        QVERIFY(!page.Page->PositionEntered(Changer_OnLoad));
        QVERIFY(!page.Page->PositionEntered(Changer_OffCircuit));
        QCOMPARE(page.Box(Changer_OnLoad)->value(), 4);
        QVERIFY(page.NoticeShown(Changer_OnLoad));

        TypeInto(page.Box(Changer_OnLoad), QStringLiteral("7"));
        QVERIFY(!page.NoticeShown(Changer_OnLoad));
        Find<QRadioButton>(page.Page, QStringLiteral("radioButton_HVLV"))->click();
        QVERIFY(page.Page->PositionEntered(Changer_OnLoad));
        QCOMPARE(page.Box(Changer_OnLoad)->value(), 7);
        QVERIFY(!page.NoticeShown(Changer_OnLoad));
        QVERIFY(!page.Page->PositionEntered(Changer_OffCircuit));
        QVERIFY(page.NoticeShown(Changer_OffCircuit));
    }
};

QTEST_MAIN(TestSetupChangerPositions)
#include "tst_setupchangerpositions.moc"
