#pragma once

// The tap changers' positions on a set-up page opened on a test of a fixture database: the
// transformer and its record, the page in its frame, and the operator's entry in a box.

#include "changerpositions.h"
#include "constants.h"
#include "dbtestkit.h"
#include "objectlevel.h"
#include "setupmeasurementwintemplate.h"
#include "setuppages.h"
#include "setuptestkit.h"
#include "templatewin.h"
#include "testlevel.h"

#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>

namespace ChangerPageKit {
using namespace TChangerPositions;

inline const char* BoxName(TChanger changer)
{
    return changer == Changer_OnLoad ? "spinBox_OLTCTap" : "spinBox_NLTCTap";
}

inline const char* NoticeName(TChanger changer)
{
    return changer == Changer_OnLoad ? "label_OLTCInDoubt" : "label_NLTCInDoubt";
}

// A two-winding transformer with its changers on these windings (-1 none): 19 taps on HV, 5 on LV.
inline TObjectParams Plate(int oltc, int nltc)
{
    TObjectParams p = Nameplate(2, 0, 0, 1, 0, 0, oltc);
    p.NLTC = nltc;
    p.Frequency = 50.0;
    return p;
}

// The database "P/T" with a test "Run" of a type, whose settings are the type's defaults for the
// transformer with the tested winding (pair) given and the positions 3 (on-load) and 2
// (off-circuit) stored; the changers are not stepped, so any position passes the page's checks.
struct TChangerDb {
    TDatabaseEnv Env;
    TTestLevel* Test = nullptr;

    bool Open(const TObjectParams& plate, int type, int windings)
    {
        Forget();
        Env.WriteObject(QStringLiteral("P/T"), QStringLiteral("T"), QString(), NameplateJson(plate));
        Env.WriteTest(QStringLiteral("P/T/Run"), QStringLiteral("Run"), type);
        if (!Env.Open())
            return false;
        Test = dynamic_cast<TTestLevel*>(DbNode({"P", "T", "Run"}));
        if (!Test || !Object())
            return false;
        Test->ApplyTypeDefaults(type);
        Test->Windings = windings;
        Test->LTCPos = 3;
        Test->PBVPos = 2;
        Test->LTCChange = 0;
        Test->OLTC0 = 1;
        Test->OLTC1 = 19;
        return true;
    }
    ~TChangerDb() { Forget(); }
    TObjectLevel* Object() const { return dynamic_cast<TObjectLevel*>(DbNode({"P", "T"})); }
    QString Record() const { return Object()->ChangerRecord(); }
};

// A page of the test's type opened on it in a frame, as the test node opens it.
struct TOpenPage {
    TTemplateWin Frame;
    TSetupMeasurementWinTemplate* Page;
    TOpenPage(TObjectLevel* object, TTestLevel* test)
        : Page(CreateSetupPage(test->TestMode, Frame.ui.widgetBase))
    {
        Frame.SetContent(Page);
        Page->InitSetupWin(object, test, test->LevelName, QString());
    }
    QSpinBox* Box(TChanger changer) const { return Find<QSpinBox>(Page, QLatin1String(BoxName(changer))); }
    QLabel* Notice(TChanger changer) const { return Find<QLabel>(Page, QLatin1String(NoticeName(changer))); }
    bool NoticeShown(TChanger changer) const { return Notice(changer) && Notice(changer)->isVisibleTo(Page); }
};

inline QLineEdit* EditorOf(QSpinBox* box)
{
    return box->findChild<QLineEdit*>();
}

// The operator types a position over the box's text.
inline void TypeInto(QSpinBox* box, const QString& text)
{
    box->setFocus();
    EditorOf(box)->selectAll();
    QTest::keyClicks(EditorOf(box), text);
}

inline QSpinBox* BoxIn(QWidget* frame, TChanger changer)
{
    return Find<QSpinBox>(frame, QLatin1String(BoxName(changer)));
}

// Whether the frame's page shows the changer's notice (the page itself may be shown a moment
// after its frame).
inline bool NoticeShownIn(QWidget* frame, TChanger changer)
{
    const auto* page = frame->findChild<TSetupMeasurementWinTemplate*>();
    const auto* notice = Find<QLabel>(page, QLatin1String(NoticeName(changer)));
    return notice && notice->isVisibleTo(page);
}
} // namespace ChangerPageKit
