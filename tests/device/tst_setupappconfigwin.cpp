// The instrument settings window: the Wi-Fi key, the clock, the access point, the updater and
// what OK and Cancel keep, with the system commands recorded instead of run.
#include "appconfigstruct.h"
#include "commandrunner.h"
#include "deviceseams.h"
#include "gpiomemory.h"
#include "hardwareinterface.h"
#include "modaldriver.h"
#include "seamscope.h"
#include "setupappconfigwin.h"
#include "smallmount.h"
#include "templatewin.h"
#include "tempprogramdir.h"

#include <QDateTimeEdit>
#include <QFile>
#include <QJsonDocument>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {
// Gives null for a null page or an unknown name, and the tests use the result unchecked, so the
// names and types they pass have to match the form.
template <typename T> T* Widget(QWidget* page, const char* name)
{
    return page ? page->findChild<T*>(QLatin1String(name)) : nullptr;
}

// Records every command; a command line starting with a failing prefix writes an error.
class TRecordingRunner : public TCommandRunner
{
public:
    QStringList Lines;
    // Runs parallel to Lines, which holds the full command text with the secrets in clear:
    // Secrets.at(1) belongs to Lines.at(1).
    QList<QStringList> Secrets;
    QStringList FailingPrefixes;

    TCommandResult Run(
        const QString& program, const QStringList& arguments, int, int, const QStringList& secretArguments) override
    {
        // The log line the program's own runner writes.
        qDebug().noquote() << DescribeCommand(program, arguments, secretArguments);
        const QString line = (QStringList{program} + arguments).join(QLatin1Char(' '));
        Lines << line;
        Secrets << secretArguments;
        TCommandResult result;
        result.Started = true;
        result.Finished = true;
        // A failing command still counts as started and finished; its failure lies in ErrorOutput
        // alone. It has been recorded by this point, so tests can see it and what followed it.
        for (const QString& prefix : FailingPrefixes) {
            if (line.startsWith(prefix))
                result.ErrorOutput = "failed";
        }
        return result;
    }
};

QStringList LogLines;
QtMessageHandler PreviousHandler = nullptr;

void CaptureLog(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    LogLines << message;
    // Passing the message on keeps the normal test output. The pointer stays null until
    // initTestCase has stored what the install returned.
    if (PreviousHandler)
        PreviousHandler(type, context, message);
}

struct TBoxSeen {
    bool Seen = false;
    QString Title;
    QString Text;
    QMessageBox::Icon Icon = QMessageBox::NoIcon;
    QStringList Buttons;
    // Taken while the box was open.
    bool FrameButtonsEnabled = true;
    // Both flags start as true, so a test that expects locked buttons fails if the page was never
    // looked at.
    bool WiFiButtonEnabled = true;
};

// Answers the next message box by pressing its only button; before that, looks at the page.
std::shared_ptr<TBoxSeen> AnswerBox(TSetupAppConfigWin* page = nullptr)
{
    // AnswerBox has to be called before the click that opens the box, since that click returns
    // after the box is closed. The result is shared because the callback fills it when this
    // function has long returned.
    auto seen = std::make_shared<TBoxSeen>();
    QPointer<TSetupAppConfigWin> watched = page;
    WhenModalOf<QMessageBox>([seen, watched](QMessageBox* box) {
        seen->Seen = true;
        seen->Title = box->windowTitle();
        seen->Text = box->text();
        seen->Icon = box->icon();
        for (QAbstractButton* button : box->buttons())
            seen->Buttons << button->text();
        if (watched && watched->Frame) {
            seen->FrameButtonsEnabled = watched->Frame->ui.toolButton_Ok->isEnabled()
                || watched->Frame->ui.toolButton_Cancel->isEnabled()
                || watched->Frame->ui.toolButton_Keyboard->isEnabled();
            seen->WiFiButtonEnabled = Widget<QToolButton>(watched, "toolButton_SetWiFi")->isEnabled();
        }
        // Closes the box and lets the page's click handler carry on; without it the test would
        // hang in the box's event loop.
        box->buttons().first()->click();
    });
    return seen;
}
// The database's rebuild, standing in: it only counts.
struct TRebuildCounter : TDatabaseRebuild {
    int Count = 0;
    void RebuildDatabase() override { ++Count; }
};

// The device page of the test set-up, standing in: a label that counts how often it is applied.
class TDevicePageStub : public QLabel, public TDevicePage
{
public:
    TDevicePageStub(QWidget* host, int* applied)
        : QLabel(QStringLiteral("device page"), host)
        , Applied(applied)
    {
        setObjectName(QStringLiteral("devicePage"));
    }
    QWidget* PageWidget() override { return this; }
    bool ApplyDevicePage() override
    {
        ++*Applied;
        return true;
    }
    // Points to a counter in the test, because the stub belongs to its host and may be gone by the
    // time the count is checked.
    int* Applied;
};
} // namespace

class TestSetupAppConfigWin : public QObject
{
    Q_OBJECT

    TRecordingRunner Runner;
    std::unique_ptr<THardwareInterface> Link;
    std::unique_ptr<TTemplateWin> Frame;
    // Not owned here: its parent is a widget of Frame, so resetting Frame deletes it and cleanup
    // then clears the pointer.
    TSetupAppConfigWin* Page = nullptr;
    TRebuildCounter Rebuild;
    // Another name for Rebuild.Count, so Rebuild has to be declared before it; setting it to 0 in
    // init resets the counter itself.
    int& Rebuilds = Rebuild.Count;
    std::unique_ptr<TSeamScope> Seams;

    void Open(int serial)
    {
        // Shows the page without a modal loop, so the test can press its buttons directly. init
        // has set the runner, HardwareInterface and the rebuild seam by then.
        Frame = std::make_unique<TTemplateWin>(nullptr);
        Page = new TSetupAppConfigWin(Frame->ui.widgetBase, serial);
        Frame->SetContent(Page);
        Frame->show();
    }

    QStringList LinesWith(const QString& part) const { return Runner.Lines.filter(part); }

private slots:
    void initTestCase()
    {
        QApplication::setQuitOnLastWindowClosed(false);
        PreviousHandler = qInstallMessageHandler(CaptureLog);
    }

    void cleanupTestCase() { qInstallMessageHandler(PreviousHandler); }

    void init()
    {
        // AppConfig is a global that these tests change, so it starts afresh for each row.
        // okAndCancel later expects the 8 loaded here in the saved file.
        AppConfig = TAppConfigStruct();
        AppConfig.LoadFromJSON(QJsonObject{{"PCount", 8}});
        Runner = TRecordingRunner();
        TCommandRunner::SetInstance(&Runner);
        Link = std::make_unique<THardwareInterface>(nullptr, std::make_unique<TGpioMemory>(), 0);
        HardwareInterface = Link.get();
        Rebuilds = 0;
        // DatabaseRebuild is the one seam filled here. DevicePages stays empty, which
        // withoutDevicePageTheWindowStillWorks relies on; okAndCancel fills it for itself.
        Seams = std::make_unique<TSeamScope>();
        Seams->Fill<TDatabaseRebuild>(TDeviceSeams::DatabaseRebuild, &Rebuild);
        LogLines.clear();
    }

    void cleanup()
    {
        // The window goes first, while the seams, link and runner it may call still exist.
        // HardwareInterface is cleared before Link is destroyed, so the global does not point to a
        // dead object.
        Frame.reset();
        Page = nullptr;
        Seams.reset();
        HardwareInterface = nullptr;
        Link.reset();
        TCommandRunner::SetInstance(nullptr);
    }

    void wifiKey_data()
    {
        // length is the size of the finished key and zeros the padding on its left. Short keys are
        // filled up to 8, so a count of 1 gives seven zeros and one random digit. A negative count
        // is treated as 4.
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("zeros");
        QTest::newRow("8") << 8 << 8 << 0;
        QTest::newRow("12") << 12 << 12 << 0;
        QTest::newRow("4, the loader's default") << 4 << 8 << 4;
        QTest::newRow("1") << 1 << 8 << 7;
        QTest::newRow("negative, as the default") << -3 << 8 << 4;
    }

    void wifiKey()
    {
        QFETCH(int, count);
        QFETCH(int, length);
        QFETCH(int, zeros);
        // Holds the part behind the padding. In the row with one random digit, twenty equal draws
        // have a chance of 1 in 10^19 if digits are evenly spread, so the check does not fail by
        // bad luck.
        QSet<QString> randomParts;
        for (int run = 0; run < 20; ++run) {
            const QString key = GenerateWiFiKey(count);
            QCOMPARE(key.size(), length);
            QVERIFY2(QRegularExpression(QStringLiteral("^[0-9]+$")).match(key).hasMatch(), qPrintable(key));
            QCOMPARE(key.left(zeros), QString(zeros, QLatin1Char('0')));
            randomParts << key.mid(zeros);
        }
        // Random digits: twenty keys are not all the same.
        QVERIFY(randomParts.size() > 1);
    }

    void wifiAccessPointShowsItsKeyAndLogsItNever_data()
    {
        QTest::addColumn<int>("serial");
        QTest::addColumn<QString>("ssid");
        QTest::newRow("serial") << 42 << QStringLiteral("Quellon_42");
        QTest::newRow("unit not answered yet") << 0 << QStringLiteral("Quellon_0");
    }

    void wifiAccessPointShowsItsKeyAndLogsItNever()
    {
        QFETCH(int, serial);
        QFETCH(QString, ssid);
        Open(serial);
        // Switched on beforehand, so the LedState_Off checked at the end must come from the page.
        Link->SetLedState(THardwareInterface::Led_Green, LedState_On);
        auto seen = AnswerBox(Page);
        Widget<QToolButton>(Page, "toolButton_SetWiFi")->click();
        QVERIFY(seen->Seen);
        QCOMPARE(seen->Title, QStringLiteral("Quellon"));
        QCOMPARE(seen->Icon, QMessageBox::Information);
        QCOMPARE(seen->Buttons, QStringList{QStringLiteral("Отключить")});
        // The key is random, so the test takes it from the text shown to the operator and then
        // looks for it in the commands and the log. Capture 1 is the network name, capture 2 the
        // eight digits.
        const QRegularExpressionMatch shown = QRegularExpression(
            QStringLiteral("^Включен режим удаленного управления!\\n\\n\\nТочка доступа Wi-Fi:\\t(.+)\\n\\n"
                           "Ключ безопасности:\\t([0-9]{8})\\n$"))
                                                  .match(seen->Text);
        QVERIFY2(shown.hasMatch(), qPrintable(seen->Text));
        QCOMPARE(shown.captured(1), ssid);
        const QString key = shown.captured(2);

        // The access point is on exactly while the box is open; nothing can be pressed meanwhile.
        QVERIFY(!seen->FrameButtonsEnabled);
        QVERIFY(!seen->WiFiButtonEnabled);
        // The whole list is compared, so order and number count: the connection goes down, gets
        // its new name and key, comes up, and goes down again.
        QCOMPARE(Runner.Lines,
            QStringList({QStringLiteral("sudo nmcli connection down Hotspot"),
                QStringLiteral("sudo nmcli connection modify Hotspot wifi.ssid ") + ssid
                    + QStringLiteral(" wifi-sec.psk ") + key,
                QStringLiteral("sudo nmcli con up Hotspot"), QStringLiteral("sudo nmcli con down Hotspot")}));
        QCOMPARE(Runner.Secrets.at(1), QStringList{key});
        // Runner.Lines holds the key in clear, but the runner's log line has gone through
        // DescribeCommand with the key named as a secret argument; this checks that the key is
        // left out there.
        for (const QString& line : LogLines)
            QVERIFY2(!line.contains(key), qPrintable(line));
        QCOMPARE(Link->LedState[THardwareInterface::Led_Green], LedState_Off);
        QVERIFY(Link->Queue.count(THardwareInterface::Request_Status) == 1);
        QCOMPARE(Rebuilds, 1);
        QVERIFY(Frame->ui.toolButton_Ok->isEnabled());
        QVERIFY(Frame->ui.toolButton_Cancel->isEnabled());
        QVERIFY(Widget<QToolButton>(Page, "toolButton_SetWiFi")->isEnabled());
    }

    void wifiFailureSwitchesNothingOff()
    {
        // Matches the command that starts the access point but not the earlier ones, which begin
        // with "sudo nmcli connection".
        Runner.FailingPrefixes << QStringLiteral("sudo nmcli con up");
        Open(5);
        auto seen = AnswerBox(Page);
        Widget<QToolButton>(Page, "toolButton_SetWiFi")->click();
        QVERIFY(seen->Seen);
        QCOMPARE(seen->Title, QStringLiteral("Внимание!"));
        QCOMPARE(seen->Icon, QMessageBox::Critical);
        QCOMPARE(seen->Text, QStringLiteral("Не могу запустить WiFi!"));
        // The opening "connection down" does not contain this text, so an empty list means the
        // closing command was not sent.
        QCOMPARE(LinesWith(QStringLiteral("con down")), QStringList());
        QCOMPARE(Rebuilds, 0);
        QVERIFY(Frame->ui.toolButton_Ok->isEnabled());
        QVERIFY(Widget<QToolButton>(Page, "toolButton_SetWiFi")->isEnabled());
    }

    void clockSetsWhatTheOperatorTyped_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::addColumn<int>("emulate");
        QTest::newRow("set") << false << 0;
        QTest::newRow("date command fails") << true << 0;
        // The host's clock is not the instrument's: nothing runs, and the clock counts as set.
        QTest::newRow("emulated unit") << true << 1;
    }

    void clockSetsWhatTheOperatorTyped()
    {
        QFETCH(bool, fails);
        QFETCH(int, emulate);
        AppConfig.EmulateHardware = emulate;
        // In the emulated row fails is true as well: had the date command been run, the error box
        // would appear in place of the success text.
        if (fails)
            Runner.FailingPrefixes << QStringLiteral("sudo date");
        Open(1);
        QVERIFY(
            qAbs(Widget<QDateTimeEdit>(Page, "dateTimeEdit1")->dateTime().secsTo(QDateTime::currentDateTime())) < 120);
        QVERIFY(Page->ClockTimerId != 0);

        const QDateTime typed(QDate(2031, 5, 6), QTime(7, 8));
        Widget<QDateTimeEdit>(Page, "dateTimeEdit1")->setDateTime(typed);
        // The half-minute refresh comes while the operator is at it.
        QTimerEvent tick(Page->ClockTimerId);
        // Sending the timer event by hand runs the refresh at once, with no half-minute wait. The
        // typed value must survive it.
        QCoreApplication::sendEvent(Page, &tick);
        QCOMPARE(Widget<QDateTimeEdit>(Page, "dateTimeEdit1")->dateTime(), typed);

        auto seen = AnswerBox();
        Widget<QToolButton>(Page, "toolButton_SetTime")->click();
        QVERIFY(seen->Seen);
        if (emulate) {
            QCOMPARE(Runner.Lines, QStringList());
            QCOMPARE(seen->Text, QStringLiteral("Системное время установлено"));
            return;
        }
        QCOMPARE(Runner.Lines.value(0), QStringLiteral("sudo date -s ") + typed.toString());
        QVERIFY(LinesWith(QStringLiteral("timedatectl")).isEmpty());
        if (fails) {
            // After a failed date command neither hardware clock is written, and the typed value
            // stays in the editor through the next refresh.
            QCOMPARE(Runner.Lines.size(), 1);
            QCOMPARE(seen->Title, QStringLiteral("Внимание!"));
            QCOMPARE(seen->Text, QStringLiteral("Не могу установить системное время!"));
            QCOMPARE(seen->Icon, QMessageBox::Critical);
            QCoreApplication::sendEvent(Page, &tick);
            QCOMPARE(Widget<QDateTimeEdit>(Page, "dateTimeEdit1")->dateTime(), typed);
        } else {
            QCOMPARE(Runner.Lines.mid(1),
                QStringList(
                    {QStringLiteral("sudo hwclock -f /dev/rtc0 -w"), QStringLiteral("sudo hwclock -f /dev/rtc1 -w")}));
            QCOMPARE(seen->Title, QStringLiteral("Информация"));
            QCOMPARE(seen->Text, QStringLiteral("Системное время установлено"));
            // Set: the editor follows the clock again.
            QCoreApplication::sendEvent(Page, &tick);
            QVERIFY(qAbs(Widget<QDateTimeEdit>(Page, "dateTimeEdit1")->dateTime().secsTo(QDateTime::currentDateTime()))
                < 120);
        }
    }

    void updaterStartsFromTheProgramDirectory()
    {
        Open(1);
        Widget<QPushButton>(Page, "pushButton_Update")->click();
        // The path is absolute and built from the program's directory, so the current directory
        // plays no part; no arguments are passed.
        QCOMPARE(Runner.Lines, QStringList{QDir(QCoreApplication::applicationDirPath()).absoluteFilePath("updater")});
    }

    void okAndCancel_data()
    {
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("wifiFirst");
        QTest::newRow("ok") << true << false;
        QTest::newRow("cancel") << false << false;
        QTest::newRow("cancel after the access point") << false << true;
    }

    void okAndCancel()
    {
        QFETCH(bool, ok);
        QFETCH(bool, wifiFirst);
        TTempDir dir;
        const QString configPath = dir.FilePath(QStringLiteral("config.json"));
        int applied = 0;
        bool devicePageInPlace = false;
        struct TDevicePages : TDevicePageFactory {
            int* Applied = nullptr;
            TDevicePage* CreateDevicePage(QWidget* host) override { return new TDevicePageStub(host, Applied); }
        } pages;
        pages.Applied = &applied;
        Seams->Fill<TDevicePageFactory>(TDeviceSeams::DevicePages, &pages);
        bool answered = false;
        // ShowSettings blocks until the window closes, so this callback has to be set up before it
        // and can capture the locals by reference.
        WhenModalOf<TTemplateWin>([&](TTemplateWin* frame) {
            auto page = frame->findChild<TSetupAppConfigWin*>();
            if (!page)
                return;
            answered = true;
            auto device = frame->findChild<QLabel*>(QStringLiteral("devicePage"));
            devicePageInPlace = device && device->parentWidget() == Widget<QWidget>(page, "scrollAreaWidgetContents");
            // Runs the access point inside the settings window; leaving by Cancel afterwards must
            // still write no file and apply no device page.
            if (wifiFirst) {
                AnswerBox(page);
                Widget<QToolButton>(page, "toolButton_SetWiFi")->click();
            }
            (ok ? frame->ui.toolButton_Ok : frame->ui.toolButton_Cancel)->click();
        });
        TSetupAppConfigWin::ShowSettings(nullptr, 3, configPath);
        QVERIFY(answered);
        QVERIFY(devicePageInPlace);
        QCOMPARE(applied, ok ? 1 : 0);
        QCOMPARE(QFileInfo::exists(configPath), ok);
        if (ok) {
            const QJsonObject written = dir.ReadJson(QStringLiteral("config.json"));
            QCOMPARE(written.value("DeviceVersion").toInt(), 100);
            QCOMPARE(written.value("PCount").toInt(), 8);
            QCOMPARE(written.value("Url").toString(), TAppConfigStruct::DefaultUrl);
            QCOMPARE(AppConfig.FileName, configPath);
        }
    }

    // The window saves through the record: a damaged file is kept as ".bad" before it is
    // replaced, and a save that fails is shown while the old file stays.
    void savingKeepsADamagedFileAndShowsAFailure_data()
    {
        QTest::addColumn<bool>("readOnly");
        QTest::newRow("damaged file") << false;
        QTest::newRow("damaged file on a read-only medium") << true;
    }

    void savingKeepsADamagedFileAndShowsAFailure()
    {
        QFETCH(bool, readOnly);
        // The read-only row needs a mount that can be switched to read-only; where none can be set
        // up, the test is skipped with the reason.
        TSmallMount medium;
        if (!medium.IsMounted())
            QSKIP(qPrintable(medium.WhyNot()));
        const QByteArray damaged = "{\"EmulateHardware\": 1, \"DBPath\": \"/da";
        const QString configPath = medium.FilePath(QStringLiteral("config.json"));
        QFile file(configPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(damaged);
        file.close();
        // The qualified name picks the base class's LoadFromFile. The damage is noted in
        // AppConfig, the record the window saves later, so a separate record could not stand in
        // for it here.
        AppConfig.TSavedJSONParameters::LoadFromFile(configPath);
        QVERIFY(AppConfig.LoadedDamagedFile());
        // Comes after the damaged file is written and loaded, as writing it would fail on a
        // read-only mount.
        if (readOnly)
            QVERIFY(medium.MakeReadOnly());
        QString told;
        if (readOnly) {
            WhenModalOf<QMessageBox>([&](QMessageBox* box) {
                told = box->text();
                box->accept();
            });
        }
        ClickInNextModal(QStringLiteral("toolButton_Ok"));
        TSetupAppConfigWin::ShowSettings(nullptr, 0, configPath);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray now = file.readAll();
        file.close();
        if (readOnly) {
            QCOMPARE(told, QStringLiteral("Не удалось сохранить файл:\n") + configPath);
            QCOMPARE(now, damaged);
        } else {
            QVERIFY(told.isEmpty());
            QFile kept(configPath + ".bad");
            QVERIFY(kept.open(QIODevice::ReadOnly));
            QCOMPARE(kept.readAll(), damaged);
            QCOMPARE(QJsonDocument::fromJson(now).object().value("DeviceVersion").toInt(), 100);
        }
    }

    void withoutDevicePageTheWindowStillWorks()
    {
        TTempDir dir;
        const QString configPath = dir.FilePath(QStringLiteral("config.json"));
        // The next modal is the settings window itself; its OK button has to save even with no
        // device page to apply.
        ClickInNextModal(QStringLiteral("toolButton_Ok"));
        TSetupAppConfigWin::ShowSettings(nullptr, 0, configPath);
        QVERIFY(QFileInfo::exists(configPath));
    }
};

// The window and its boxes are widgets, so a main that creates a QApplication is needed. The moc
// include serves the Q_OBJECT class defined in this source.
QTEST_MAIN(TestSetupAppConfigWin)
#include "tst_setupappconfigwin.moc"
