#pragma once

// The link's stop as every window reads it: whether it holds one, which kind, and how far it got.
// A stop between two steps (the sources off between phases, positions or measurements, the run
// going on at the unit's 0) is no stop to the operator: it holds the run's commands back, but it
// has no limit and no notice; the status line shows what the unit reports.
struct TStopState {
    enum TKind {
        Kind_None,         // no stop pending
        Kind_BetweenSteps, // the run goes on once the unit reports 0
        Kind_Full,         // the run ends
    };
    enum TNotice {
        Notice_None,
        Notice_BeingStopped, // an attempt failed, or the unit still runs
        Notice_Overdue,      // not confirmed within the no-answer limit: the operator may go
    };

    TKind Kind = Kind_None;
    // An attempt failed, or a record since shows the unit still running.
    bool Unconfirmed = false;
    // A full stop pending for longer than the no-answer limit since it was asked (the link's run
    // alone judges it: a stop between steps never is).
    bool Overdue = false;
    // A run began behind the stop; it outlives the stop's end.
    bool HasNewerRun = false;

    // The one check for "the link holds a stop": no start is offered and no command of a run
    // (a start, a tap switching) goes out meanwhile.
    bool Holds() const { return Kind != Kind_None; }
    bool IsFull() const { return Kind == Kind_Full; }
    // The unit has not confirmed a full stop in time: every window lets the operator go.
    bool LetsOperatorGo() const { return Overdue; }
    // A stop between steps has no notice: the status line shows what the unit reports.
    TNotice Notice() const
    {
        if (Overdue)
            return Notice_Overdue;
        return Kind == Kind_Full && Unconfirmed ? Notice_BeingStopped : Notice_None;
    }

    bool operator==(const TStopState& other) const
    {
        return Kind == other.Kind && Unconfirmed == other.Unconfirmed && Overdue == other.Overdue
            && HasNewerRun == other.HasNewerRun;
    }
    bool operator!=(const TStopState& other) const { return !(*this == other); }
};
