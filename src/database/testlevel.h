#pragma once

#include "testlevelbase.h"
#include "testtypes.h"

class QWidget;
class TObjectLevel;
class TSetupPage;
class TTestLevel;

// Runs the result window of a test in a frame of its own; false when there is none to run.
bool RunResultWindow(TResultWinKind kind, QWidget* parent, TTestLevel* test);

class TTestLevel : public TTestLevelBase
{
public:
    TTestLevel(TDBLevel* parent, const QString& path, const QString& name);
    // A test of a directory whose "settings.json" the caller has read already.
    TTestLevel(TDBLevel* parent, const QString& path, const QString& name, const QJsonObject& content,
        const QByteArray& rawName = QByteArray());

    void SetTestType(int type) override;
    QString IconName(int type) const override;
    bool StartTest() override;
    // Whether the test starts with its set-up page, whose OK stores the settings before anything
    // is measured: a user test, and a measurement on one phase of a transformer that is not a
    // plain two-winding one.
    bool StartsWithSetUpPage();
    bool Edit() override;
    // The transformer's complex reports name the test by its directory: they follow a renamed
    // one, or the directory keeps its name.
    bool RenameOnDisk(const QString& name, QString* notSaved) override;

    // The set-up page of the test type, or null.
    TSetupPage* CreateSetupWin(QWidget* parent);
    // Puts the default settings of a test type, derived from the transformer, into the record.
    void ApplyTypeDefaults(int type);
    TObjectLevel* Object();

protected:
    bool PutBack(const QString& newPath, const QString& oldPath) override;

private:
    bool StartUserTest();
    // The accepted page's entries go into a test being added: its directory is made for them.
    TRenameRefusal StoreNew(
        const TMeasurementSettingsStruct& settings, const QString& name, const QString& comment, const QDateTime& date);
    // The accepted page's entries go into a listed test: its file and its directory's name change
    // together, or neither does.
    TRenameRefusal StoreListed(
        const TMeasurementSettingsStruct& settings, const QString& name, const QString& comment, const QDateTime& date);
    // The current positions the operator entered on the accepted set-up page replace the
    // transformer's record of its changers; the others leave it as it is.
    void KeepEnteredPositions(const TSetupPage& page, const TMeasurementSettingsStruct& entered);
};
