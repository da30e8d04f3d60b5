#pragma once

#include "frameseams.h"
#include "seam.h"

#include <QString>

class QByteArray;
class QIODevice;
class TMeasurementSettingsStruct;
class TObjectParams;
class TTestStep;

// A waveform of the unit as measurement control and the database see it: bytes held in memory
// and parsed into channels. Its class lives with the result windows; a step owns its waveform
// and deletes it through this base.
class TWaveform
{
public:
    virtual ~TWaveform() = default;
    // The bytes of the waveform's buffer; false without a buffer or when it cannot be read.
    virtual bool BufferBytes(QByteArray* bytes) const = 0;
    // Drops the buffer.
    virtual void ClearBuffer() = 0;
    // Takes new bytes as the buffer, marks them not parsed and parses them.
    virtual bool LoadBytes(const QByteArray& bytes) = 0;
};

// Makes waveforms (result tables and analysis).
class TWaveformStore
{
public:
    virtual ~TWaveformStore() = default;
    // A new, empty waveform.
    virtual TWaveform* CreateGraphFile() = 0;
    // Loads a "graph" reply into the step's waveform (creating it when the step has none) and
    // places the DRM time marks on it.
    virtual void LoadStepGraph(TTestStep* step, QIODevice* data) = 0;
    // The emulated unit's "graph" reply: the demonstration waveform written into target.
    virtual void LoadDemoGraph(QIODevice* target) = 0;
};

// The short display text of one measurement; titles the program's measurement steps (test set-up).
class TMeasurementDescriber
{
public:
    virtual ~TMeasurementDescriber() = default;
    virtual QString MeasurementShortDescription(
        const TMeasurementSettingsStruct& settings, const TObjectParams* object, int phase) const = 0;
};

// The connection scheme of a measurement on the tested transformer, shown modally (test set-up).
class TSchemeView
{
public:
    virtual ~TSchemeView() = default;
    virtual void ShowScheme(QWidget* parent, TObjectParams* object, const TMeasurementSettingsStruct* settings) = 0;
};

// The operator's list of the faults in an error word (result windows).
class TDeviceFaultTexts
{
public:
    virtual ~TDeviceFaultTexts() = default;
    virtual QString DeviceErrorsText(unsigned errors) const = 0;
};

// The device page of the instrument settings window: norm templates and the unit's sensor
// factors (test set-up).
class TDevicePage : public TSeamPage
{
public:
    // Applies the page after the window was confirmed.
    virtual bool ApplyDevicePage() = 0;
};

class TDevicePageFactory
{
public:
    virtual ~TDevicePageFactory() = default;
    // The page, created inside host and owned by it; null when there is none.
    virtual TDevicePage* CreateDevicePage(QWidget* host) = 0;
};

// Reads the database tree again from disk, after the Wi-Fi access has been closed (the database).
class TDatabaseRebuild
{
public:
    virtual ~TDatabaseRebuild() = default;
    virtual void RebuildDatabase() = 0;
};

// What measurement control needs of later subsystems.
struct TDeviceSeams {
    static TSeam<TWaveformStore> Waveforms;
    static TSeam<TMeasurementDescriber> Descriptions;
    static TSeam<TSchemeView> Schemes;
    static TSeam<TDeviceFaultTexts> FaultTexts;
    static TSeam<TDevicePageFactory> DevicePages;
    static TSeam<TDatabaseRebuild> DatabaseRebuild;
};

// Fills the frame's seams with what measurement control provides (lamps, device status window).
void InstallDeviceProvisions();
