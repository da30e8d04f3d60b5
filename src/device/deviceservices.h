#pragma once

#include <QString>

#include <functional>

class QIODevice;
class QWidget;
class TGraphFile;
class TMeasurementSettingsStruct;
class TObjectParams;
class TTestStep;

// What measurement control needs of later subsystems (test set-up, result tables, result
// windows); they register themselves here when the program starts, so that measurement control
// depends on nothing built after it. An empty entry means "not available".
struct TDeviceServices {
    // The short display text of one measurement (test set-up); titles the program's measurement
    // steps. Without it the steps keep no title and show the generic start text.
    static std::function<QString(const TMeasurementSettingsStruct& settings, const TObjectParams* object, int phase)>
        MeasurementShortDescription;

    // Shows the connection scheme of a measurement on the tested transformer, modally (test set-up).
    static std::function<void(QWidget* parent, TObjectParams* object, const TMeasurementSettingsStruct* settings)>
        ShowScheme;

    // The operator's list of the faults in an error word (result windows).
    static std::function<QString(unsigned errors)> DeviceErrorsText;

    // Loads a "graph" reply into the step's waveform (creating it when the step has none) and
    // places the DRM time marks on it (result tables and analysis).
    static std::function<void(TTestStep* step, QIODevice* data)> LoadStepGraph;

    // Deletes a waveform a step owns; registered by whoever creates waveforms.
    static std::function<void(TGraphFile* file)> DeleteGraphFile;

    // The emulated unit's "graph" reply: the demonstration waveform written into target, which
    // stays as it was when there is none (result tables).
    static std::function<void(QIODevice* target)> LoadDemoVibrationGraph;
};
