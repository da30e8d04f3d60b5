#include "setuppages.h"

#include "setupmeasurementwintemplate.h"
#include "setupwin_cooling.h"
#include "setupwin_drm.h"
#include "setupwin_shortcircuitvoltage.h"
#include "setupwin_usermeasurement.h"
#include "setupwin_vibration.h"

#include <QList>

#include <algorithm>

namespace {
using TPageFactory = TSetupMeasurementWinTemplate* (*)(QWidget* parent);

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
    static const QList<TPageRow> table = {
        {{4, 9, 12}, &MakePage<TSetupWin_ShortCircuitVoltage>},
        {{7}, &MakePage<TSetupWin_Vibration>},
        {{8}, &MakePage<TSetupWin_DRM>},
        {{11}, &MakePage<TSetupWin_Cooling>},
        {{21, 256, 257, 258, 259, 260, 261, 262, 263, 264}, &MakePage<TSetupWin_UserMeasurement>},
    };
    return table;
}
} // namespace

TSetupMeasurementWinTemplate* CreateSetupPage(int testMode, QWidget* parent)
{
    const QList<TPageRow>& table = PageTable();
    const auto row = std::find_if(
        table.begin(), table.end(), [testMode](const TPageRow& r) { return r.Types.contains(testMode); });
    return row == table.end() ? nullptr : row->Create(parent);
}
