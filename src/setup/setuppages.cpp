#include "setuppages.h"

#include "setupmeasurementwintemplate.h"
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
        {{1, 2}, &MakePage<TSetupWin_TurnsRatio>},
        {{3}, &MakePage<TSetupWin_WindingResistance>},
        {{5}, &MakePage<TSetupWin_LossesAndNoLoadCurrent>},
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
