// A saved measurement of every kind opened from another window: from the complex report's
// composer (its row's and its offered measurement's view buttons) and from the main menu's
// measurement browser. The result window must take the operator's input (a click on the screen,
// not a call) and give it back to the window it was opened from when its own close button is pressed.
// On a real X server, where the DRM window draws its curves with OpenGL as on the instrument.

#include "constants.h"
#include "databaselevel.h"
#include "databasewin.h"
#include "endtoendkit.h"
#include "measurementlevel.h"
#include "modaldriver.h"
#include "objectlevel.h"
#include "resultwin_cooling.h"
#include "resultwin_drm.h"
#include "resultwin_measurement.h"
#include "resultwin_user.h"
#include "resultwin_vibration.h"
#include "selectreportwin.h"
#include "templatewin.h"
#include "testlevel.h"
#include "windowpress.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTableWidget>
#include <QToolButton>
#include <QWindow>
#include <QtTest>

namespace {
const QString Sep = QStringLiteral(" \u00BB ");
const QDateTime CoolingDate(QDate(2024, 2, 10), QTime(9, 30));

// The composer's columns: the method row's chosen measurement and view button, the offered
// measurement and its view button.
enum { Method_Type = 0, Method_Chosen = 2, Method_View = 4, Offered_Caption = 1, Offered_View = 2 };

// The sample tree with a cooling test besides, T1 selected when the program starts.
bool WriteDatabase(const TDbFixture& db)
{
    db.WriteSampleTree();
    const QString cooling = QStringLiteral("Plant A/T1/Cooling");
    db.WriteTest(cooling, QStringLiteral("Cooling"), TDevice::Test_Cooling, CoolingDate);
    db.WriteMeasurement(cooling, CoolingDate, QStringLiteral("cooling"),
        TDbFixture::MultiResultFile(TDevice::Test_Cooling, {1.0, 2.0}, CoolingDate));
    const QJsonObject settings{{QStringLiteral("DeviceVersion"), 100},
        {QStringLiteral("SelectedObjectPath"),
            Sep + ProductName + Sep + QStringLiteral("Plant A") + Sep + QStringLiteral("T1")}};
    return !db.WriteJson(QStringLiteral("../user_settings.json"), settings).isEmpty();
}

TMeasurementLevel* MeasurementOfType(int type)
{
    TObjectLevel* object = DatabaseRoot ? DatabaseRoot->CurrentObject : nullptr;
    if (object)
        object->EnsureLoaded();
    for (int i = 0; object && i < object->ChildCount(); ++i) {
        auto test = dynamic_cast<TTestLevel*>(object->Child(i));
        if (test)
            test->EnsureLoaded();
        for (int j = 0; test && j < test->ChildCount(); ++j) {
            if (auto m = dynamic_cast<TMeasurementLevel*>(test->Child(j)); m && m->TestMode == type)
                return m;
        }
    }
    return nullptr;
}

// A window shown modally while another one stays the active modal window takes no input at all;
// it is failed and ended here, so that the test reports instead of hanging in its loop.
class TBlockedWindowGuard : public QObject
{
public:
    TBlockedWindowGuard() { qApp->installEventFilter(this); }
    ~TBlockedWindowGuard() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A frame's window made anew while shown drops every tap in between.
        if (event->type() == QEvent::WinIdChange && qobject_cast<TTemplateWin*>(watched)
            && static_cast<QWidget*>(watched)->isVisible())
            QTest::qFail("a frame's window was made anew while shown", __FILE__, __LINE__);
        if (event->type() != QEvent::Show || !watched->isWidgetType())
            return false;
        auto window = static_cast<QWidget*>(watched);
        if (!window->isWindow() || !window->isModal())
            return false;
        // Once its own loop runs, as the modal driver answers it.
        QPointer<QWidget> shown(window);
        QTimer::singleShot(0, this, [shown] {
            QWidget* active = QApplication::activeModalWidget();
            if (!shown || !shown->isVisible() || active == shown)
                return;
            const QString text = QStringLiteral("%1 \"%2\" opened behind %3 \"%4\" and takes no input")
                                     .arg(QLatin1String(shown->metaObject()->className()), shown->windowTitle(),
                                         active ? QLatin1String(active->metaObject()->className()) : QLatin1String(""),
                                         active ? active->windowTitle() : QString());
            QTest::qFail(qPrintable(text), __FILE__, __LINE__);
            if (auto dialog = qobject_cast<QDialog*>(shown.data()))
                dialog->done(QDialog::Rejected);
        });
        return false;
    }
};

// The result window (the frame around a page of class T), closed by a click on its own close
// button; the window it was opened from is the active one again.
template <typename T> TModalExpectation ClosedByItsOwnButton(const std::function<QWidget*()>& opener)
{
    return ExpectModalOf<T>([opener](T* page) {
        auto frame = qobject_cast<TTemplateWin*>(page->window());
        QVERIFY(frame);
        TEndFrameOnFailure endOnFailure(frame);
        QVERIFY(frame->windowHandle());
        PressThroughWindow(frame->Buttons[TemplateButton_Cancel]);
        QVERIFY2(!frame->isVisible(), "the result window did not take the click on its close button");
        QCOMPARE(QApplication::activeModalWidget(), opener());
    });
}

TModalExpectation ClosedByItsOwnButton(int kind, const std::function<QWidget*()>& opener)
{
    switch (kind) {
    case int(TResultWinKind::Cooling):
        return ClosedByItsOwnButton<TResultWin_Cooling>(opener);
    case int(TResultWinKind::DRM):
        return ClosedByItsOwnButton<TResultWin_DRM>(opener);
    case int(TResultWinKind::User):
        return ClosedByItsOwnButton<TResultWin_User>(opener);
    case int(TResultWinKind::Vibration):
        return ClosedByItsOwnButton<TResultWin_Vibration>(opener);
    default:
        return ClosedByItsOwnButton<TResultWin_Measurement>(opener);
    }
}

void Tap(QTableWidget* table, int row, int column)
{
    table->scrollToItem(table->item(row, column));
    QTest::mouseClick(
        table->viewport(), Qt::LeftButton, Qt::NoModifier, table->visualItemRect(table->item(row, column)).center());
}

int MethodRowOfType(QTableWidget* methods, int type)
{
    for (int row = 0; row < methods->rowCount(); ++row) {
        if (methods->item(row, Method_Type)->data(Qt::UserRole).toInt() == type)
            return row;
    }
    return -1;
}

int OfferedRowOf(QTableWidget* offered, const TMeasurementLevel* measurement)
{
    for (int row = 0; row < offered->rowCount(); ++row) {
        if (offered->item(row, Offered_Caption)->data(Qt::UserRole).value<void*>() == measurement)
            return row;
    }
    return -1;
}
} // namespace

class TestResultWinOpened : public QObject
{
    Q_OBJECT

    void kinds(bool reportedOnly)
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("kind");
        QTest::newRow("measurement") << int(TDevice::Test_TurnsRatio) << int(TResultWinKind::Measurement);
        QTest::newRow("DRM") << int(TDevice::Test_DRM) << int(TResultWinKind::DRM);
        QTest::newRow("vibration") << int(TDevice::Test_Vibration) << int(TResultWinKind::Vibration);
        // The composer offers neither: no report has a section of them.
        if (reportedOnly)
            return;
        QTest::newRow("cooling") << int(TDevice::Test_Cooling) << int(TResultWinKind::Cooling);
        QTest::newRow("user-defined") << int(TDevice::Test_User) << int(TResultWinKind::User);
    }

private slots:
    void initTestCase()
    {
        QApplication::setQuitOnLastWindowClosed(false);
        QVERIFY2(TResultWin_DRM::OpenGLCurves(), "no OpenGL context on this X server");
    }

    void openedFromTheReportComposer_data() { kinds(true); }
    // Main menu, Report: the measurement picked for its row, then the same offered below, each
    // opened by its view button and closed by its own; the composer takes the operator's Cancel
    // afterwards.
    void openedFromTheReportComposer()
    {
        QFETCH(int, type);
        QFETCH(int, kind);
        TEndToEndProgram program;
        QVERIFY(WriteDatabase(program.Db));
        QVERIFY(program.Start());
        TMeasurementLevel* measurement = MeasurementOfType(type);
        QVERIFY(measurement);
        TBlockedWindowGuard guard;
        QPointer<QWidget> composer;
        const auto opener = [&composer]() -> QWidget* { return composer; };
        QStringList questions;

        TModalScript script({ExpectModalOf<TSelectReportWin>([&](TSelectReportWin* page) {
                                 composer = page->window();
                                 TEndFrameOnFailure endOnFailure(page->Frame);
                                 QTRY_VERIFY_WITH_TIMEOUT(page->isVisible(), 30000); // shown by its frame's loop
                                 QTableWidget* methods = page->tableWidget_Method;
                                 QTableWidget* offered = page->tableWidget_Meas1;
                                 const int row = MethodRowOfType(methods, type);
                                 QVERIFY(row >= 0);
                                 Tap(methods, row, Method_Type);
                                 const int offeredRow = OfferedRowOf(offered, measurement);
                                 QVERIFY(offeredRow >= 0);
                                 Tap(offered, offeredRow, Offered_Caption);
                                 QVERIFY(!methods->item(row, Method_Chosen)->text().isEmpty());

                                 PressThroughWindow(qobject_cast<QToolButton*>(methods->cellWidget(row, Method_View)));
                                 QVERIFY(!QTest::currentTestFailed());
                                 PressThroughWindow(
                                     qobject_cast<QToolButton*>(offered->cellWidget(offeredRow, Offered_View)));
                                 QVERIFY(!QTest::currentTestFailed());
                                 // The pick is not saved: the composer asks before it goes.
                                 PressThroughWindow(page->Frame->ui.toolButton_Cancel);
                                 QVERIFY(!page->Frame->isVisible());
                             }),
            ClosedByItsOwnButton(kind, opener), ClosedByItsOwnButton(kind, opener),
            ExpectMessage(&questions, QStringLiteral("Да"))});
        program.Frame->ui.toolButton_Report->click();
        script.Finish();
        QCOMPARE(questions, QStringList{QStringLiteral("Комплексный отчёт не сохранён. Закрыть окно?")});
    }

    void openedFromTheMeasurementBrowser_data() { kinds(false); }
    // Main menu, View measurement: the browser's choice opens over the main menu and gives it
    // back, which opens the browser again.
    void openedFromTheMeasurementBrowser()
    {
        QFETCH(int, type);
        QFETCH(int, kind);
        TEndToEndProgram program;
        QVERIFY(WriteDatabase(program.Db));
        QVERIFY(program.Start());
        TMeasurementLevel* measurement = MeasurementOfType(type);
        QVERIFY(measurement);
        TBlockedWindowGuard guard;
        QWidget* menu = program.Frame;
        program.ViewMeasurement(measurement, {ClosedByItsOwnButton(kind, [menu] { return menu; })});
    }
};

QTEST_MAIN(TestResultWinOpened)
#include "tst_resultwin_opened.moc"
