// The set-up pages with a tap changer's position box, laid out on the instrument's 1024 x 600
// screen with the changers' doubt notices shown: every row of the page keeps its caption and its
// controls in a place of their own, reachable by scrolling the page.
#include "changerpagekit.h"
#include "setupservices.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

using namespace ChangerPageKit;

namespace {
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

} // namespace

class TestSetupNoticeLayout : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { InstallSetupServices(); }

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
};

// The instrument's screen: the frame opens maximized on it.
int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen:configfile=") + QByteArray(SCREEN_CONFIG));
    QApplication app(argc, argv);
    TestSetupNoticeLayout test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_setupnoticelayout.moc"
