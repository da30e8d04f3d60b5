#include "setuppages.h"

#include "constants.h"
#include "setupmeasurementwintemplate.h"
#include "setupwin_demagnetization.h"
#include "setupwin_lossesandnoloadcurrent.h"
#include "setupwin_turnsratio.h"
#include "setupwin_windingresistance.h"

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
        {{TDevice::Test_TurnsRatio, TDevice::Test_VectorGroup}, &MakePage<TSetupWin_TurnsRatio>},
        {{TDevice::Test_WindingResistance}, &MakePage<TSetupWin_WindingResistance>},
        {{TDevice::Test_LossesAndNoLoadCurrent}, &MakePage<TSetupWin_LossesAndNoLoadCurrent>},
        {{TDevice::Test_Demagnetization}, &MakePage<TSetupWin_Demagnetization>},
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
