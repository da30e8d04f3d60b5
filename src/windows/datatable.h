#pragma once

class QTableWidget;
class TMeasurementDataStruct;
class TMeasurementSettingsStruct;

// The "Данные" tab of the result windows: the unit's live channel readings, six channels by
// voltage, its phase, current, its phase and the frequency.

// Builds the empty table, its headers by the user's unit format, and decorates it.
void SetupDataTable(QTableWidget* table, const TMeasurementSettingsStruct* settings);
// Marks the channels the test uses and greys what means nothing in a DC test.
void DecorateDataTable(QTableWidget* table, const TMeasurementSettingsStruct* settings);
// Writes one record; a null record or one without readings changes nothing.
void FillDataTable(QTableWidget* table, int testMode, const TMeasurementDataStruct* data);
// Empties the values; icons and colours stay.
void ClearDataTable(QTableWidget* table);
// 0 for a channel the test does not use, 1 for the energised side, 2 for the other side.
int ChannelRole(const TMeasurementSettingsStruct* settings, int channel);
// Whether a test mode measures with direct current.
bool IsDCTestMode(int testMode);
