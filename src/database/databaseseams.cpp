/*
 * Defines the seams through which the database reaches pages and dialogs, and provides the three
 * services the database gives to others. InstallDatabaseProvisions hands these over as pointers.
 */
#include "databaseseams.h"

#include "appconfigstruct.h"
#include "databaselevel.h"
#include "deviceseams.h"
#include "objectparamwin.h"

TSeam<TObjectParamPageFactory> TDatabaseSeams::ObjectParamPages("transformer parameter page");
TSeam<TTestsMenuFactory> TDatabaseSeams::TestsMenus("test type menu");
TSeam<TSetupPageFactory> TDatabaseSeams::SetupPages("set-up pages");
TSeam<TResultWinFactory> TDatabaseSeams::ResultWins("result windows");
TSeam<TSaveDialogFactory> TDatabaseSeams::SaveDialogs("measurement save dialogs");
TSeam<TComplexReports> TDatabaseSeams::Reports("complex reports");
TSeam<TFileDialog> TDatabaseSeams::FileDialog("file dialog");

namespace {
class TObjectParamWinFactory : public TObjectParamPageFactory
{
public:
    TObjectParamPage* CreateObjectParamWin(QWidget* host) override { return new TObjectParamWin(host); }
};

// The help viewer opens over the same window as the dialogs of the tree.
class TTreeDialogParent : public TDialogParentSource
{
public:
    // Looked up on each call, so the answer is null before the tree is opened and after
    // CloseDatabase.
    QWidget* DialogParent() const override { return DatabaseRoot ? DatabaseRoot->ParentWidget() : nullptr; }
};

// Passing no dialog parent makes RebuildTree return early without a root; while the tree is in
// use, the request waits.
class TTreeRebuild : public TDatabaseRebuild
{
public:
    // Without an open tree there is nothing to read again.
    void RebuildDatabase() override { OpenDatabase(GetDatabaseDir(AppConfig), nullptr); }
};
} // namespace

void InstallDatabaseProvisions()
{
    // Static, because the seams are given addresses that must stay valid after this function
    // returns.
    static TObjectParamWinFactory objectParamPages;
    static TTreeDialogParent dialogParent;
    static TTreeRebuild rebuild;
    TDatabaseSeams::ObjectParamPages.Fill(&objectParamPages);
    TFrameSeams::DialogParent.Fill(&dialogParent);
    TDeviceSeams::DatabaseRebuild.Fill(&rebuild);
}
