#pragma once

// What the result window tests share: the unit link on a manual clock installed as the program's,
// the sample database open with its transformer T1, and the window under test in its frame.

#include "appconfigstruct.h"
#include "constants.h"
#include "databaseenv.h"
#include "databaselevel.h"
#include "fakeunitserver.h"
#include "gpiomemory.h"
#include "hardwareinterface.h"
#include "manualclock.h"
#include "measurementlevel.h"
#include "modaldriver.h"
#include "objectlevel.h"
#include "resultwinparts.h"
#include "savemeasurementparamswin.h"
#include "statusstruct.h"
#include "templatewin.h"
#include "testlevel.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <memory>

template <typename TWindow> class TResultWinRig
{
protected:
    // The link, the emulated unit off, and the sample database with what prepare writes into it
    // before it opens; false when it does not open or T1 has no test of that name.
    bool SetUpRig(const QString& testName, const std::function<void(TDatabaseEnv&)>& prepare = {})
    {
        AppConfig.EmulateHardware = 0;
        Link = std::make_unique<THardwareInterface>(nullptr, std::make_unique<TGpioMemory>(), 0, Clock.Function());
        HardwareInterface = Link.get();
        Env = std::make_unique<TDatabaseEnv>();
        Env->WriteSampleTree();
        if (prepare)
            prepare(*Env);
        if (!Env->Open())
            return false;
        Test = FindT1Test(testName);
        return Test != nullptr;
    }

    // The test of that name under the transformer T1; null when there is none.
    static TTestLevel* FindT1Test(const QString& name)
    {
        const QString sep = QStringLiteral(" \u00BB ");
        return dynamic_cast<TTestLevel*>(DatabaseRoot->FindByDisplayPath(
            sep + ProductName + sep + QStringLiteral("Plant A") + sep + QStringLiteral("T1") + sep + name));
    }

    // The frame first: the window goes with it, before the database and the link it uses.
    void TearDownRig()
    {
        Frame.reset();
        Window = nullptr;
        Env.reset();
        HardwareInterface = nullptr;
        Link.reset();
    }

    TWindow* OpenFrame()
    {
        Frame = std::make_unique<TTemplateWin>();
        Window = new TWindow(Frame->ui.widgetBase);
        Frame->SetContent(Window);
        return Window;
    }

    TObjectLevel* TestObject() const
    {
        return static_cast<TObjectLevel*>(Test->FindParentOfType(typeid(TObjectLevel)));
    }

    bool Enabled(int id) const { return Frame->Buttons[id]->isEnabled(); }

    // The unit drops off the network as the operator presses Stop in a running window whose
    // scheduler drives it: while no record comes, the window hears of the unit only through the
    // link's errors. A stop the unit has not confirmed is said on the status line; past the link's
    // no-answer limit (when atLimit has run) the error label says the unit does not answer.
    void CheckUnitAwayIsSaid(QLabel* status, QLabel* error, const std::function<void()>& atLimit = {})
    {
        TFakeUnitServer away;
        QVERIFY(away.Start());
        QVERIFY(away.SetRefusing(true));
        const QString url = AppConfig.Url;
        AppConfig.Url = away.BaseUrl();
        QSignalSpy errors(Link.get(), &THardwareInterface::onError);
        // The Stop is the link's at once: no record of the unit is waited for, none comes.
        Frame->Buttons[TemplateButton_Stop]->click();
        QVERIFY(Link->StopState().Holds());
        const auto dispatch = [this] {
            Link->DispatchDivider = 0;
            Link->SendNextRequest();
        };
        dispatch();
        QTRY_COMPARE_WITH_TIMEOUT(errors.count(), 1, 10000);
        QCOMPARE(status->text(), StopUnconfirmedText());
        QVERIFY(error->text().isEmpty());

        Link->NoAnswerSince = Clock.Now() - THardwareInterface::AnswerTimeoutMs - 1;
        if (atLimit)
            atLimit();
        dispatch();
        QTRY_COMPARE_WITH_TIMEOUT(errors.count(), 2, 10000);
        QCOMPARE(error->text(), UnitNotAnsweringText());
        QVERIFY(!error->isHidden());
        QCOMPARE(status->text(), StopUnconfirmedText());
        AppConfig.Url = url;
    }

    // Saves through the frame's Ok button, answering the save dialog with Ok; the new measurement.
    TMeasurementLevel* SaveWithOk()
    {
        const int before = Test->Children.size();
        TModalScript script({ExpectModalOf<TSaveMeasurementParamsWin>(
            [](TSaveMeasurementParamsWin* page) { page->FrameWin->ui.toolButton_Ok->click(); })});
        Frame->Buttons[TemplateButton_Ok]->click();
        script.Finish();
        return Test->Children.size() == before + 1 ? dynamic_cast<TMeasurementLevel*>(Test->Children.last()) : nullptr;
    }

    TManualClock Clock; // the link's
    std::unique_ptr<THardwareInterface> Link;
    std::unique_ptr<TDatabaseEnv> Env;
    TTestLevel* Test = nullptr;
    std::unique_ptr<TTemplateWin> Frame;
    TWindow* Window = nullptr;
};
