#pragma once

#include "testtypes.h"

#include <QList>
#include <QString>

// Product identity and texts shown to the operator.
extern const QString ProductName;
extern const QString AppVersion;
extern const QString ManualFileName;
// Between the names of a node's path as the operator reads it ("Plant » Transformer » Test").
extern const QString DisplayPathSeparator;
extern const QString VibrationLoadHint;
extern const QString HardwareInitNotice;

// File names and patterns.
extern const QString ConfigFileName;
extern const QString UserSettingsFileName;
extern const QString SettingsFileName;
extern const QString ObjectFileName;
extern const QString NormsFilePattern;
extern const QString MeasurementFilePattern;
extern const QString ReportFilePattern;

// Key sets of the unit's JSON records.
extern const QString WindingSideNames[6];
extern const QString SideNames[2];
extern const QString ChannelNames[3];

// Style sheets applied to every page.
extern const QString ScrollBarStyle;
extern const QString SpinBoxStyle;
extern const QString DoubleSpinBoxStyle;
// Width of each of the two buttons the spin box styles put at the sides of the value.
constexpr int SpinBoxButtonWidth = 28;
extern const QString CheckBoxStyle;

// Quantity names of the calculated parameters, each padded to 36 characters.
extern const QString CalculatedQuantityNames[9];

// Terminal labels: [marking system][phase][winding 0 HV, 1 MV, 2 LV].
using TTerminalNameTable = QString[3][3][3];
extern const TTerminalNameTable TerminalNames2W;
extern const TTerminalNameTable TerminalNamesAuto2W;
extern const TTerminalNameTable TerminalNames3W;
extern const TTerminalNameTable TerminalNamesAuto3W;

QString WindingChannelName(int channel);

// One power-source mode of the user-defined measurement.
struct TPowerSourceMode {
    int TestMode;
    int Regime;      // 1 raised voltage, 2 raised current
    int SinglePhase; // 1: only one-phase choices
    double MaxVoltage;
    double MaxCurrent;
    QString Name;
};
extern const TPowerSourceMode PowerSourceModes[15];

// Report texts.
extern const QString ReportImageSize;
extern QString ReportFileFilter;
extern const QList<int> ComplexReportOrder;

// Temperatures the operator entered last; defaults of new steps and measurements.
extern double LastTempAir;
extern double LastTempRef;
extern double LastTempObj;

// True while a result window runs a test; the remote-control channel answers "BUSY" then.
extern bool MeasurementBusy;
