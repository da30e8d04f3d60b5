// The tap changers' present positions on the set-up pages: a page shows the transformer's record
// of its changers over the test's stored position, and says when a position is in doubt; the
// position the operator enters there, typed or stepped, replaces the record when the page is
// accepted, and nothing else does. A notice takes a place of its own on the page's screen.
#include "changerpositions.h"
#include "constants.h"
#include "dbtestkit.h"
#include "modaldriver.h"
#include "objectlevel.h"
#include "setupmeasurementwintemplate.h"
#include "setuppages.h"
#include "setupservices.h"
#include "setuptestkit.h"
#include "tapswitching.h"
#include "templatewin.h"
#include "testlevel.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QtTest>

#include <functional>
#include <optional>

using namespace TChangerPositions;

namespace {
const char* BoxName(TChanger changer)
{
    return changer == Changer_OnLoad ? "spinBox_OLTCTap" : "spinBox_NLTCTap";
}

const char* NoticeName(TChanger changer)
{
    return changer == Changer_OnLoad ? "label_OLTCInDoubt" : "label_NLTCInDoubt";
}

// A two-winding transformer with its changers on these windings (-1 none): 19 taps on HV, 5 on LV.
TObjectParams Plate(int oltc, int nltc)
{
    TObjectParams p = Nameplate(2, 0, 0, 1, 0, 0, oltc);
    p.NLTC = nltc;
    p.Frequency = 50.0;
    return p;
}

// The database "P/T" with a test "Run" of a type, whose settings are the type's defaults for the
// transformer with the tested winding (pair) given and the positions 3 (on-load) and 2
// (off-circuit) stored; the changers are not stepped, so any position passes the page's checks.
struct TChangerDb {
    TDatabaseEnv Env;
    TTestLevel* Test = nullptr;

    bool Open(const TObjectParams& plate, int type, int windings)
    {
        Forget();
        Env.WriteObject(QStringLiteral("P/T"), QStringLiteral("T"), QString(), NameplateJson(plate));
        Env.WriteTest(QStringLiteral("P/T/Run"), QStringLiteral("Run"), type);
        if (!Env.Open())
            return false;
        Test = dynamic_cast<TTestLevel*>(DbNode({"P", "T", "Run"}));
        if (!Test || !Object())
            return false;
        Test->ApplyTypeDefaults(type);
        Test->Windings = windings;
        Test->LTCPos = 3;
        Test->PBVPos = 2;
        Test->LTCChange = 0;
        Test->OLTC0 = 1;
        Test->OLTC1 = 19;
        return true;
    }
    ~TChangerDb() { Forget(); }
    TObjectLevel* Object() const { return dynamic_cast<TObjectLevel*>(DbNode({"P", "T"})); }
    QString Record() const { return Object()->ChangerRecord(); }
};

// A page of the test's type opened on it in a frame, as the test node opens it.
struct TOpenPage {
    TTemplateWin Frame;
    TSetupMeasurementWinTemplate* Page;
    TOpenPage(TObjectLevel* object, TTestLevel* test)
        : Page(CreateSetupPage(test->TestMode, Frame.ui.widgetBase))
    {
        Frame.SetContent(Page);
        Page->InitSetupWin(object, test, test->LevelName, QString());
    }
    QSpinBox* Box(TChanger changer) const { return Find<QSpinBox>(Page, QLatin1String(BoxName(changer))); }
    QLabel* Notice(TChanger changer) const { return Find<QLabel>(Page, QLatin1String(NoticeName(changer))); }
    bool NoticeShown(TChanger changer) const { return Notice(changer) && Notice(changer)->isVisibleTo(Page); }
};

QLineEdit* EditorOf(QSpinBox* box)
{
    return box->findChild<QLineEdit*>();
}

// The operator types a position over the box's text.
void TypeInto(QSpinBox* box, const QString& text)
{
    box->setFocus();
    EditorOf(box)->selectAll();
    QTest::keyClicks(EditorOf(box), text);
}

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

QSpinBox* BoxIn(QWidget* frame, TChanger changer)
{
    return Find<QSpinBox>(frame, QLatin1String(BoxName(changer)));
}

// Whether the frame's page shows the changer's notice (the page itself may be shown a moment
// after its frame).
bool NoticeShownIn(QWidget* frame, TChanger changer)
{
    const auto* page = frame->findChild<TSetupMeasurementWinTemplate*>();
    const auto* notice = Find<QLabel>(page, QLatin1String(NoticeName(changer)));
    return notice && notice->isVisibleTo(page);
}

// Lets the frame and its page finish their layouts.
void Settle()
{
    for (int round = 0; round < 5; ++round) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
}

// The controls of a page's rows as the operator sees them: captions, boxes and buttons; the
// parts a box or an editor is made of are the box's.
QList<QWidget*> RowControls(QWidget* content)
{
    QList<QWidget*> controls;
    for (QWidget* w : content->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(content))
            continue;
        bool part = false;
        for (QWidget* p = w->parentWidget(); p && p != content; p = p->parentWidget())
            part = part || qobject_cast<QAbstractSpinBox*>(p) || qobject_cast<QComboBox*>(p)
                || qobject_cast<QAbstractScrollArea*>(p);
        if (part)
            continue;
        const auto* label = qobject_cast<QLabel*>(w);
        if ((label && (!label->text().isEmpty() || !label->pixmap().isNull())) || qobject_cast<QAbstractButton*>(w)
            || qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QLineEdit*>(w)
            || qobject_cast<QPlainTextEdit*>(w))
            controls << w;
    }
    return controls;
}

QString ControlName(const QWidget* w)
{
    if (!w->objectName().isEmpty())
        return w->objectName();
    if (const auto* label = qobject_cast<const QLabel*>(w))
        return QStringLiteral("\"%1\"").arg(label->text());
    return QString::fromLatin1(w->metaObject()->className());
}

// What keeps a control of the page's rows from the operator: no room of its own, cut by what
// holds it, lying on another control, or out of view when the page is scrolled to it.
QStringList RowFaults(QScrollArea* area)
{
    QWidget* content = area->widget();
    const QList<QWidget*> controls = RowControls(content);
    QStringList faults;
    QList<QRect> rects;
    for (QWidget* w : controls) {
        const QRect r(w->mapTo(content, QPoint(0, 0)), w->size());
        rects << r;
        // An editor's own scrolling gives it any height; another control needs its least one.
        if (r.isEmpty() || (!qobject_cast<QAbstractScrollArea*>(w) && w->height() < w->minimumSizeHint().height()))
            faults << QStringLiteral("%1 is %2 x %3 px").arg(ControlName(w)).arg(w->width()).arg(w->height());
        for (QWidget* p = w->parentWidget(); p && p != content; p = p->parentWidget())
            if (!QRect(p->mapTo(content, QPoint(0, 0)), p->size()).contains(r))
                faults << QStringLiteral("%1 is cut by %2").arg(ControlName(w), ControlName(p));
        if (const auto* label = qobject_cast<QLabel*>(w); label && label->wordWrap() && label->hasHeightForWidth()
            && label->height() < label->heightForWidth(label->width()))
            faults << QStringLiteral("%1 is cut to %2 px").arg(ControlName(w)).arg(w->height());
        // As the operator's finger does: the page scrolled until the control's bottom, or its top,
        // comes into view.
        QScrollBar* bar = area->verticalScrollBar();
        bar->setValue(qMax(r.bottom() + 1 - area->viewport()->height(), qMin(bar->value(), r.top())));
        Settle();
        const QRect inView(w->mapTo(area->viewport(), QPoint(0, 0)), w->size());
        if (!area->viewport()->rect().contains(inView))
            faults << QStringLiteral("%1 cannot be scrolled into view").arg(ControlName(w));
    }
    for (int i = 0; i < rects.size(); ++i)
        for (int j = i + 1; j < rects.size(); ++j)
            if (rects[i].intersects(rects[j]))
                faults << QStringLiteral("%1 lies on %2").arg(ControlName(controls[i]), ControlName(controls[j]));
    return faults;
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

    // Every page with a position box, with the doubt notices of the changers it shows: each row
    // keeps its caption and its controls in a place of their own, reachable by scrolling.
    void noticesTakeNoRowsPlace_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("oltc");
        QTest::addColumn<int>("nltc");
        QTest::addColumn<int>("windings");
        QTest::newRow("turns ratio, both changers") << int(TDevice::Test_TurnsRatio) << 0 << 2 << 0;
        QTest::newRow("turns ratio, on-load only") << int(TDevice::Test_TurnsRatio) << 0 << -1 << 0;
        QTest::newRow("winding resistance, on-load") << int(TDevice::Test_WindingResistance) << 0 << 2 << 0;
        QTest::newRow("winding resistance, off-circuit") << int(TDevice::Test_WindingResistance) << 0 << 2 << 2;
        QTest::newRow("short circuit") << int(TDevice::Test_ShortCircuitVoltage) << 0 << 2 << 0;
        QTest::newRow("no-load, on-load") << int(TDevice::Test_LossesAndNoLoadCurrent) << 2 << 0 << 2;
        QTest::newRow("no-load, off-circuit") << int(TDevice::Test_LossesAndNoLoadCurrent) << 0 << 2 << 2;
        QTest::newRow("DRM") << int(TDevice::Test_DRM) << 0 << 2 << 0;
        QTest::newRow("cooling") << int(TDevice::Test_Cooling) << 0 << 2 << 0;
    }

    void noticesTakeNoRowsPlace()
    {
        QFETCH(int, type);
        QFETCH(int, oltc);
        QFETCH(int, nltc);
        QFETCH(int, windings);
        TChangerDb db;
        QVERIFY(db.Open(Plate(oltc, nltc), type, windings));
        QVERIFY(Write(db.Record(), Changer_OnLoad, {4, true}));
        QVERIFY(Write(db.Record(), Changer_OffCircuit, {2, true}));
        TOpenPage page(db.Object(), db.Test);
        page.Page->adjustSize();
        Settle();
        QCOMPARE(QGuiApplication::primaryScreen()->geometry().size(), QSize(1024, 600));
        // Each notice the page can show is shown: the doubt of every box the operator may set.
        int notices = 0;
        for (TChanger changer : {Changer_OnLoad, Changer_OffCircuit}) {
            const QSpinBox* box = page.Box(changer);
            const bool settable = box && box->isVisibleTo(page.Page) && box->isEnabled();
            QCOMPARE(page.NoticeShown(changer), settable);
            notices += settable ? 1 : 0;
        }
        QVERIFY(notices > 0);
        auto* area = Find<QScrollArea>(page.Page, QStringLiteral("scrollArea"));
        QVERIFY(area);
        const QStringList faults = RowFaults(area);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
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

// The instrument's screen: the frame opens maximized on it.
int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen:configfile=") + QByteArray(SCREEN_CONFIG));
    QApplication app(argc, argv);
    TestSetupChangerPositions test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_setupchangerpositions.moc"
