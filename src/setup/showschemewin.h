#pragma once

#include "measurementsettingsstruct.h"

#include <QImage>
#include <QWidget>

#include <memory>

namespace Ui {
class TShowSchemeWin;
}
class TObjectLevel;
class TObjectParams;

// The connection letters of a winding: HV "YN", "D", "Y", "Z"; MV and LV "yn", "d", "y", "zn";
// empty for another winding or code.
QString VectorGroupLetters(int winding, int connection);
// The label of terminal 0 to 5 (0-2 the left side's rows, 3-5 the right side's): the
// transformer's terminal name of the winding on that side, else the unit's channel name.
QString TerminalLabel(const TMeasurementSettingsStruct& settings, const TObjectParams* object, int terminal);

// How to connect the unit to the transformer for one measurement: the drawing of the terminals
// and leads with the transformer's own terminal names, above the tap-changer (or sensor)
// connection.
class TShowSchemeWin : public QWidget
{
    Q_OBJECT
public:
    explicit TShowSchemeWin(QWidget* parent = nullptr);
    ~TShowSchemeWin() override;

    // Shows the scheme modally in a frame of its own; nothing without a transformer or settings.
    static void ShowScheme(QWidget* parent, TObjectLevel* object, const TMeasurementSettingsStruct* settings);
    // The same from the nameplate alone (the scheduler window holds no database node).
    static void ShowScheme(QWidget* parent, const TObjectParams* object, const TMeasurementSettingsStruct* settings);

    // Chooses the pictures and texts for the transformer and the settings.
    void SetupScheme(const TObjectParams* object, const TMeasurementSettingsStruct* settings);
    // The upper picture at full size with the captions, labels and jumper painted on it.
    QImage LabelledSchemePicture() const;

    std::unique_ptr<Ui::TShowSchemeWin> ui;
    QWidget* Frame = nullptr;
    bool Drawn = false;
    const TObjectParams* Object = nullptr;
    TMeasurementSettingsStruct Settings;
    QString SchemePicture;
    QString ChangerPicture;
    QString GroupCaption;
    int LabelRows = 0;
    int FirstWinding = -1;
    int SecondWinding = -1;
    int JumperTerminals = 0;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void PaintLabels(QPainter* painter) const;
    void PaintJumper(QPainter* painter) const;
};
