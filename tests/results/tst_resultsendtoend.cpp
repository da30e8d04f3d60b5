// End to end: a DRM program on the emulated unit with the demonstration waveform in the working
// directory; its waveforms land in the measured steps with their switching marks, are saved
// beside the measurement file byte for byte and read back; the results table lays the program out.

#include "appconfigstruct.h"
#include "deviceseams.h"
#include "gpiomemory.h"
#include "graphfile.h"
#include "hardwareinterface.h"
#include "measurementfiles.h"
#include "objectlevel.h"
#include "resultsservices.h"
#include "resultstable.h"
#include "tempprogramdir.h"
#include "testsscheduler.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {
// Tick periods passed to the emulated link and to the running scheduler. The timeout is only an
// upper bound, since the wait below ends as soon as the program stops.
constexpr int LinkTickMs = 5;
constexpr int SchedulerTickMs = 20;
constexpr int RunTimeoutMs = 60000;

// Every object stored under `key`, at any depth.
void CollectObjects(const QJsonValue& value, const QString& key, QList<QJsonObject>* out)
{
    if (value.isArray()) {
        for (const QJsonValue& item : value.toArray())
            CollectObjects(item, key, out);
        return;
    }
    // A scalar value converts to an empty object here, so the loop does nothing and the recursion
    // ends.
    const QJsonObject object = value.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        // A matching object is taken whole and not searched further, so one nested inside it under
        // the same key is not collected. An array under the key goes to the other branch, which
        // searches its items but does not append them.
        if (it.key() == key && it.value().isObject())
            out->append(it.value().toObject());
        else
            CollectObjects(it.value(), key, out);
    }
}

// Keeps the file's channel order, so comparing two of these lists checks order as well as content.
QVector<int> ChannelIds(const TGraphFile* file)
{
    QVector<int> ids;
    for (const TGraphChannel& channel : file->Channels)
        ids.append(channel.ChannelId);
    return ids;
}
} // namespace

// Plays the DRM result window's part: the start button, the tap changer's start position, the
// operator's continue and the end of each switching.
class TDrmOperator : public QObject
{
    Q_OBJECT
public:
    // Both connections are queued, so the replies run from the event loop after the scheduler has
    // finished emitting, not from inside its own step change. The lambdas hold plain pointers, so
    // scheduler and link must outlive this object.
    TDrmOperator(TTestsScheduler* scheduler, THardwareInterface* link)
    {
        connect(
            scheduler, &TTestsScheduler::onStepChanged, this,
            [scheduler, link](int index) {
                const TTestStep* step = scheduler->GetStep(index);
                if (!step)
                    return;
                if (step->Kind == TTestStep::StepKind_StartConfirm) {
                    link->HandleStartButton();
                } else if (step->Kind == TTestStep::StepKind_TapSwitchStart) {
                    scheduler->LTCStopped();
                    scheduler->Continue();
                }
            },
            Qt::QueuedConnection);
        connect(
            scheduler, &TTestsScheduler::onStateMachineStepChanged, this,
            [scheduler](TTestsScheduler::TStateMachineStep state) {
                // By the time a queued call arrives the scheduler may have moved on. Comparing
                // with its current state drops a stale notification instead of answering a later
                // state with it.
                if (state == TTestsScheduler::DRMState_WaitUser && scheduler->GetState() == state)
                    scheduler->Continue();
                else if (state == TTestsScheduler::DRMState_WaitStopedLTC && scheduler->GetState() == state)
                    scheduler->LTCStopped();
            },
            Qt::QueuedConnection);
    }
};

class TestResultsEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Runs once before the test slot, because the measurement depends on the waveform seam
        // being filled.
        InstallResultsServices();
        QVERIFY(TDeviceSeams::Waveforms.IsFilled());
    }

    void drmProgramKeepsSavesAndReloadsItsWaveforms()
    {
        QFile demo(QDir(qEnvironmentVariable("QUELLON_PROGRAM_DIR")).filePath(QStringLiteral("GraphVibration.bin")));
        QVERIFY(demo.open(QIODevice::ReadOnly));
        const QByteArray demoBytes = demo.readAll();
        QVERIFY(!demoBytes.isEmpty());
        TTempDir work;
        work.Write(QStringLiteral("GraphVibration.bin"), demoBytes);
        // The current directory is process-wide, so it is remembered here and put back at the end.
        const QString previousDir = QDir::currentPath();
        QVERIFY(QDir::setCurrent(work.Path()));

        AppConfig.EmulateHardware = 1;
        auto link = std::make_unique<THardwareInterface>(nullptr, std::make_unique<TGpioMemory>(), LinkTickMs);
        // The global only borrows the link; the unique_ptr keeps ownership.
        HardwareInterface = link.get();

        TObjectLevel object(nullptr, QString(), QStringLiteral("Т-1"));
        object.OLTC = 0;
        object.CountTaps[0] = 19;
        TMeasurementSettingsStruct settings;
        settings.TestMode = 8;
        settings.Phase = 0;
        settings.LTCChange = 1;
        settings.LTCAdjust = 1;
        // Going from position 4 to 6 without reverse gives two switchings, 4 to 5 and 5 to 6.
        // Every expected count of 2 below, for steps, results, files and marks, follows from this
        // range.
        settings.OLTC0 = 4;
        settings.OLTC1 = 6;
        settings.OLTCReverse = false;
        settings.LTCSwitch = 1000;
        {
            // The enclosing block destroys the operator first and then the scheduler, both before
            // the link they use is released.
            TTestsScheduler scheduler(nullptr, &object, SchedulerTickMs);
            scheduler.BuildProgram(&settings);
            TDrmOperator drmOperator(&scheduler, link.get());
            // Attached before the start so that no result signal is missed.
            QSignalSpy results(&scheduler, &TTestsScheduler::onGetResult);
            QVERIFY(scheduler.StartMeasurement());
            // Waiting this way keeps the event loop turning, which the operator's queued replies
            // need; a blocking wait would stall the program at its first confirmation.
            QTRY_VERIFY_WITH_TIMEOUT(!scheduler.IsRunning(), RunTimeoutMs);

            // These pointers refer to the scheduler's own steps and are used again in the reload
            // check, so the scheduler has to stay alive until then.
            QList<TTestStep*> measured;
            for (int i = 3; i < scheduler.GetStepCount(); ++i) {
                if (scheduler.GetStep(i)->Kind == TTestStep::StepKind_Measured)
                    measured.append(scheduler.GetStep(i));
            }
            QCOMPARE(measured.size(), 2);
            QCOMPARE(results.count(), 2);
            for (const TTestStep* step : measured) {
                QVERIFY(StepGraphFile(step));
                QCOMPARE(StepGraphFile(step)->Buffer->data(), demoBytes);
                TGraphPhaseChannels phases;
                QCOMPARE(StepGraphFile(step)->FindPhaseChannels(&phases, 27), 5);
                QVERIFY(phases.PhaseA >= 0 && phases.PhaseB >= 0 && phases.PhaseC >= 0 && phases.Extra >= 0);
                // The switching marks were placed when the waveform arrived.
                QVERIFY(step->DRMTimesValid);
                // A mark left at zero fails, so all twelve must really have been set.
                for (int m = 0; m < 12; ++m)
                    QVERIFY(step->DRMTimes[m] > 0);
            }

            // The table lays out the measured rows with their switchings as labels.
            auto table = std::make_unique<TResultsTable>();
            table->Fill(&object, &scheduler, &settings);
            QStringList labels;
            for (int r = 3; r < table->RowCount; ++r) {
                if (table->RowHasData[r])
                    labels.append(table->RowLabel[r]);
            }
            QCOMPARE(labels, (QStringList{"4►5", "5►6"}));
            QCOMPARE(table->Params[68].Id, 68);

            // Saved beside the measurement file, byte for byte.
            const QString measurementFile = work.FilePath(QStringLiteral("meas/measurement.json"));
            QVERIFY(QDir(work.Path()).mkpath(QStringLiteral("meas")));
            // A fixed time keeps the saved output independent of the clock.
            const QDateTime saved(QDate(2026, 12, 14), QTime(10, 11, 12));
            QVERIFY(SaveMultiResultMeasurementFile(measurementFile, &settings, &scheduler, QString(), saved));
            const QStringList graphs = QDir(work.FilePath(QStringLiteral("meas")))
                                           .entryList({QStringLiteral("graph_*.bin")}, QDir::Files, QDir::Name);
            QCOMPARE(graphs.size(), 2);
            QList<QJsonObject> added;
            QFile savedFile(measurementFile);
            QVERIFY(savedFile.open(QIODevice::ReadOnly));
            CollectObjects(QJsonDocument::fromJson(savedFile.readAll()).object(), QStringLiteral("RESULTSADD"), &added);
            int withMarks = 0;
            for (const QJsonObject& o : added) {
                // A missing DRMTimes reads as an empty array, so such an entry is simply not
                // counted. Going through QVariant accepts the flag stored either as a boolean or
                // as a non-zero number.
                if (o.value(QStringLiteral("DRMTimes")).toArray().size() == 12
                    && o.value(QStringLiteral("DRMTimesValid")).toVariant().toBool())
                    ++withMarks;
            }
            QCOMPARE(withMarks, 2);
            for (const QString& name : graphs) {
                QFile file(work.FilePath(QStringLiteral("meas/") + name));
                QVERIFY(file.open(QIODevice::ReadOnly));
                QCOMPARE(file.readAll(), demoBytes);
            }

            // Read back: every stored step gets its channels again.
            TMeasurementSettingsStruct loadedSettings;
            // This scheduler is only filled from the file and never started.
            TTestsScheduler loaded(nullptr, &object, 0);
            QVERIFY(LoadMeasurementFile(measurementFile, &loadedSettings, &loaded, nullptr, nullptr));
            int reloaded = 0;
            for (int i = 0; i < loaded.GetStepCount(); ++i) {
                TTestStep* step = loaded.GetStep(i);
                if (step->Kind != TTestStep::StepKind_Measured)
                    continue;
                QVERIFY(LoadStepGraphFile(step, measurementFile));
                // The first measured step can stand for both, since each was shown to hold the
                // same bytes.
                QCOMPARE(ChannelIds(StepGraphFile(step)), ChannelIds(StepGraphFile(measured.first())));
                QCOMPARE(StepGraphFile(step)->Buffer->data(), demoBytes);
                ++reloaded;
            }
            // Without this count the loop would pass even if no measured step had been loaded.
            QCOMPARE(reloaded, 2);
        }

        // The global is cleared before the link is destroyed, so it never points to a dead object.
        HardwareInterface = nullptr;
        link.reset();
        AppConfig.EmulateHardware = 0;
        QVERIFY(QDir::setCurrent(previousDir));
    }
};

QTEST_MAIN(TestResultsEndToEnd)
#include "tst_resultsendtoend.moc"
