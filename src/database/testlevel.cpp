/*
 * Runs a test from its set-up page to its result window and keeps its settings, directory name and
 * report entries in step. A new type fills the settings with defaults, which the transformer above
 * the test then refines. Edit collects the page's entries in a separate record and hands them to
 * StoreNew or StoreListed, which put the old state back when the file can't be written. StartTest
 * goes through Edit first where the set-up must be confirmed, then opens the result window.
 */
#include "testlevel.h"

#include "changerpositions.h"
#include "complexreportlevel.h"
#include "constants.h"
#include "databaseseams.h"
#include "databasetreelock.h"
#include "hardwareinterface.h"
#include "messagebox.h"
#include "nodeframe.h"
#include "objectlevel.h"
#include "templatewin.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QTime>

#include <utility>

namespace {
// Accepts 0, 1 and 2 only, so that a stored winding of -1 or 3 is never used as an index into the
// tap arrays.
bool WindingIndexValid(int winding)
{
    return winding >= 0 && winding < 3;
}

void TellSettingsNotSaved(const QString& file)
{
    ShowNamedMessage(QStringLiteral("messageBox_TestSettingsNotSaved"), QMessageBox::Critical, QStringLiteral("Ошибка"),
        QStringLiteral("Настройки испытания не сохранены: не удалось записать файл\n%1").arg(file),
        QStringLiteral("OK"));
}
} // namespace

// The window is given its test before the frame runs. The dialog's result is dropped, so true says
// only that the window was shown, not that anything was measured.
bool RunResultWindow(TResultWinKind kind, QWidget* parent, TTestLevel* test)
{
    auto factory = TDatabaseSeams::ResultWins.Require();
    if (!factory)
        return false;
    const auto frame = CreateNodeFrame(parent, factory->FrameSurface(kind));
    TResultWindow* window = factory->CreateResultWin(kind, frame->ui.widgetBase);
    if (!window)
        return false;
    frame->SetContent(window->PageWidget());
    window->SetTest(test);
    frame->exec();
    return true;
}

TTestLevel::TTestLevel(TDBLevel* parent, const QString& path, const QString& name)
    : TTestLevelBase(parent, path, name)
{
    // The base constructor has loaded TestMode by now, but a virtual IconName call made there
    // would not reach this class, so the icon of the type is set here.
    TDBLevel::IconName = TestTypeIconName(TestMode);
}

TTestLevel::TTestLevel(
    TDBLevel* parent, const QString& path, const QString& name, const QJsonObject& content, const QByteArray& rawName)
    : TTestLevelBase(parent, path, name, &content, rawName)
{
    TDBLevel::IconName = TestTypeIconName(TestMode);
}

QString TTestLevel::IconName(int type) const
{
    return TestTypeIconName(type);
}

// The result can be null, for a test with no transformer above it, and callers have to check it.
TObjectLevel* TTestLevel::Object()
{
    return static_cast<TObjectLevel*>(FindParentOfType(typeid(TObjectLevel)));
}

void TTestLevel::SetTestType(int type)
{
    // Read before the base call, which overwrites TestMode. Choosing the type the test already has
    // therefore keeps its edited settings instead of resetting them.
    const int previous = TestMode;
    TTestLevelBase::SetTestType(type);
    if (type != previous)
        ApplyTypeDefaults(type);
}

// Each case writes its fixed values first and then lets the transformer, if there is one, override
// some of them; that order must stay. Fields a case doesn't mention keep what they held under the
// previous type.
void TTestLevel::ApplyTypeDefaults(int type)
{
    const TObjectLevel* object = Object();
    // -1 stands for a missing transformer or a changer without a valid winding; the tap values are
    // then left at their fixed defaults.
    const int oltc = object && WindingIndexValid(object->OLTC) ? object->OLTC : -1;
    const int nltc = object && WindingIndexValid(object->NLTC) ? object->NLTC : -1;
    // Resets both changers to position 1 and the range to 1..1, so it has to run before the steps
    // that take positions from the transformer.
    const auto tapControl = [this](int pulse, int switching) {
        PBVPos = 1;
        LTCPos = 1;
        LTCActive = 0;
        OLTC0 = 1;
        OLTC1 = 1;
        LTCPulse = pulse;
        LTCSwitch = switching;
    };
    const auto windingMaterialT0 = [object]() { return object && object->WindingMaterial == 1 ? 235u : 225u; };
    // A single-phase transformer is measured on phase 1; the changer runs over its whole range.
    const auto takePhasesAndChangerRange = [&]() {
        if (object->Phases == 1) {
            TrType = 1;
            Phase = 1;
        }
        Freq = object->Frequency;
        if (oltc >= 0) {
            LTCPos = object->NominalTap[oltc];
            OLTC1 = object->CountTaps[oltc];
        }
    };
    // The changer stays at its nominal position for the whole test.
    const auto holdChangerAtNominal = [&]() {
        if (oltc >= 0) {
            LTCPos = object->NominalTap[oltc];
            OLTC0 = object->NominalTap[oltc];
            OLTC1 = object->NominalTap[oltc];
        }
    };

    switch (type) {
    case TDevice::Test_TurnsRatio:
    case TDevice::Test_VectorGroup:
        TestMode = 1;
        Regime = 0;
        TrType = 0;
        Phase = 0;
        HVLVTest = 0;
        Freq = 50.0;
        Voltage = 120.0;
        Windings = 0;
        tapControl(2000, 7000);
        LTCAdjust = 1;
        LTCChange = 1;
        if (object) {
            takePhasesAndChangerRange();
            if (nltc >= 0)
                PBVPos = object->NominalTap[nltc];
        }
        // The vector group shares all the defaults of the turns ratio and then differs only in its
        // mode and in the two cleared changer flags.
        if (type == TDevice::Test_VectorGroup) {
            TestMode = 2;
            LTCAdjust = 0;
            LTCChange = 0;
        }
        break;
    case TDevice::Test_WindingResistance:
        TestMode = 3;
        Regime = 1;
        TrType = 0;
        Phase = 4;
        HVLVTest = 0;
        Freq = 50.0;
        Voltage = 0.0;
        Current = 1.0;
        Windings = 0;
        tapControl(2000, 7000);
        LTCAdjust = 1;
        LTCChange = 1;
        WindingResistance_SerialOrder = 0;
        R_mode = 1;
        RLimit = 50;
        RTime = 10;
        T0 = 225;
        T1 = 20;
        T2 = 20;
        PowerOnMode = 0;
        if (object) {
            takePhasesAndChangerRange();
            // Gives 235 for winding material 1 and 225 for the others, the same 225 that stands
            // without a transformer.
            T0 = windingMaterialT0();
        }
        break;
    // All three types are stored as mode 4, so TestMode can't tell afterwards which of them was
    // chosen.
    case TDevice::Test_ShortCircuitVoltage:
    case TDevice::Test_FRSL:
    case TDevice::Test_ShortCircuitVoltageHighSCC:
        TestMode = 4;
        Phase = 0;
        Freq = 50.0;
        Current = 10.0;
        HVV = 0.0;
        HVU = 1;
        LVV = 0.0;
        LVU = 1;
        HVC = 0.0;
        Windings = 0;
        AutoC = 0;
        tapControl(2000, 7000);
        LTCAdjust = 1;
        LTCChange = 1;
        FRSL_Active = 0;
        FRSL_StartFreq = 20.0;
        FRSL_StopFreq = 600.0;
        FRSL_StepFreq = 50.0;
        FRSL_FreqTableLen = 1;
        // Clears what an earlier setting left in the table, so that it holds 50.0 followed by
        // zeros and agrees with the length of 1.
        for (double& f : FRSL_FreqTable)
            f = 0.0;
        FRSL_FreqTable[0] = 50.0;
        T0 = 225;
        T1 = 20;
        T2 = 20;
        if (object) {
            Freq = object->Frequency;
            Phase = object->Phases == 1 ? 1 : 0;
            // The transformer's voltages are multiplied by 1000 for the settings: 10.5 becomes
            // 10500.0. The low side comes from entry 2 of the array, while the current is taken
            // over unscaled.
            HVV = object->PhaseVoltage[0] * 1000.0;
            LVV = object->PhaseVoltage[2] * 1000.0;
            HVC = object->PhaseCurrent[0];
            holdChangerAtNominal();
            if (nltc >= 0)
                PBVPos = object->NominalTap[nltc];
            T0 = windingMaterialT0();
        }
        break;
    case TDevice::Test_LossesAndNoLoadCurrent:
        TestMode = 5;
        Phase = 4;
        HVLVTest = 1;
        Freq = 50.0;
        Voltage = 220.0;
        Current = 10.0;
        Windings = 2;
        tapControl(2000, 7000);
        LTCAdjust = 1;
        LTCChange = 1;
        if (object) {
            Freq = object->Frequency;
            Phase = object->Phases == 1 ? 1 : 4;
            holdChangerAtNominal();
            if (nltc >= 0)
                PBVPos = object->NominalTap[nltc];
        }
        break;
    case TDevice::Test_DRM:
        TestMode = 8;
        Phase = 0;
        HVLVTest = 0;
        Windings = 0;
        PowerOnMode = 1;
        OLTCReverse = true;
        Current = 5.0;
        Averages = 1;
        tapControl(2000, 15000);
        LTCStart = 0;
        // Only the end of the range comes from the transformer here: with 17 taps it runs from 1
        // to 17, and LTCPos stays at 1 rather than at the nominal tap.
        if (object) {
            Phase = object->Phases == 1 ? 1 : 0;
            if (oltc >= 0)
                OLTC1 = object->CountTaps[oltc];
        }
        break;
    case TDevice::Test_Demagnetization:
        TestMode = 10;
        Phase = 4;
        HVLVTest = 0;
        Windings = 0;
        Voltage = 0.0;
        Current = 5.0;
        Averages = 0;
        if (object)
            Phase = object->Phases == 1 ? 1 : 4;
        break;
    case TDevice::Test_Cooling:
        TestMode = 11;
        Regime = 0;
        Phase = 2;
        Current = 1.0;
        AutoC = 1;
        // The changer fields are set one by one instead of through tapControl, which leaves
        // LTCPulse and LTCSwitch as they were.
        PBVPos = 1;
        LTCPos = 1;
        LTCActive = 0;
        LTCAdjust = 0;
        LTCChange = 0;
        OLTC0 = 1;
        OLTC1 = 1;
        R_mode = 1;
        RLimit = 50;
        RTime = 3;
        Cooling_BaseTemp = 20.0;
        Cooling_R1b = 0.5;
        Cooling_R2b = 0.5;
        Cooling_R3b = 0.5;
        if (object) {
            if (oltc >= 0)
                LTCPos = object->NominalTap[oltc];
            if (nltc >= 0)
                PBVPos = object->NominalTap[nltc];
        }
        break;
    default:
        // A user type keeps its own number as the mode. An unknown type changes nothing here,
        // although SetTestType has already stored its number.
        if (IsUserTestType(type)) {
            TestMode = type;
            Phase = 0;
            HVLVTest = 0;
            Freq = 50.0;
            Voltage = 10.0;
            Current = 1.0;
        }
        break;
    }
}

// The page is chosen by the stored TestMode, so types that share a mode also share a page.
TSetupPage* TTestLevel::CreateSetupWin(QWidget* parent)
{
    auto factory = TDatabaseSeams::SetupPages.Require();
    return factory ? factory->CreateSetupWin(TestMode, parent) : nullptr;
}

bool TTestLevel::Edit()
{
    TDatabaseTreeLock lock;
    const auto frame = CreateNodeFrame(ParentWidget());
    TSetupPage* page = CreateSetupWin(frame->ui.widgetBase);
    if (!page)
        return false;
    QWidget* pageWidget = page->PageWidget();
    frame->SetContent(pageWidget);
    TObjectLevel* object = Object();
    page->InitSetupWin(object, this, LevelName, Comment);
    pageWidget->adjustSize();
    for (;;) {
        if (frame->exec() != QDialog::Accepted)
            return false;
        // A new record for every round: the entries of a refused attempt live on in the page, not
        // here, and a cancel leaves nothing to undo in the test.
        TMeasurementSettingsStruct fresh;
        QString name;
        QString comment;
        if (!page->FormToSettings(&fresh, &name, &comment))
            continue;
        // Blanks around the name are not kept; one of blanks only is refused as an empty one.
        name = name.trimmed();
        if (!CheckChildName(ParentLevel, this, name, QStringLiteral("Исправить наименование"), TestNameTakenText))
            continue;
        fresh.FitToObject(object);
        QDateTime date = QDateTime::currentDateTime();
        // Drops the milliseconds, since the file stores the date in an ISO form without them:
        // 14:03:27.512 is kept as 14:03:27, the same value a later load gives.
        date.setTime(QTime(date.time().hour(), date.time().minute(), date.time().second()));
        const TRenameRefusal refusal
            = IsListed() ? StoreListed(fresh, name, comment, date) : StoreNew(fresh, name, comment, date);
        // The operator's word on the changers stands whatever the test's file does.
        if (refusal != Refused_Rename)
            KeepEnteredPositions(*page, fresh);
        if (refusal == Refused_None)
            return true;
        // The test stays as its file has it, and the page with what was entered, for another try
        // or a cancel.
    }
}

TDBLevel::TRenameRefusal TTestLevel::StoreNew(
    const TMeasurementSettingsStruct& settings, const QString& name, const QString& comment, const QDateTime& date)
{
    // What the test holds until its file holds the new settings: nothing of it is on disk yet.
    const TMeasurementSettingsStruct held = *this;
    const QString heldName = LevelName;
    const QString heldPath = Path;
    const QDateTime heldDate = DateTime;
    const QString heldComment = Comment;
    // No directory could be made for the name: nothing is written or changed.
    if (!RenameNode(this, name))
        return Refused_Rename;
    settings.CopyTo(this);
    DateTime = date;
    Comment = comment;
    if (SaveToDisk())
        return Refused_None;
    // Built before Path is restored, so that the message names the file that couldn't be written.
    const QString file = QDir::toNativeSeparators(FilePath(SettingsFileName));
    // The cast limits the assignment to the settings part of the test; the tree node's own members
    // are restored separately.
    static_cast<TMeasurementSettingsStruct&>(*this) = held;
    LevelName = heldName;
    Path = heldPath;
    DateTime = heldDate;
    Comment = heldComment;
    TellSettingsNotSaved(file);
    return Refused_File;
}

TDBLevel::TRenameRefusal TTestLevel::StoreListed(
    const TMeasurementSettingsStruct& settings, const QString& name, const QString& comment, const QDateTime& date)
{
    // The file's new content, written while the test keeps what its file holds.
    const auto write = [&](const QString& file, const QString& aside) {
        const TMeasurementSettingsStruct held = *this;
        // Saving takes its data from the test's own members, so the new values are put in for the
        // duration of the write and taken out again whether or not it succeeded.
        const QString heldName = std::exchange(LevelName, name);
        const QDateTime heldDate = std::exchange(DateTime, date);
        const QString heldComment = std::exchange(Comment, comment);
        settings.CopyTo(this);
        const bool written = SaveToFileVia(file, aside);
        static_cast<TMeasurementSettingsStruct&>(*this) = held;
        LevelName = heldName;
        DateTime = heldDate;
        Comment = heldComment;
        return written;
    };
    QString notSaved;
    const TRenameRefusal refusal = RenameWithFile(name, SettingsFileName, write, &notSaved);
    switch (refusal) {
    case Refused_None:
        // The writer has put the old values back, so the accepted ones enter the test here, once
        // both file and directory name are settled.
        settings.CopyTo(this);
        DateTime = date;
        Comment = comment;
        // Worked out again because the rename may have changed the directory.
        FileName = FilePath(SettingsFileName);
        break;
    case Refused_File:
        TellSettingsNotSaved(QDir::toNativeSeparators(FilePath(SettingsFileName)));
        break;
    case Refused_Rename:
        TellNotRenamed(this, name, notSaved);
        break;
    }
    return refusal;
}

void TTestLevel::KeepEnteredPositions(const TSetupPage& page, const TMeasurementSettingsStruct& entered)
{
    // An entered position is where the changer stands, whatever the program counted or the page
    // showed; a box left untouched says nothing new, so a count in doubt stays in doubt.
    const TObjectLevel* object = Object();
    const QString record = object ? object->ChangerRecord() : QString();
    const auto keep = [&](TChangerPositions::TChanger changer, int position) {
        // Both conditions are needed: an entered 9 is recorded, while an entered 0 or a 9 the
        // operator didn't touch is not.
        if (page.PositionEntered(changer) && position > 0)
            TChangerPositions::Enter(record, changer, position);
    };
    keep(TChangerPositions::Changer_OnLoad, entered.LTCPos);
    keep(TChangerPositions::Changer_OffCircuit, entered.PBVPos);
}

bool TTestLevel::RenameOnDisk(const QString& name, QString* notSaved)
{
    // Kept from before the base call so that the old directory name is still at hand for the
    // reports and for moving back.
    const QString oldPath = Path;
    const bool hadDirectory = !oldPath.isEmpty() && QFileInfo(oldPath).isDir();
    if (!TTestLevelBase::RenameOnDisk(name, notSaved))
        return false;
    const QString newPath = RenamedPath(name);
    // The reports have nothing to follow when the test had no directory or when the new name leads
    // to the same one.
    if (!hadDirectory || newPath == oldPath)
        return true;
    if (MoveReportEntries(Object(), QFileInfo(oldPath).fileName(), QFileInfo(newPath).fileName()))
        return true;
    // Calls the base version on purpose: the move of the report entries has failed, so only the
    // directory goes back, whereas this class's own PutBack would move the entries too.
    if (TTestLevelBase::PutBack(newPath, oldPath))
        return false;
    // The directory stays under its new name, and the node must follow it; the reports' entries
    // of it are told as missing when they are opened.
    qWarning() << "Couldn't move" << newPath << "back to" << oldPath;
    return true;
}

// Only the directory decides the result. It goes back first, and reports that can't follow are
// logged without turning success into failure.
bool TTestLevel::PutBack(const QString& newPath, const QString& oldPath)
{
    if (!TTestLevelBase::PutBack(newPath, oldPath))
        return false;
    // The reports took the new name a moment ago; where they cannot take the old one back, they
    // tell their entries as missing when they are opened.
    if (!MoveReportEntries(Object(), QFileInfo(newPath).fileName(), QFileInfo(oldPath).fileName()))
        qWarning() << "Couldn't move the reports' entries of" << newPath << "back to" << oldPath;
    return true;
}

// Returns false on every path, so the result doesn't tell whether a test ran. The device status is
// requested after the result window has closed, but not after a user test or a cancelled set-up
// page.
bool TTestLevel::StartTest()
{
    TDatabaseTreeLock lock;
    bool askStatus = true;
    const TTestTypeInfo* type = FindTestType(TestMode);
    if (IsUserTestType(TestMode)) {
        StartUserTest();
        askStatus = false;
    } else if (type && type->HasResultWin) {
        if (StartsWithSetUpPage() && !Edit())
            return false;
        RunResultWindow(type->ResultWin, ParentWidget(), this);
    }
    if (askStatus && HardwareInterface)
        HardwareInterface->RequestStatus();
    return false;
}

bool TTestLevel::StartsWithSetUpPage()
{
    if (IsUserTestType(TestMode))
        return true;
    const TTestTypeInfo* type = FindTestType(TestMode);
    const TObjectLevel* object = Object();
    // For a single-phase transformer, a measurement with TrType 0 goes through the page, while one
    // with TrType 1 opens its result window directly.
    return type && type->HasResultWin && type->ResultWin == TResultWinKind::Measurement && object && object->Phases == 1
        && TrType != 1;
}

// Alternates between set-up page and result window, so closing the results leads back to the
// settings; cancelling the page is the normal way out.
bool TTestLevel::StartUserTest()
{
    TObjectLevel* object = Object();
    QWidget* parent = object ? object->ParentWidget() : ParentWidget();
    for (;;) {
        if (!Edit())
            return false;
        // Without a result window the loop would only show the set-up page again and again.
        if (!RunResultWindow(TResultWinKind::User, parent, this))
            return false;
    }
}
