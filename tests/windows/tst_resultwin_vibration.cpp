#include "appconfigstruct.h"
#include "constants.h"
#include "databaseenv.h"
#include "databaselevel.h"
#include "databasewin.h"
#include "emulatedstop.h"
#include "fakewaveform.h"
#include "gpiomemory.h"
#include "graphfilewriter.h"
#include "hardwareinterface.h"
#include "loopbackunit.h"
#include "manualclock.h"
#include "measurementfiles.h"
#include "measurementlevel.h"
#include "measurementresultsstruct.h"
#include "modaldriver.h"
#include "objectlevel.h"
#include "resultwin_vibration.h"
#include "resultwinparts.h"
#include "resultwinrig.h"
#include "savevibrationparamswin.h"
#include "schedulertestkit.h"
#include "seamscope.h"
#include "setupservices.h"
#include "setupwin_vibration.h"
#include "statusstruct.h"
#include "templatewin.h"
#include "testlevel.h"
#include "vibrationspectrum.h"

#include <QBuffer>
#include <QCloseEvent>
#include <QDir>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSpinBox>
#include <QToolButton>
#include <QValueAxis>
#include <QtTest>

#include <cmath>
#include <functional>
#include <memory>

namespace {
constexpr quint64 SampleRate = 2560;

// 1024 samples of a 100 Hz vibration (the main harmonic at 50 Hz) of the given amplitude.
QVector<float> Vibration(double amplitude)
{
    QVector<float> samples(VibrationBlockSize);
    for (int i = 0; i < samples.size(); ++i)
        samples[i] = float(amplitude * std::sin(2 * M_PI * 100 * i / double(SampleRate)));
    return samples;
}

// What the analysis makes of that vibration: the value a point gets from one waveform.
double RmsOf(double amplitude)
{
    double harmonics[VibrationHarmonicCount] = {};
    double rms = 0;
    const QVector<float> samples = Vibration(amplitude);
    if (!AnalyseVibration(samples.constData(), int(samples.size()), harmonics, &rms, double(SampleRate), 50))
        return -1;
    return rms;
}

// A unit behind the link's queue, answered at the signal level: a start makes it measure for
// BusyAnswers replies; its waveform of start n is a vibration of amplitude n, behind a channel
// the window must pass over.
class TVibrationUnit
{
public:
    explicit TVibrationUnit(THardwareInterface* link)
        : Link(link)
    { }

    bool Pump()
    {
        return AnswerLinkQueue(Link, [this](int kind) { Answer(kind); });
    }

    int BusyAnswers = 2;
    int Errors = 0;
    // The results of these starts (numbered from 1) carry another id; their waveforms never come.
    QList<int> ForeignResultStarts;
    QList<int> LostGraphStarts;
    QList<int> Answered;
    QList<quint16> Starts;
    int Graphs = 0;

private:
    void Answer(int kind)
    {
        Answered.append(kind);
        switch (kind) {
        case THardwareInterface::Request_Start:
            Starts.append(Link->CurrentSettings.M_ID);
            Busy = BusyAnswers;
            emit Link->onStartMeasurementHardware();
            break;
        case THardwareInterface::Request_Stop:
            Busy = 0;
            AnswerStopAsTheEmulatedUnit(Link);
            break;
        case THardwareInterface::Request_Status: {
            Link->StatusReceived = true;
            TStatusStruct status;
            status.Status = Busy > 0 ? DeviceState_Vibration : DeviceState_Stopped;
            status.Errors = Errors;
            if (Busy > 0)
                --Busy;
            emit Link->onGetStatusStruct(&status);
            break;
        }
        case THardwareInterface::Request_Results: {
            TMeasurementResultsStruct results;
            results.Status = Busy > 0 ? DeviceState_Vibration : DeviceState_Stopped;
            results.Errors = Errors;
            results.Averages = Busy > 0 || Starts.isEmpty() ? 0 : 1;
            const quint16 id = Starts.isEmpty() ? 0 : Starts.last();
            results.M_ID = ForeignResultStarts.contains(int(Starts.size())) ? quint16(id + 1) : id;
            if (Busy > 0)
                --Busy;
            emit Link->onGetMeasurementResultsStruct(&results);
            break;
        }
        case THardwareInterface::Request_Graph: {
            if (LostGraphStarts.contains(int(Starts.size())))
                break;
            ++Graphs;
            QByteArray bytes = TGraphFileWriter()
                                   .Float32(GraphChannel_PhaseA, Vibration(100), 1, 0, SampleRate)
                                   .Float32(GraphChannel_Vibration, Vibration(Starts.size()), 1, 0, SampleRate)
                                   .Bytes();
            QBuffer buffer(&bytes);
            emit Link->onGetGraphResult(&buffer);
            break;
        }
        default:
            break;
        }
    }

    THardwareInterface* Link;
    int Busy = 0;
};
} // namespace

// The vibration window in its frame over a four-point test of the fixture's transformer T1.
class TestResultWinVibration : public QObject, public TResultWinRig<TResultWin_Vibration>
{
    Q_OBJECT

    std::unique_ptr<TVibrationUnit> Unit;

    void OpenWindow(int averages)
    {
        Test->Averages = averages;
        OpenFrame();
        Window->SetTest(Test);
    }

    // Unit events until done holds: the window's poll, then the unit's answers.
    bool RunUntil(const std::function<bool()>& done, int limit = 400)
    {
        for (int i = 0; i < limit && !done(); ++i) {
            Window->Tick();
            Unit->Pump();
        }
        return done();
    }

    bool At(TTestsScheduler::TStateMachineStep step) const { return Window->Step == step; }

    // The frame's Start, and the window's button at the first point.
    void StartFirstPoint()
    {
        QVERIFY(RunUntil([this] { return Enabled(TemplateButton_Start); }));
        Frame->Buttons[TemplateButton_Start]->click();
        QVERIFY(At(TTestsScheduler::StartState_WaitUser));
        Window->toolButton_Start->click();
        QVERIFY(At(TTestsScheduler::StartState_WaitStoped));
    }

    void Touch(QLineEdit* box)
    {
        QFocusEvent event(QEvent::FocusIn, Qt::MouseFocusReason);
        QApplication::sendEvent(box, &event);
    }

    void SetPoint(int index, double rms, double mainHarmonic)
    {
        TVibrationPoint* point = Window->Points.Point(index);
        point->Readed = true;
        point->Averages = 3;
        point->RMS = rms;
        point->Spectrum[1] = mainHarmonic;
    }

    bool Polling = true; // the loopback unit's timer polls the window

    // The window on the loopback unit, its link ticked and the window polled by the unit's timer:
    // the first point measured for good (no averaging count), another point measured before.
    std::unique_ptr<TLoopbackUnit> MeasureOnLoopbackUnit()
    {
        Polling = true;
        auto unit = std::make_unique<TLoopbackUnit>(Link.get(), &Clock, [this] {
            if (Window && Polling)
                Window->Tick();
        });
        unit->MeasuringState = DeviceState_Vibration;
        if (!unit->Start())
            return nullptr;
        OpenWindow(0);
        if (!QTest::qWaitFor([this] { return Enabled(TemplateButton_Start); }, 10000))
            return nullptr;
        Frame->Buttons[TemplateButton_Start]->click();
        Window->toolButton_Start->click();
        if (!QTest::qWaitFor([&] { return unit->Measuring && Window->Measuring; }, 10000))
            return nullptr;
        SetPoint(1, 1.5, 1.0);
        return unit;
    }

    TMeasurementLevel* VibroMeasurement(int index)
    {
        Test->EnsureLoaded();
        return dynamic_cast<TMeasurementLevel*>(Test->Children.value(index));
    }

    QStringList MeasurementFiles() const
    {
        return QDir(Test->Path).entryList({QStringLiteral("measurement_*.json")}, QDir::Files, QDir::Name);
    }

private slots:
    void initTestCase()
    {
        AppLocale = QLocale(QLocale::Russian);
        AppLocale.setNumberOptions(QLocale::OmitGroupSeparator);
    }

    void init()
    {
        TResultWin_Vibration::PollIntervalMs = 0;
        QVERIFY(SetUpRig(QStringLiteral("Vibro")));
        Unit = std::make_unique<TVibrationUnit>(Link.get());
        Test->TestMode = TDevice::Test_Vibration;
        Test->TransformerConstruction = 0;
        Test->Vibration_Points = 4;
        TObjectLevel* object = TestObject();
        object->Frequency = 50;
        object->PhasesMark = 0;
    }

    void cleanup()
    {
        Unit.reset();
        TearDownRig();
        TResultWin_Vibration::PollIntervalMs = 1000;
    }

    // Nothing can run before the unit has answered once; its first status offers the run.
    void runButtonsComeWithTheFirstStatus()
    {
        OpenWindow(1);
        QVERIFY(MeasurementBusy);
        QCOMPARE(Window->label_Status->text(), HardwareInitNotice);
        QCOMPARE(Window->label_ValueUnits->text(), QStringLiteral("A ВН Верх"));
        for (int id : {TemplateButton_Start, TemplateButton_Stop, TemplateButton_StartDown, TemplateButton_StartSingle})
            QVERIFY(!Enabled(id));
        QVERIFY(RunUntil([this] { return Link->StatusReceived; }));
        for (int id : {TemplateButton_Start, TemplateButton_Stop, TemplateButton_StartDown, TemplateButton_StartSingle})
            QVERIFY2(Enabled(id), qPrintable(QString::number(id)));
        QCOMPARE(Window->label_Status->text(), QStringLiteral("Остановлено"));
        // Closing the frame asks the unit to stop; the window gives the busy flag back.
        Frame->reject();
        QVERIFY(Link->Queue.count(THardwareInterface::Request_Stop) == 1);
        Frame.reset();
        QVERIFY(!MeasurementBusy);
    }

    // Each unit measurement of a point is a start, its results and its waveform; the point
    // is done after "Averages" of them, above ten too, and holds the mean of the last ten.
    void pointIsAveragedOverItsMeasurements_data()
    {
        QTest::addColumn<int>("averages");
        QTest::addColumn<int>("averaged");
        QTest::newRow("1") << 1 << 1;
        QTest::newRow("3") << 3 << 3;
        QTest::newRow("12: done after twelve") << 12 << 10;
    }

    void pointIsAveragedOverItsMeasurements()
    {
        QFETCH(int, averages);
        QFETCH(int, averaged);
        OpenWindow(averages);
        StartFirstPoint();
        QVERIFY(RunUntil([this] { return At(TTestsScheduler::StartState_WaitUser); }));
        QCOMPARE(Unit->Starts.size(), averages);
        QCOMPARE(Unit->Graphs, averages);
        // Every start draws an id of its own.
        QCOMPARE(QSet<quint16>(Unit->Starts.begin(), Unit->Starts.end()).size(), averages);
        const TVibrationPoint* point = Window->Points.Point(0);
        QVERIFY(point->Readed);
        QCOMPARE(point->Averages, averaged);
        double expected = 0;
        for (int start = averages - averaged + 1; start <= averages; ++start)
            expected += RmsOf(start) / averaged;
        QVERIFY(std::fabs(point->RMS - expected) < 1e-9 * expected);
        QCOMPARE(Window->PointEdits[0]->text(), FormatVibrationValue(expected));
        QCOMPARE(Window->label_Value->text(), FormatVibrationValue(expected));
        QVERIFY(Window->Series->count() > 0);
        // The first of four points: the operator goes on; the unit is not stopped.
        QVERIFY(!Unit->Answered.contains(THardwareInterface::Request_Stop));
        QVERIFY(Window->toolButton_Start->isEnabled());
        QVERIFY(Window->toolButton_Next->isEnabled());
        QCOMPARE(Window->toolButton_Start->text(), QStringLiteral("Начать\nизмерение\nв точке"));
    }

    // While a point is measured the status line says so, also between the unit's measurements of
    // it, when the unit is idle; with the count of the point's measurements averaged so far.
    void statusLineSaysMeasuringWhileAPointIsMeasured()
    {
        OpenWindow(3);
        StartFirstPoint();
        QStringList lines;
        for (int i = 0; i < 400 && !At(TTestsScheduler::StartState_WaitUser); ++i) {
            Window->Tick();
            Unit->Pump();
            if (!At(TTestsScheduler::StartState_WaitUser))
                lines << Window->label_Status->text();
        }
        QVERIFY(At(TTestsScheduler::StartState_WaitUser));
        QVERIFY(!lines.isEmpty());
        const QRegularExpression measuring(QStringLiteral("^Измерение вибрации (:\tУсреднений: [12] / 3)?$"));
        for (const QString& line : std::as_const(lines))
            QVERIFY2(measuring.match(line).hasMatch(), qPrintable(line));
        QVERIFY(lines.contains(QStringLiteral("Измерение вибрации :\tУсреднений: 2 / 3")));
        // Done, the point waits for the operator: the unit's own state again.
        QCOMPARE(Window->label_Status->text(), QStringLiteral("Остановлено:\tУсреднений: 3 / 3"));
    }

    // Results of another start leave the window waiting for its own; after five unit events
    // the measurement counts as done without a value and is made again.
    void resultsOfAnotherStartAreNotTaken()
    {
        OpenWindow(1);
        Unit->ForeignResultStarts = {1};
        StartFirstPoint();
        QVERIFY(RunUntil([this] { return Unit->Starts.size() == 2; }));
        QCOMPARE(Unit->Graphs, 0);
        QVERIFY(!Window->Points.Point(0)->Readed);
        QVERIFY(RunUntil([this] { return At(TTestsScheduler::StartState_WaitUser); }));
        QCOMPARE(Unit->Graphs, 1);
        QCOMPARE(Window->Points.Point(0)->Averages, 1);
        QVERIFY(std::fabs(Window->Points.Point(0)->RMS - RmsOf(2)) < 1e-9);
    }

    // A waveform that does not come is given up after five events; a download under way
    // holds the count.
    void missingWaveformIsGivenUp()
    {
        OpenWindow(1);
        Unit->LostGraphStarts = {1};
        StartFirstPoint();
        QVERIFY(RunUntil([this] { return At(TTestsScheduler::StartState_WaitGraph); }));
        QCOMPARE(Window->WaitTicks, 4);
        Window->Tick();
        Unit->Pump();
        QCOMPARE(Window->WaitTicks, 3);
        emit Link->downloadProgress(10, 100);
        QCOMPARE(Window->WaitTicks, 5);
        QVERIFY(RunUntil([this] { return Unit->Starts.size() == 2; }));
        QVERIFY(!Window->Points.Point(0)->Readed);
        QVERIFY(RunUntil([this] { return At(TTestsScheduler::StartState_WaitUser); }));
        QVERIFY(std::fabs(Window->Points.Point(0)->RMS - RmsOf(2)) < 1e-9);
    }

    // A fault that stops a run stops the unit and leaves the points as they were.
    void faultStopsTheRun()
    {
        OpenWindow(3);
        StartFirstPoint();
        SetPoint(3, 2.5, 1);
        QVERIFY(RunUntil([this] { return Window->Measuring; }));
        Unit->Errors = DeviceError_Overheat;
        QVERIFY(RunUntil([this] { return Unit->Answered.contains(THardwareInterface::Request_Stop); }, 3));
        QVERIFY(!Window->Measuring);
        QVERIFY(At(TTestsScheduler::StartStopState_None));
        QVERIFY(Window->label_Error->text().contains(QStringLiteral("Превышение температуры модулей или PFC")));
        QVERIFY(!Window->Points.Point(0)->Readed);
        QCOMPARE(Window->Points.Point(3)->RMS, 2.5);
        QCOMPARE(Unit->Graphs, 0);
        QVERIFY(Enabled(TemplateButton_Start));
        QVERIFY(Enabled(TemplateButton_Ok));
        QVERIFY(!Window->toolButton_Start->isEnabled());
    }

    // A start the link refuses for a fault the unit reported ends the run at once instead of
    // waiting for results that never come.
    void refusedStartEndsTheRun()
    {
        OpenWindow(1);
        StartFirstPoint();
        Link->LastUnitErrors = DeviceError_CircuitOpen;
        QVERIFY(RunUntil([this] { return Unit->Answered.contains(THardwareInterface::Request_Stop); }, 5));
        QVERIFY(Unit->Starts.isEmpty());
        QVERIFY(Enabled(TemplateButton_Start));
        QVERIFY(!Window->toolButton_Start->isEnabled());
    }

    // While a point is measured, touching another box does not move the current point: the
    // value lands where the sensor is. Between points a touch selects.
    void currentPointStaysWhileMeasured()
    {
        OpenWindow(1);
        StartFirstPoint();
        QVERIFY(!Window->toolButton_Next->isEnabled());
        Touch(Window->PointEdits[2]);
        QCOMPARE(Window->CurrentPoint, 0);
        QVERIFY(RunUntil([this] { return At(TTestsScheduler::StartState_WaitGraph); }));
        Touch(Window->PointEdits[2]);
        QCOMPARE(Window->CurrentPoint, 0);
        QVERIFY(RunUntil([this] { return At(TTestsScheduler::StartState_WaitUser); }));
        QVERIFY(Window->Points.Point(0)->Readed);
        QVERIFY(!Window->Points.Point(2)->Readed);
        Touch(Window->PointEdits[2]);
        QCOMPARE(Window->CurrentPoint, 2);
        QCOMPARE(Window->label_ValueUnits->text(), QStringLiteral("a НН Верх"));
    }

    // The window's button during a measurement abandons the point without a stop to the unit.
    void buttonAbandonsThePoint()
    {
        OpenWindow(0);
        StartFirstPoint();
        QVERIFY(RunUntil([this] { return Window->Points.Point(0)->Averages == 2; }));
        Window->toolButton_Start->click();
        QVERIFY(At(TTestsScheduler::StartState_WaitUser));
        QCOMPARE(Window->CurrentPoint, 0);
        const int starts = int(Unit->Starts.size());
        QVERIFY(!RunUntil([this] { return Unit->Answered.contains(THardwareInterface::Request_Stop); }, 20));
        QCOMPARE(Unit->Starts.size(), starts);
        QCOMPARE(Window->Points.Point(0)->Averages, 2);
    }

    // The last point of a run stops the unit; then the save is offered.
    void lastPointStopsTheUnit()
    {
        OpenWindow(1);
        QVERIFY(RunUntil([this] { return Enabled(TemplateButton_StartSingle); }));
        Window->toolButton_Prev->click();
        QCOMPARE(Window->CurrentPoint, 3);
        Window->toolButton_Next->click();
        QCOMPARE(Window->CurrentPoint, 0);
        Window->toolButton_Prev->click();
        QVERIFY(!Enabled(TemplateButton_Ok));
        Frame->Buttons[TemplateButton_StartSingle]->click();
        QVERIFY(!Enabled(TemplateButton_Start));
        QCOMPARE(Window->CurrentPoint, 3);
        Window->toolButton_Start->click();
        QVERIFY(RunUntil([this] { return Unit->Answered.contains(THardwareInterface::Request_Stop); }));
        QVERIFY(Window->Points.Point(3)->Readed);
        QVERIFY(Enabled(TemplateButton_Ok));
        QVERIFY(Enabled(TemplateButton_Start));
        QVERIFY(!Window->toolButton_Start->isEnabled());
    }

    // A save writes a new file every time: a later run of the same start time takes the next
    // free second instead of writing over the first.
    void saveNeverOverwrites()
    {
        OpenWindow(1);
        for (int i = 0; i < 4; ++i)
            SetPoint(i, 1.5 + i, 0.8);
        Window->Settings.M_ID = 77;
        Window->MeasurementTime = QDateTime(QDate(2025, 3, 3), QTime(10, 4, 5));
        Frame->EnableButtons({TemplateButton_Ok});
        Test->EnsureLoaded();
        const int children = int(Test->Children.size());
        const auto confirm = [](int load, const QString& comment) {
            return ExpectModalOf<TSaveVibrationParamsWin>([load, comment](TSaveVibrationParamsWin* page) {
                QCOMPARE(page->spinBox_Load->value(), 0);
                page->spinBox_Load->setValue(load);
                if (!comment.isEmpty())
                    page->plainTextEdit_Comment->setPlainText(comment);
                page->FrameWin->ui.toolButton_Ok->click();
            });
        };
        {
            TModalScript script({confirm(50, QString())});
            Window->SaveMeasurement();
            script.Finish();
        }
        QVERIFY(!Enabled(TemplateButton_Ok));
        const QString first = JoinPath(Test->Path, QStringLiteral("measurement_20250303_100405_vibration.json"));
        QVERIFY(QFile::exists(first));
        QCOMPARE(Window->MeasurementNode, VibroMeasurement(children));
        QCOMPARE(Window->MeasurementNode->Comment, QStringLiteral("Нагрузка 50%"));
        QCOMPARE(Test->DateTime, Window->MeasurementTime);

        Window->Points.LoadPercent = 0;
        Frame->EnableButtons({TemplateButton_Ok});
        {
            TModalScript script({confirm(0, QStringLiteral("повтор"))});
            Window->SaveMeasurement();
            script.Finish();
        }
        const QString second = JoinPath(Test->Path, QStringLiteral("measurement_20250303_100406_vibration.json"));
        QVERIFY(QFile::exists(second));
        QCOMPARE(Test->Children.size(), children + 2);
        QCOMPARE(Window->MeasurementNode->DateTime, QDateTime(QDate(2025, 3, 3), QTime(10, 4, 6)));

        TMeasurementSettingsStruct settings;
        TVibrationPointList points;
        QString comment;
        QVERIFY(LoadVibrationMeasurementFile(first, &settings, &points, &comment, nullptr));
        QCOMPARE(points.LoadPercent, 50);
        QCOMPARE(comment, QStringLiteral("Нагрузка 50%"));
        QCOMPARE(points.Count(), 4);
        QCOMPARE(points.Point(2)->RMS, 3.5);
        // The file carries the test's settings, not the id of the window's last start.
        QCOMPARE(settings.M_ID, Test->M_ID);
        QVERIFY(LoadVibrationMeasurementFile(second, &settings, &points, &comment, nullptr));
        QCOMPARE(points.LoadPercent, 0);
        QCOMPARE(comment, QStringLiteral("повтор"));
    }

    // Doubtful points are asked about; No saves nothing and keeps the save offered.
    void doubtfulPointsAreAskedAbout()
    {
        OpenWindow(1);
        SetPoint(0, 1.5, 0.8);
        SetPoint(2, 0.05, 0.8);
        SetPoint(3, 1.5, 0.8);
        Frame->EnableButtons({TemplateButton_Ok});
        const QStringList before = MeasurementFiles();
        QStringList texts;
        {
            TModalScript script({ExpectMessage(&texts, QStringLiteral("Нет"))});
            Window->SaveMeasurement();
            script.Finish();
        }
        QCOMPARE(texts,
            QStringList{QStringLiteral("Некорректный замер для диагностики.\nТочки 2 не измерены.\n"
                                       "В точках 3 низкое значение СКЗ вибрации.\nСохранить замер ?")});
        QCOMPARE(MeasurementFiles(), before);
        QVERIFY(Enabled(TemplateButton_Ok));
    }

    void nothingMeasuredOnlyDisablesTheSave()
    {
        OpenWindow(1);
        Frame->EnableButtons({TemplateButton_Ok});
        const QStringList before = MeasurementFiles();
        TModalScript script({});
        Window->SaveMeasurement();
        script.Finish();
        QVERIFY(!Enabled(TemplateButton_Ok));
        QCOMPARE(MeasurementFiles(), before);
    }

    // A saved measurement is shown read-only; a second one is laid beside it for the report.
    void viewAndCompare()
    {
        TMeasurementLevel* shown = VibroMeasurement(0);
        QVERIFY(shown);
        TVibrationPointList points;
        QVERIFY(LoadVibrationMeasurementFile(shown->Path, shown, &points, nullptr, nullptr));
        const QString secondPath = Env->WriteMeasurement(QStringLiteral("Plant A/T1/Vibro"),
            QDateTime(QDate(2024, 3, 2), QTime(9, 0)), QStringLiteral("vibration"),
            TDbFixture::VibrationFile(12, 0, QDateTime(QDate(2024, 3, 2), QTime(9, 0))));
        auto* second = new TMeasurementLevel(Test, QFileInfo(secondPath).fileName());
        Test->AppendChild(second);

        OpenFrame();
        Window->LoadMeasurement(shown, &points);
        QCOMPARE(Window->Mode, int(TResultWin_Vibration::VibrationMode_View));
        QVERIFY(!MeasurementBusy);
        QCOMPARE(Window->PointEdits[0]->text(), QStringLiteral("0,3"));
        QCOMPARE(Window->PointEdits[11]->text(), QString());
        QCOMPARE(Window->LoadLabels[0]->text(), QStringLiteral("Нагрузка 80%"));
        QVERIFY(Window->toolButton_Start->isHidden());
        QVERIFY(Enabled(TemplateButton_ViewMeasurement));
        QVERIFY(!Enabled(TemplateButton_Report));

        // The report needs two measurements.
        QStringList texts;
        {
            TModalScript script({ExpectMessage(&texts)});
            Window->DiagReport();
            script.Finish();
        }
        QCOMPARE(texts, QStringList{VibrationLoadHint});

        // A measurement of another kind changes nothing.
        auto* drm = FindT1Test(QStringLiteral("DRM"));
        QVERIFY(drm);
        drm->EnsureLoaded();
        Window->LoadSecondMeasurement(dynamic_cast<TMeasurementLevel*>(drm->Children.value(0)));
        QCOMPARE(Window->Mode, int(TResultWin_Vibration::VibrationMode_View));

        Window->LoadSecondMeasurement(second);
        QCOMPARE(Window->Mode, int(TResultWin_Vibration::VibrationMode_Compare));
        QCOMPARE(Window->SecondNode, second);
        QVERIFY(Enabled(TemplateButton_Report));
        QVERIFY(!Window->SecondPointEdits[11]->isHidden());
        QVERIFY(Window->SecondPointEdits[12]->isHidden());
        QCOMPARE(Window->SecondPointEdits[1]->text(), QString());
        QCOMPARE(Window->LoadLabels[2]->text(), QStringLiteral("Нагрузка 0%"));
        QVERIFY(!Window->label_Value2->isHidden());
        // Both spectra are drawn, the second 20 Hz to the right.
        QVERIFY(Window->SecondSeries->isVisible());
        QCOMPARE(Window->Series->at(1).x(), 50.0);
        QCOMPARE(Window->SecondSeries->at(1).x(), 70.0);
        QCOMPARE(Window->SecondSeries->at(5).y(), 0.01);

        // The report of a measurement beside itself is refused too.
        Window->LoadSecondMeasurement(shown);
        {
            TModalScript script({ExpectMessage()});
            Window->DiagReport();
            script.Finish();
        }
        // Closing the view clears the busy flag, as closing a run does.
        MeasurementBusy = true;
        Frame.reset();
        QVERIFY(!MeasurementBusy);
    }

    // The second measurement is chosen in a browser that cannot change the database.
    void secondMeasurementIsPickedReadOnly()
    {
        TMeasurementLevel* shown = VibroMeasurement(0);
        TVibrationPointList points;
        QVERIFY(LoadVibrationMeasurementFile(shown->Path, shown, &points, nullptr, nullptr));
        OpenFrame();
        Window->LoadMeasurement(shown, &points);
        bool readOnly = false;
        int mode = -1;
        TModalScript script({ExpectModalOf<TDatabaseWin>([&](TDatabaseWin* browser) {
            readOnly = browser->IsReadOnly();
            mode = browser->Mode();
            browser->reject();
        })});
        Frame->Buttons[TemplateButton_ViewMeasurement]->click();
        script.Finish();
        QVERIFY(readOnly);
        QCOMPARE(mode, int(DatabaseWinMode_View));
        QCOMPARE(Window->Mode, int(TResultWin_Vibration::VibrationMode_View));
    }

    // A measurement with no transformer above it is shown in notation 0 at 50 Hz.
    void withoutTransformer()
    {
        TMeasurementLevel node(nullptr, QString());
        node.TestMode = TDevice::Test_Vibration;
        node.TransformerConstruction = 0;
        node.Vibration_Points = 4;
        TVibrationPointList points;
        points.Resize(4);
        points.Point(0)->Readed = true;
        points.Point(0)->Averages = 1;
        points.Point(0)->Spectrum[0] = 0.5;
        OpenFrame();
        Window->LoadMeasurement(&node, &points);
        QVERIFY(!Window->Object);
        QCOMPARE(Window->label_ValueUnits->text(), QStringLiteral("A ВН Верх"));
        QCOMPARE(Window->Series->at(1).x(), 50.0);
        QCOMPARE(Window->Series->at(2).y(), 0.5);
    }

    // A file may name more points than the window has boxes.
    void atMostTwentyPoints()
    {
        Test->Vibration_Points = 24;
        OpenWindow(1);
        QCOMPARE(Window->Points.Count(), 20);
        QVERIFY(Window->PointEdits[19]);
        Window->CurrentPoint = 19;
        Window->toolButton_Next->click();
        QCOMPARE(Window->CurrentPoint, 0);
    }

    void boxesAndSpectrumScale()
    {
        OpenWindow(1);
        Window->widget_Scheme->setGeometry(0, 0, 400, 200);
        Window->LayoutPoints();
        QCOMPARE(Window->PointEdits[0]->geometry(), QRect(128, 0, 65, 37));
        QCOMPARE(Window->PointEdits[3]->geometry(), QRect(208, 163, 65, 37));
        QCOMPARE(Window->LoadLabels[0]->x(), 8);

        // The amplitude axis grows with the largest line shown and does not shrink again.
        SetPoint(0, 1, 0.3);
        SetPoint(1, 1, 4.2);
        Window->SelectPoint(0);
        QCOMPARE(Window->AxisY->max(), 1.0);
        Window->SelectPoint(1);
        const double grown = Window->AxisY->max();
        QVERIFY(grown >= 4.2);
        Window->SelectPoint(0);
        QCOMPARE(Window->AxisY->max(), grown);
    }

    // The emulated unit answers the window's own requests: a point is measured from its demo
    // waveform as the program does on the emulated instrument.
    void measuresOnTheEmulatedUnit()
    {
        AppConfig.EmulateHardware = 1;
        TFakeWaveformStore waveforms;
        waveforms.DemoBytes
            = TGraphFileWriter().Float32(GraphChannel_Vibration, Vibration(0), 1, 0, SampleRate).Bytes();
        TSeamScope scope;
        scope.Fill(TDeviceSeams::Waveforms, static_cast<TWaveformStore*>(&waveforms));
        OpenWindow(2);
        const auto pollAndDispatch = [this](const std::function<bool()>& done) {
            for (int i = 0; i < 200 && !done(); ++i) {
                Window->Tick();
                for (int tick = 0; tick < THardwareInterface::TicksPerDispatch; ++tick)
                    Link->Tick();
            }
            return done();
        };
        QVERIFY(pollAndDispatch([this] { return Enabled(TemplateButton_Start); }));
        Frame->Buttons[TemplateButton_Start]->click();
        Window->toolButton_Start->click();
        QVERIFY(pollAndDispatch([this] { return At(TTestsScheduler::StartState_WaitUser); }));
        const TVibrationPoint* point = Window->Points.Point(0);
        QVERIFY(point->Readed);
        QCOMPARE(point->Averages, 2);
        QVERIFY(point->RMS > 0);
        AppConfig.EmulateHardware = 0;
    }

    // The frame's Stop ends a run on the loopback unit however the unit's answer to the stop is
    // late or lost, and when the unit is out of reach as the stop is pressed; the measured points
    // can be saved then.
    void stopButtonEndsTheRun_data() { AddStopAnswerRows(); }

    void stopButtonEndsTheRun()
    {
        QFETCH(TFakeUnitReply, reply);
        QFETCH(int, actingStop);
        QFETCH(int, unreachableMs);
        std::unique_ptr<TLoopbackUnit> unit = MeasureOnLoopbackUnit();
        QVERIFY(unit);
        QVERIFY(!Enabled(TemplateButton_Ok));
        QVERIFY(!Enabled(TemplateButton_Start));
        unit->Server.QueueReply("POST", "stop", reply);
        unit->ActingStop = actingStop;
        QSignalSpy stopped(Link.get(), &THardwareInterface::onStopMeasurement);
        qint64 stoppedAt = -1;
        connect(Link.get(), &THardwareInterface::onStopMeasurement, unit.get(), [&] { stoppedAt = Clock.Now(); });
        if (unreachableMs > 0)
            QVERIFY(unit->Server.UnreachableFor(unreachableMs));
        Frame->Buttons[TemplateButton_Stop]->click();
        // The link has the stop at once; the point button can no longer act on the run.
        QVERIFY(Link->StopState().Holds());
        QVERIFY(!Window->toolButton_Start->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!Window->Measuring, 60000);
        QVERIFY(unit->HearsNoMoreStops());
        CheckStopSettled(*unit, Link.get(), stopped);
        QVERIFY2(unit->FewStopsAndPromptEnd(stoppedAt), qPrintable(unit->Server.RequestNames().join(", ")));
        for (int id : {TemplateButton_Ok, TemplateButton_Start, TemplateButton_StartDown, TemplateButton_StartSingle,
                 TemplateButton_Lock, TemplateButton_Cancel})
            QVERIFY2(Enabled(id), qPrintable(QString::number(id)));
        QVERIFY(Window->Points.Point(1)->Readed);
    }

    // A unit that stays away: after the link's no-answer limit the window says so, offers the
    // measured points for saving and may be closed, asking first; the stop reaches the unit once
    // it is back.
    void unitThatStaysAwayLetsTheWindowClose()
    {
        std::unique_ptr<TLoopbackUnit> unit = MeasureOnLoopbackUnit();
        QVERIFY(unit);
        CheckUnitAwayLetsTheWindowClose(
            *unit, Link.get(), Clock, Frame.get(), Window->label_Error,
            [this] { return Window->Points.Point(1)->Readed; }, false);
    }

    // The unit takes the Stop and switches off for good: past the limit the window says so, offers
    // the measured points for saving and closes; its starts stay off.
    void overdueStopLetsTheWindowClose()
    {
        std::unique_ptr<TLoopbackUnit> unit = MeasureOnLoopbackUnit();
        QVERIFY(unit);
        CheckOverdueStopLetsTheWindowClose(
            *unit, Link.get(), Clock, Frame.get(), Window->label_Status,
            [this] { return !Enabled(TemplateButton_Ok) && !Window->toolButton_Start->isEnabled(); },
            [this] {
                QVERIFY(Enabled(TemplateButton_Ok));
                TModalScript script({ExpectMessage(nullptr, QStringLiteral("Да"))});
                Frame->Buttons[TemplateButton_Cancel]->click();
                script.Finish();
            });
    }

    // The notice that the stop waits for the unit comes with the link's first failed attempt, not
    // with a poll of the window.
    void stopNoticeFollowsTheLink()
    {
        std::unique_ptr<TLoopbackUnit> unit = MeasureOnLoopbackUnit();
        QVERIFY(unit);
        CheckStopNoticeFollowsTheLink(
            *unit, Link.get(), Frame.get(), Window->label_Status, &Polling, [this] { return !Window->Measuring; });
    }

    // A Stop while the cable is pulled goes to the link at once; the point button pressed after it
    // (as the operator may, before the window shows the stop) takes nothing back: once the unit
    // is back the stop reaches it, and the run ends once.
    void stopDuringAnOutageOutlastsThePointButton()
    {
        std::unique_ptr<TLoopbackUnit> unit = MeasureOnLoopbackUnit();
        QVERIFY(unit);
        QSignalSpy stopped(Link.get(), &THardwareInterface::onStopMeasurement);
        QVERIFY(unit->Server.SetUnreachable(true));
        QTRY_VERIFY_WITH_TIMEOUT(Link->NoAnswerSince.has_value(), 10000);
        Frame->Buttons[TemplateButton_Stop]->click();
        QVERIFY(Link->StopState().Holds());
        Window->onVibrationButtonClicked();
        QVERIFY(Link->StopState().Holds());
        QVERIFY(!Window->toolButton_Start->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(Window->label_Status->text(), StopUnconfirmedText(), 10000);
        QVERIFY(unit->Measuring);
        QVERIFY(unit->Server.SetUnreachable(false));
        QTRY_VERIFY_WITH_TIMEOUT(!unit->Measuring, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!Window->Measuring, 10000);
        QVERIFY(unit->HearsNoMoreStops());
        CheckStopSettled(*unit, Link.get(), stopped);
        for (int id : {TemplateButton_Ok, TemplateButton_Start, TemplateButton_StartSingle})
            QVERIFY2(Enabled(id), qPrintable(QString::number(id)));
        QVERIFY(!Window->toolButton_Start->isEnabled());
    }

    // A window closed while its stop met a pulled cable: a new one offers no start while that
    // stop stays in the link, and offers them once the unit is back and the stop has settled; its
    // point is then measured (the point button says so, the frame's starts are off) until its
    // own Stop.
    void newWindowOffersStartsOnlyOnceAnEarlierStopSettled()
    {
        std::unique_ptr<TLoopbackUnit> unit = MeasureOnLoopbackUnit();
        QVERIFY(unit);
        QVERIFY(unit->Server.SetRefusing(true));
        QTRY_VERIFY_WITH_TIMEOUT(Link->NoAnswerSince.has_value(), 10000);
        Frame->reject();
        QVERIFY(Link->StopState().Holds());
        Frame.reset();
        Window = nullptr;

        OpenWindow(0);
        const auto noStarts = [this] {
            for (int id : {TemplateButton_Start, TemplateButton_StartDown, TemplateButton_StartSingle})
                QVERIFY2(!Enabled(id), qPrintable(QString::number(id)));
        };
        QSignalSpy errors(Link.get(), &THardwareInterface::onError);
        QTRY_VERIFY_WITH_TIMEOUT(errors.count() >= 2, 20000);
        noStarts();
        QSignalSpy stopped(Link.get(), &THardwareInterface::onStopMeasurement);
        QVERIFY(unit->Server.SetRefusing(false));
        QTRY_COMPARE_WITH_TIMEOUT(stopped.count(), 1, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(Enabled(TemplateButton_Start), 10000);
        Frame->Buttons[TemplateButton_Start]->click();
        Window->toolButton_Start->click();
        QTRY_VERIFY_WITH_TIMEOUT(unit->Measuring && Window->Measuring, 20000);
        QCOMPARE(unit->Server.RequestNames().filter("POST").mid(1), (QStringList{"POST stop", "POST start"}));
        // Three more polls of the measuring window: no stop, no end.
        const int polls = unit->Server.Count("GET", "results");
        QTRY_VERIFY_WITH_TIMEOUT(unit->Server.Count("GET", "results") >= polls + 3, 20000);
        QCOMPARE(unit->Stops, 1);
        QCOMPARE(stopped.count(), 1);
        QCOMPARE(Link->HardwareState, THardwareInterface::HardwareState_Started);
        QVERIFY(Window->toolButton_Start->isEnabled());
        QCOMPARE(Window->toolButton_Start->text(), QStringLiteral("Остановить\nизмерение\nв точке"));
        noStarts();

        Frame->Buttons[TemplateButton_Stop]->click();
        QTRY_VERIFY_WITH_TIMEOUT(!Window->Measuring, 20000);
        CheckStopSettled(*unit, Link.get(), stopped, 2);
        QVERIFY(Enabled(TemplateButton_Start));
    }

    // A start that resets every measured point takes the save away: there is nothing to save.
    // Points left measured outside the started range keep it.
    void saveIsOfferedOnlyWithAMeasuredPoint_data()
    {
        QTest::addColumn<QList<int>>("measured");
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("answer"); // empty: no question
        QTest::addColumn<bool>("offered");
        QTest::newRow("Start over every point, Да")
            << QList<int>{0, 1, 2, 3} << 2 << int(TemplateButton_Start) << "Да" << false;
        QTest::newRow("single start of the only measured point")
            << QList<int>{2} << 2 << int(TemplateButton_StartSingle) << "" << false;
        QTest::newRow("start down from below a measured point")
            << QList<int>{0} << 2 << int(TemplateButton_StartDown) << "" << true;
    }

    void saveIsOfferedOnlyWithAMeasuredPoint()
    {
        QFETCH(QList<int>, measured);
        QFETCH(int, current);
        QFETCH(int, button);
        QFETCH(QString, answer);
        QFETCH(bool, offered);
        OpenWindow(1);
        QVERIFY(RunUntil([this] { return Enabled(TemplateButton_Start); }));
        for (int point : measured)
            SetPoint(point, 1.5, 0.8);
        // As the end of a run with measured points leaves the frame.
        Frame->EnableButtons({TemplateButton_Ok});
        Window->SelectPoint(current);
        const QStringList texts = AnswerMessage(answer, [&] { Frame->Buttons[button]->click(); });
        QCOMPARE(texts.size(), answer.isEmpty() ? 0 : 1);
        QVERIFY(At(TTestsScheduler::StartState_WaitUser));
        QCOMPARE(Enabled(TemplateButton_Ok), offered);
    }

    // Closing with measured points not saved asks first, by Cancel and by the frame's close;
    // "Нет" keeps the window and its points.
    void closeWithUnsavedPointsAsksFirst_data()
    {
        QTest::addColumn<bool>("measured");
        QTest::addColumn<bool>("byCloseEvent");
        QTest::addColumn<QString>("answer"); // empty: no question
        QTest::newRow("measured, Cancel, kept") << true << false << "Нет";
        QTest::newRow("measured, Cancel, closed") << true << false << "Да";
        QTest::newRow("measured, close event, kept") << true << true << "Нет";
        QTest::newRow("nothing measured") << false << false << "";
    }

    void closeWithUnsavedPointsAsksFirst()
    {
        QFETCH(bool, measured);
        QFETCH(bool, byCloseEvent);
        QFETCH(QString, answer);
        OpenWindow(1);
        if (measured)
            SetPoint(2, 1.5, 1.0);
        QSignalSpy finished(Frame.get(), &QDialog::finished);
        const QStringList texts = AnswerMessage(answer, [&] {
            if (byCloseEvent) {
                QCloseEvent event;
                QCoreApplication::sendEvent(Frame.get(), &event);
            } else {
                Frame->Buttons[TemplateButton_Cancel]->click();
            }
        });
        if (!answer.isEmpty())
            QCOMPARE(texts, QStringList{QStringLiteral("Результаты измерения не сохранены. Закрыть окно?")});
        QCOMPARE(finished.count(), answer == QStringLiteral("Нет") ? 0 : 1);
        QCOMPARE(Window->Points.Point(2)->Readed, measured);
    }

    // Start over measured points not saved asks first; "Нет" keeps every point, its time and the
    // idle run, "Да" starts again from the first point with every point reset. Saved points and
    // a window with nothing measured start without a question.
    void startOverUnsavedPointsAsksFirst_data()
    {
        QTest::addColumn<bool>("measured");
        QTest::addColumn<bool>("savedFirst");
        QTest::addColumn<QString>("answer"); // empty: no question
        QTest::newRow("not saved, kept") << true << false << "Нет";
        QTest::newRow("not saved, dropped") << true << false << "Да";
        QTest::newRow("saved") << true << true << "";
        QTest::newRow("nothing measured") << false << false << "";
    }

    void startOverUnsavedPointsAsksFirst()
    {
        QFETCH(bool, measured);
        QFETCH(bool, savedFirst);
        QFETCH(QString, answer);
        OpenWindow(1);
        QVERIFY(RunUntil([this] { return Enabled(TemplateButton_Start); }));
        if (measured) {
            for (int i = 0; i < 4; ++i)
                SetPoint(i, 1.5 + i, 0.8);
            Window->ShowPointValues();
        }
        const QDateTime runTime(QDate(2025, 3, 3), QTime(10, 4, 5));
        Window->MeasurementTime = runTime;
        if (savedFirst) {
            Frame->EnableButtons({TemplateButton_Ok});
            TModalScript script({ExpectModalOf<TSaveVibrationParamsWin>(
                [](TSaveVibrationParamsWin* page) { page->FrameWin->ui.toolButton_Ok->click(); })});
            Frame->Buttons[TemplateButton_Ok]->click();
            script.Finish();
            QVERIFY(Window->MeasurementNode);
        }
        Window->SelectPoint(2);
        const QString shown = Window->PointEdits[2]->text();

        const QStringList texts = AnswerMessage(answer, [this] { Frame->Buttons[TemplateButton_Start]->click(); });
        if (!answer.isEmpty())
            QCOMPARE(texts, QStringList{QStringLiteral("Результаты измерения не сохранены. Начать измерение заново?")});
        if (answer == QStringLiteral("Нет")) {
            for (int i = 0; i < 4; ++i)
                QVERIFY2(Window->Points.Point(i)->Readed, qPrintable(QString::number(i)));
            QCOMPARE(Window->Points.Point(2)->RMS, 3.5);
            QCOMPARE(Window->PointEdits[2]->text(), shown);
            QCOMPARE(Window->CurrentPoint, 2);
            QCOMPARE(Window->MeasurementTime, runTime);
            QVERIFY(At(TTestsScheduler::StartStopState_None));
            QVERIFY(Enabled(TemplateButton_Start));
            // The points are still asked about at the close.
            QStringList closing;
            TModalScript script({ExpectMessage(&closing, QStringLiteral("Нет"))});
            Frame->Buttons[TemplateButton_Cancel]->click();
            script.Finish();
            QCOMPARE(closing, QStringList{QStringLiteral("Результаты измерения не сохранены. Закрыть окно?")});
            return;
        }
        QVERIFY(At(TTestsScheduler::StartState_WaitUser));
        QCOMPARE(Window->CurrentPoint, 0);
        QVERIFY(Window->MeasurementTime != runTime);
        for (int i = 0; i < 4; ++i) {
            QVERIFY2(!Window->Points.Point(i)->Readed, qPrintable(QString::number(i)));
            QCOMPARE(Window->PointEdits[i]->text(), QString());
        }
        QVERIFY(!Enabled(TemplateButton_Start));
    }

    // The parameters of a viewed measurement are those stored with it, shown read-only in the
    // test's set-up page.
    void parametersViewShowsTheStoredSettings()
    {
        TMeasurementLevel* shown = VibroMeasurement(0);
        QVERIFY(shown);
        TVibrationPointList points;
        QVERIFY(LoadVibrationMeasurementFile(shown->Path, shown, &points, nullptr, nullptr));
        // The set-up pages as the program installs them.
        TSeamScope scope;
        InstallSetupServices();
        OpenFrame();
        Window->LoadMeasurement(shown, &points);
        QVERIFY(Enabled(TemplateButton_TestConfig));
        QCOMPARE(Frame->Buttons[TemplateButton_TestConfig]->toolTip(), QStringLiteral("Просмотр параметров измерения"));
        int shownPoints = -1;
        bool readOnly = false;
        TModalScript script({ExpectModalOf<TSetupWin_Vibration>([&](TSetupWin_Vibration* page) {
            auto* box = page->findChild<QSpinBox*>(QStringLiteral("spinBox_Points"));
            QVERIFY(box);
            shownPoints = box->value();
            readOnly = box->isReadOnly();
            qobject_cast<QDialog*>(page->window())->reject();
        })});
        Frame->Buttons[TemplateButton_TestConfig]->click();
        script.Finish();
        QCOMPARE(shownPoints, 12);
        QCOMPARE(Test->Vibration_Points, 4);
        QVERIFY(readOnly);
    }

    void closeRestoresTheIdleMask()
    {
        OpenWindow(1);
        Link->ErrorMask = 0;
        QCloseEvent event;
        Window->onCloseEvent(&event);
        QVERIFY(event.isAccepted());
        QCOMPARE(Link->ErrorMask, ErrorMask_Idle);
    }
};

QTEST_MAIN(TestResultWinVibration)
#include "tst_resultwin_vibration.moc"
