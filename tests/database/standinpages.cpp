/*
 * Gives the frames of the node operations small pages to run with and notes in the global PageLog
 * what was requested. TStandInPages makes the pages; TNamePage carries name and comment through
 * two line edits. For a set-up page InitSetupWin must run before FormToSettings, since the
 * settings handed back are copied from PageLog.LastTest, which InitSetupWin sets.
 */
#include "standinpages.h"

#include "objectparams.h"
#include "seamscope.h"
#include "templatewin.h"
#include "testlevel.h"
#include "testtypes.h"

#include <QLineEdit>

TPageLog PageLog;
TStandInPages StandInPages;

namespace {
// Stand-in pages connect the frame's OK and Cancel as every page of the program does.
QWidget* FramePage(QWidget* page)
{
    TTemplateWin::ConnectOkCancel(page);
    return page;
}
} // namespace

TNamePage::TNamePage(QWidget* parent)
    : QWidget(parent)
    , Name(new QLineEdit(this))
    , CommentEdit(new QLineEdit(this))
{
    Name->setObjectName(QStringLiteral("lineEdit_Name"));
    CommentEdit->setObjectName(QStringLiteral("lineEdit_Comment"));
    FramePage(this);
}

void TNamePage::SetParams(const TObjectParams*, const QString& name, const QString& comment)
{
    Name->setText(name);
    CommentEdit->setText(comment);
}

bool TNamePage::FormToParams(TObjectParams* params, QString* name, QString* comment)
{
    // Frequency is the one parameter this page sets; the rest of params stays as the caller passed
    // it.
    params->Frequency = 60;
    *name = Name->text();
    *comment = CommentEdit->text();
    return true;
}

void TNamePage::InitSetupWin(TObjectLevel*, TTestLevel* test, const QString& name, const QString& comment)
{
    PageLog.LastTest = test;
    // A test without a name is shown under the caption of its type.
    Name->setText(name.isEmpty() ? TestTypeCaption(test->TestMode) : name);
    CommentEdit->setText(comment);
}

bool TNamePage::FormToSettings(TMeasurementSettingsStruct* out, QString* name, QString* comment)
{
    // Copied before SetupEntry runs, so that the operator's changes are not overwritten.
    PageLog.LastTest->CopyTo(out);
    if (PageLog.SetupEntry)
        PageLog.SetupEntry(out);
    *name = Name->text();
    *comment = CommentEdit->text();
    return true;
}

TPlainPage::TPlainPage(QWidget* parent)
    : QWidget(parent)
{
    FramePage(this);
}

TObjectParamPage* TStandInPages::CreateObjectParamWin(QWidget* host)
{
    return new TNamePage(host);
}

TSetupPage* TStandInPages::CreateSetupWin(int, QWidget* host)
{
    ++PageLog.SetupPages;
    return new TNamePage(host);
}

TTestsMenu* TStandInPages::CreateTestsMenu(QWidget* host, const TObjectLevel*)
{
    return new TPlainPage(host);
}

TResultWindow* TStandInPages::CreateResultWin(TResultWinKind kind, QWidget* host)
{
    PageLog.ResultWindows.append(kind);
    return new TPlainPage(host);
}

void TStandInPages::RegisterEditPages(TSeamScope* scope)
{
    // The menu and result window seams are left out here.
    scope->Fill<TObjectParamPageFactory>(TDatabaseSeams::ObjectParamPages, this);
    scope->Fill<TSetupPageFactory>(TDatabaseSeams::SetupPages, this);
}
