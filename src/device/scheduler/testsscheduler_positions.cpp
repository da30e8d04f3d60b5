// The changers' positions as a run counts them: the transformer's record, or the program's own
// counts where it has none, and a DRM step's switching, which the unit makes within its measurement.

#include "testsscheduler.h"

#include "hardwareinterface.h"
#include "tapswitching.h"

void TTestsScheduler::PutOLTCPosition(int position)
{
    KeepOLTCPosition({position, IsOLTCPositionInDoubt()});
}

void TTestsScheduler::SetOLTCPosition(int position)
{
    if (TakesCommands())
        PutOLTCPosition(position);
}

void TTestsScheduler::ConfirmOLTCPosition(int position)
{
    if (!TakesCommands())
        return;
    if (ChangerKey.isEmpty())
        KeepOLTCPosition({position, false});
    else
        TChangerPositions::Enter(ChangerKey, TChangerPositions::Changer_OnLoad, position);
}

void TTestsScheduler::DoubtOLTCPosition()
{
    KeepOLTCPosition({OLTCPosition(), true});
}

void TTestsScheduler::SetChangerRecord(const QString& key)
{
    ChangerKey = key;
}

namespace {
// A changer as a box up to maximum shows it: the program's own count where there is no record;
// the record's count, or where it has none, the program's (the test's set-up position) for the
// operator to answer; a count the box cannot show is no count the operator can trust, shown at
// beyond in doubt.
TChangerPositions::TPosition AsShown(const QString& key, TChangerPositions::TChanger changer,
    const TChangerPositions::TPosition& own, int maximum, int beyond)
{
    if (key.isEmpty())
        return own;
    const TChangerPositions::TPosition recorded = TChangerPositions::Read(key, changer);
    if (!recorded.Known())
        return {own.Position, own.InDoubt || recorded.InDoubt};
    if (maximum > 0 && recorded.Position > maximum)
        return {beyond, true};
    return recorded;
}
} // namespace

TChangerPositions::TPosition TTestsScheduler::OnLoad() const
{
    return AsShown(
        ChangerKey, TChangerPositions::Changer_OnLoad, {OwnOLTCPosition, OwnOLTCInDoubt}, OLTCMaximum, OLTCMaximum);
}

TChangerPositions::TPosition TTestsScheduler::OffCircuit() const
{
    return AsShown(ChangerKey, TChangerPositions::Changer_OffCircuit, {OwnNLTCPosition, OwnNLTCInDoubt}, NLTCMaximum,
        OwnNLTCPosition);
}

void TTestsScheduler::ConfirmNLTCPosition(int position)
{
    if (TakesCommands())
        KeepNLTCPosition({position, false});
}

void TTestsScheduler::ConfirmPosition(TChangerPositions::TChanger changer, int position)
{
    if (changer == TChangerPositions::Changer_OnLoad)
        ConfirmOLTCPosition(position);
    else
        ConfirmNLTCPosition(position);
}

void TTestsScheduler::KeepOLTCPosition(const TChangerPositions::TPosition& position)
{
    if (ChangerKey.isEmpty()) {
        OwnOLTCPosition = position.Position;
        OwnOLTCInDoubt = position.InDoubt;
        return;
    }
    TChangerPositions::Write(ChangerKey, TChangerPositions::Changer_OnLoad, position);
}

void TTestsScheduler::KeepNLTCPosition(const TChangerPositions::TPosition& position)
{
    if (ChangerKey.isEmpty()) {
        OwnNLTCPosition = position.Position;
        OwnNLTCInDoubt = position.InDoubt;
    } else if (position.Position > 0) {
        TChangerPositions::Write(ChangerKey, TChangerPositions::Changer_OffCircuit, position);
    }
}

bool TTestsScheduler::StepStartSent()
{
    const TTestStep* step = GetCurrentStep();
    if (!DrmTest || !step || step->Kind == TTestStep::StepKind_Preliminary || !step->IsMeasurement())
        return true;
    // The record has the changer on its way before the start may reach the unit.
    if (!TChangerPositions::StartSwitching(ChangerKey, OnLoad()))
        return false;
    // The link knows of its last start only: an earlier attempt of this step's start that went
    // out is kept here.
    if (StepSwitchingUnderWay && HardwareInterface && HardwareInterface->IsStartHandedOver())
        StepStartReached = true;
    StepSwitchingUnderWay = true;
    return true;
}

void TTestsScheduler::StepMeasured(TTestStep* step)
{
    if (!DrmTest || !StepSwitchingUnderWay)
        return;
    StepSwitchingOver({step->LTCPos, IsOLTCPositionInDoubt()});
}

void TTestsScheduler::StepSwitchingOver(const TChangerPositions::TPosition& at)
{
    StepSwitchingUnderWay = false;
    if (ChangerKey.isEmpty())
        KeepOLTCPosition(at);
    else
        TChangerPositions::SwitchingOver(ChangerKey, at);
}

void TTestsScheduler::LeaveUnmeasuredStep(bool cutByStop)
{
    if (!StepSwitchingUnderWay)
        return;
    StepSwitchingUnderWay = false;
    // A start that never left the link is dropped with the stop: the changer did not move. One
    // the unit answered, or measured on, or that went to the network, may have moved it.
    const bool reached = (HardwareInterface && HardwareInterface->IsStartHandedOver()) || StepStartReached
        || State != DRMState_WaitStarted;
    if (!reached) {
        TChangerPositions::EndSwitching(ChangerKey);
        return;
    }
    StepSwitchingOver({OLTCPosition(), true});
    TTapSwitching::TellStepSwitchingInDoubt(this, cutByStop);
}
