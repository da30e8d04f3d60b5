/*
 * Maps a test type to a newly created set-up page. CreateSetupPage first folds the user test types
 * into one, then looks for the table row that lists the type and calls that row's factory. A type
 * in no row yields null, so a caller has to check the result.
 */
#include "setuppages.h"

#include "constants.h"
#include "setupmeasurementwintemplate.h"
#include "setupwin_cooling.h"
#include "setupwin_demagnetization.h"
#include "setupwin_drm.h"
#include "setupwin_lossesandnoloadcurrent.h"
#include "setupwin_shortcircuitvoltage.h"
#include "setupwin_turnsratio.h"
#include "setupwin_usermeasurement.h"
#include "setupwin_vibration.h"
#include "setupwin_windingresistance.h"
#include "testtypes.h"

#include <QList>

#include <algorithm>

namespace {
using TPageFactory = TSetupMeasurementWinTemplate* (*)(QWidget* parent);

// A constructor has no address to store in a table, so this wraps each page class in a function of
// one common signature.
template <typename Page> TSetupMeasurementWinTemplate* MakePage(QWidget* parent)
{
    return new Page(parent);
}

struct TPageRow {
    QList<int> Types;
    TPageFactory Create;
};

// Test types and the page that sets them up; a new page is one row.
const QList<TPageRow>& PageTable()
{
    // Built on the first call and kept for the rest of the run. Several types may share a row:
    // Test_VectorGroup opens the turns ratio page.
    static const QList<TPageRow> table = {
        {{TDevice::Test_TurnsRatio, TDevice::Test_VectorGroup}, &MakePage<TSetupWin_TurnsRatio>},
        {{TDevice::Test_WindingResistance}, &MakePage<TSetupWin_WindingResistance>},
        {{TDevice::Test_LossesAndNoLoadCurrent}, &MakePage<TSetupWin_LossesAndNoLoadCurrent>},
        {{TDevice::Test_Demagnetization}, &MakePage<TSetupWin_Demagnetization>},
        {{TDevice::Test_ShortCircuitVoltage, TDevice::Test_FRSL, TDevice::Test_ShortCircuitVoltageHighSCC},
            &MakePage<TSetupWin_ShortCircuitVoltage>},
        {{TDevice::Test_Vibration}, &MakePage<TSetupWin_Vibration>},
        {{TDevice::Test_DRM}, &MakePage<TSetupWin_DRM>},
        {{TDevice::Test_Cooling}, &MakePage<TSetupWin_Cooling>},
        {{TDevice::Test_User}, &MakePage<TSetupWin_UserMeasurement>},
    };
    return table;
}
} // namespace

TSetupMeasurementWinTemplate* CreateSetupPage(int testMode, QWidget* parent)
{
    // Every user measurement type is set up on the one user page.
    const int type = IsUserTestType(testMode) ? int(TDevice::Test_User) : testMode;
    const QList<TPageRow>& table = PageTable();
    // The first matching row wins, so a type listed in two rows would open the page of the earlier
    // one.
    const auto row
        = std::find_if(table.begin(), table.end(), [type](const TPageRow& r) { return r.Types.contains(type); });
    return row == table.end() ? nullptr : row->Create(parent);
}
