#pragma once

#include <QString>

// The operator's text of the unit's operating state ("Status"); empty for an unknown code.
QString DeviceStateName(int state);

// The operator's list of the faults in the unit's error word ("Errors"): a header, then one line
// per known fault bit; a word with only unknown bits is shown in hexadecimal; empty for 0.
QString DeviceErrorsText(unsigned errors);

class QLabel;
class TStatusStruct;

// The status line of a result window: the sources' readings while they are switched on,
// otherwise the state with the count of measurements or averages done so far. done is the
// record's "Avrgs", averages the count the test asks for.
QString DeviceStatusLine(const TStatusStruct& status, int done, int averages);

// Puts a fault text into an error label, the lock notice in front while the interface is
// locked; the label is shown only when it has text.
void SetErrorLabelText(QLabel* label, const QString& text);

// Until the unit link has received its first status, a result window's status label shows the
// start-up notice and its error label no fault (the lock notice only); true then, and the
// caller shows nothing else.
bool ShowHardwareInitNotice(QLabel* statusLabel, QLabel* errorLabel);
