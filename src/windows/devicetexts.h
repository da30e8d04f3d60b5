#pragma once

#include <QString>

// The operator's text of the unit's operating state ("Status"); empty for an unknown code.
QString DeviceStateName(int state);

// The operator's list of the faults in the unit's error word ("Errors"): a header, then one line
// per known fault bit; a word with only unknown bits is shown in hexadecimal; empty for 0.
QString DeviceErrorsText(unsigned errors);
