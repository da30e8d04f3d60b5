#pragma once

#include <QRandomGenerator>
#include <QtGlobal>

// The measurement of the emulated unit. The link restarts it when it sends a start; every
// emulated status or results answer given while the link is started advances it.
extern int EmulatedAverages;
extern quint16 EmulatedMeasurementId;
extern int EmulatedTestMode;

// How many answers the emulated unit reports itself busy after a start. The scheduler, the
// vibration window and the DRM sequence all give up on a start after five busy answers.
constexpr int EmulatedBusyAnswers = 3;

// Random numbers of the link (measurement identifiers) and of the emulated records; the link
// seeds it from the clock when it is created.
extern QRandomGenerator UnitRandom;

// A uniform draw in [0, 1] from UnitRandom.
double EmulatedDraw();

// The operating state ("Status") the emulated unit reports now: busy for the first answers of a
// measurement (2, or 8 for vibration), then idle again (0, or 4 "sources on" for DRM, whose
// preliminary step waits for that); 0 outside a measurement.
int EmulatedDeviceState(bool measuring);
