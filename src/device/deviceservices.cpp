/*
 * Gives the service callbacks their storage; they start empty, and calling an empty std::function
 * throws, so an entry must be tested before use.
 */
#include "deviceservices.h"

std::function<QString(const TMeasurementSettingsStruct&, const TObjectParams*, int)>
    TDeviceServices::MeasurementShortDescription;
std::function<void(QWidget*, TObjectParams*, const TMeasurementSettingsStruct*)> TDeviceServices::ShowScheme;
std::function<QString(unsigned)> TDeviceServices::DeviceErrorsText;
std::function<void(TTestStep*, QIODevice*)> TDeviceServices::LoadStepGraph;
std::function<void(TGraphFile*)> TDeviceServices::DeleteGraphFile;
std::function<void(QIODevice*)> TDeviceServices::LoadDemoVibrationGraph;
