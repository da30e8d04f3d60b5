/*
 * Gives the set-up pages of measurements their common behaviour inside a frame window. InitCommon
 * ties a page to its transformer and test and then fills the form; the frame's Ok button leads
 * through CheckForm and the name check before the dialog is accepted. An archived test can lend
 * its settings to the form when its type is compatible. Object and Test are plain pointers that
 * are not deleted here, and the code copes with either being null, as on a page that merely shows
 * settings.
 */
#include "setupmeasurementwintemplate.h"

#include "constants.h"
#include "databasewin.h"
#include "databasewinmode.h"
#include "messagebox.h"
#include "objectlevel.h"
#include "setuphelpers.h"
#include "templatewin.h"
#include "testlevel.h"

#include <QLineEdit>
#include <QPlainTextEdit>

#include <memory>

namespace {
constexpr int NameMaxLength = 50;

} // namespace

// Built on first use and alive until the program ends, so Nameplate can return a reference to it
// in place of a missing transformer.
const TObjectParams& DefaultNameplate()
{
    // The record's defaults are that transformer: three phases, two windings, no tap changers.
    static const TObjectParams nameplate = [] {
        TObjectParams p;
        p.Phases = 0;
        p.Windings = 2;
        p.OLTC = -1;
        p.NLTC = -1;
        p.PhasesMark = 0;
        p.UpdateTerminalNames();
        return p;
    }();
    return nameplate;
}

TSetupMeasurementWinTemplate::TSetupMeasurementWinTemplate(QWidget* parent)
    : QWidget(parent)
{
    if (!parent)
        return;
    // The frame is looked up once, so the page must be created inside its final window; moving it
    // later would leave Frame pointing at the old one.
    Frame = window();
    if (TTemplateWin* frame = FrameWin())
        connect(frame->ui.toolButton_Database, &QToolButton::clicked, this, [this] { CopyFromArchivedTest(); });
}

void TSetupMeasurementWinTemplate::InitSetupWin(
    TObjectLevel* object, TTestLevel* test, const QString& name, const QString& comment)
{
    Q_UNUSED(name)
    Q_UNUSED(comment)
    Object = object;
    Test = test;
}

void TSetupMeasurementWinTemplate::SettingsToForm(TObjectLevel* object, const TMeasurementSettingsStruct* settings)
{
    Object = object;
    // CopyTo keeps the page's version and file name and copies only the used frequency entries,
    // never more than the table holds, whatever length a damaged file claims.
    if (settings)
        settings->CopyTo(&Settings);
}

// The base has no fields to read: it leaves the output untouched and answers false, and a page
// with a form supplies its own version.
bool TSetupMeasurementWinTemplate::FormToSettings(TMeasurementSettingsStruct* out, QString* name, QString* comment)
{
    Q_UNUSED(out)
    Q_UNUSED(name)
    Q_UNUSED(comment)
    return false;
}

// Brackets the filling of a form: the constructor opens the fill and the destructor closes it, so
// every way out of the filling code ends it.
TSetupMeasurementWinTemplate::TFormFill::TFormFill(TSetupMeasurementWinTemplate* page)
    : Page(page)
{
    Page->Positions.BeginFill(Page);
}

TSetupMeasurementWinTemplate::TFormFill::~TFormFill()
{
    // Only a page that edits a test asks where the changers stand now; settings shown on their own
    // (a run's or a saved measurement's, read-only) keep the positions they hold. The fill itself
    // may have named the transformer (SettingsToForm keeps it).
    const bool editing = Page->Object && Page->Test;
    Page->Positions.EndFill(editing ? Page->Object->ChangerRecord() : QString());
}

bool TSetupMeasurementWinTemplate::InitCommon(
    TObjectLevel* object, TTestLevel* test, const QString& name, const QString& comment)
{
    // Refused before anything is stored, so a failed call leaves the page as it was.
    if (!object || !test)
        return false;
    // Before the form: the page fills it as one that edits this test.
    Test = test;
    SettingsToForm(object, test);
    if (QLineEdit* edit = NameEdit()) {
        // The limit holds for setText too: a stored name of 60 characters appears with its first
        // 50.
        edit->setMaxLength(NameMaxLength);
        edit->setText(name.isEmpty() ? TestTypeCaption(test->TestMode) : name);
        edit->setFocus();
    }
    if (QPlainTextEdit* edit = CommentEdit(); edit && !comment.isEmpty())
        edit->setPlainText(comment);
    return true;
}

void TSetupMeasurementWinTemplate::ConnectPageButtons()
{
    TTemplateWin* frame = FrameWin();
    if (!frame)
        return;
    connect(frame->ui.toolButton_Scheme, &QToolButton::clicked, this, [this] { ShowSchemeForSettings(this); });
    connect(frame->ui.toolButton_Cancel, &QToolButton::clicked, frame, &QDialog::reject);
    connect(frame->ui.toolButton_Ok, &QToolButton::clicked, this, [this] {
        // The page's own fields are checked first. A page without a name box passes an empty name,
        // which goes through only when there is no transformer.
        if (CheckForm())
            CheckNameAndAccept(NameEdit() ? NameEdit()->text() : QString());
    });
    frame->EnableButtons({TemplateButton_Ok, TemplateButton_Cancel, TemplateButton_Scheme, TemplateButton_Keyboard});
}

void TSetupMeasurementWinTemplate::CheckNameAndAccept(const QString& name)
{
    auto* frame = qobject_cast<QDialog*>(Frame);
    // Without a transformer there are no sibling tests to clash with, so the name is not checked
    // at all.
    if (!Object) {
        if (frame)
            frame->accept();
        return;
    }
    const QString title = QStringLiteral("Исправить наименование");
    // Leaving without accept keeps the dialog open, and the operator can correct the name.
    if (name.isEmpty()) {
        ShowMessage(QMessageBox::Critical, title, QStringLiteral("Наименование теста не должно быть пустым!"),
            QStringLiteral("OK"));
        return;
    }
    if (!Object->IsNameFree(Test, name)) {
        ShowMessage(
            QMessageBox::Critical, title, QStringLiteral("Такое наименование теста уже есть!"), QStringLiteral("OK"));
        return;
    }
    if (frame)
        frame->accept();
}

void TSetupMeasurementWinTemplate::CopyFromArchivedTest()
{
    const auto browser = std::make_unique<TDatabaseWin>(Frame, nullptr, DatabaseWinMode_SelectTest, true);
    if (browser->exec() != QDialog::Accepted)
        return;
    // The cast gives null when the current level is not a test, or when there is none, and the
    // form then stays unchanged.
    const auto* chosen = dynamic_cast<TTestLevel*>(browser->CurrentLevel());
    if (!chosen)
        return;
    const bool sameType = chosen->TestMode == Settings.TestMode;
    // Different types pass only when both are user test types; a user test and a built-in one are
    // refused in either direction.
    if (!sameType && !(IsUserTestType(chosen->TestMode) && IsUserTestType(Settings.TestMode))) {
        ShowMessage(QMessageBox::Warning, QStringLiteral("Ошибка"),
            QStringLiteral("Параметры этих тестов не совпадают !\nНе могу скопировать параметры из Архива"),
            QStringLiteral("OK"));
        return;
    }
    TMeasurementSettingsStruct copy;
    // Only the settings are taken over, while the browser that supplied the test still exists. The
    // copy is local, so ArchivedSettingsToForm must not keep its address.
    chosen->CopyTo(&copy);
    ArchivedSettingsToForm(&copy);
}

const TObjectParams& TSetupMeasurementWinTemplate::Nameplate() const
{
    return Object ? static_cast<const TObjectParams&>(*Object) : DefaultNameplate();
}

TTemplateWin* TSetupMeasurementWinTemplate::FrameWin() const
{
    // Null when the page has no frame or stands in another kind of window, so callers have to
    // check the result.
    return qobject_cast<TTemplateWin*>(Frame);
}

QLineEdit* TSetupMeasurementWinTemplate::NameEdit() const
{
    // The box is found by its object name, so a form has to use exactly this name; otherwise the
    // result is null and the page counts as having no name box.
    return findChild<QLineEdit*>(QStringLiteral("lineEdit_Name"));
}

QPlainTextEdit* TSetupMeasurementWinTemplate::CommentEdit() const
{
    return findChild<QPlainTextEdit*>(QStringLiteral("plainTextEdit_Comment"));
}
