#pragma once

#include "databaseseams.h"
#include "measurementsettingsstruct.h"
#include "pagepositions.h"

#include <QWidget>

class QLineEdit;
class QPlainTextEdit;
class TObjectLevel;
class TObjectParams;
class TTemplateWin;
class TTestLevel;

// Base of every measurement set-up page: a widget shown in a TTemplateWin frame that moves one
// TMeasurementSettingsStruct (norms included) between a test of the database and its form.
// Every page form has the line edit "lineEdit_Name" and the plain-text editor
// "plainTextEdit_Comment".
class TSetupMeasurementWinTemplate : public QWidget, public TSetupPage
{
    Q_OBJECT
public:
    explicit TSetupMeasurementWinTemplate(QWidget* parent = nullptr);

    // Keeps the transformer and the test; every page also fills its form from the test.
    QWidget* PageWidget() override { return this; }
    void InitSetupWin(TObjectLevel* object, TTestLevel* test, const QString& name, const QString& comment) override;
    // Keeps the transformer and copies the settings (norms included) into the page's own copy.
    void SettingsToForm(TObjectLevel* object, const TMeasurementSettingsStruct* settings) override;
    // Writes the form into out; name and comment may be null. The base writes nothing.
    bool FormToSettings(TMeasurementSettingsStruct* out, QString* name, QString* comment) override;
    bool PositionEntered(TChangerPositions::TChanger changer) const override { return Positions.Entered(changer); }

    // The test-name check behind the frame's OK: accepts the frame or says why not.
    void CheckNameAndAccept(const QString& name);
    // Copies the settings of a test chosen in the database browser (same or both user types).
    void CopyFromArchivedTest();

    // The frame that hosted the page at construction; null without parent.
    QWidget* Frame = nullptr;
    TObjectLevel* Object = nullptr;
    TTestLevel* Test = nullptr;
    TMeasurementSettingsStruct Settings;

protected:
    // Held by a page over each filling of its form (InitSetupWin, SettingsToForm, an archived
    // test's settings, a refill): the position boxes' changes meanwhile are the page's own, and at
    // its end the boxes of a page that edits a test show the transformer's record of its changers
    // (TPagePositions).
    class TFormFill
    {
    public:
        explicit TFormFill(TSetupMeasurementWinTemplate* page);
        ~TFormFill();
        TFormFill(const TFormFill&) = delete;
        TFormFill& operator=(const TFormFill&) = delete;

    private:
        TSetupMeasurementWinTemplate* Page;
    };

    // The steps every page's InitSetupWin starts with; false (nothing done) without an object or
    // a test.
    bool InitCommon(TObjectLevel* object, TTestLevel* test, const QString& name, const QString& comment);
    // Connects the frame's Scheme, Cancel and OK and enables Ok, Cancel, Scheme and Keyboard; the
    // page's constructor calls it once its form is built.
    void ConnectPageButtons();
    // The page's own checks on OK, before the name check; false keeps the frame open.
    virtual bool CheckForm() { return true; }
    // Shows the settings of a test copied from the archive (another transformer's, perhaps).
    virtual void ArchivedSettingsToForm(const TMeasurementSettingsStruct* settings) { SettingsToForm(Object, settings); }
    // The transformer's nameplate data; without a transformer a three-phase two-winding one
    // without tap changers in notation 0, so a page shown on its own still has a sane form.
    const TObjectParams& Nameplate() const;
    TTemplateWin* FrameWin() const;
    QLineEdit* NameEdit() const;
    QPlainTextEdit* CommentEdit() const;

private:
    TPagePositions Positions;
};

// The nameplate data a page falls back to without a transformer.
const TObjectParams& DefaultNameplate();
