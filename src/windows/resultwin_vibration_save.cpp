/*
 * Puts stored vibration measurements into the window and stores a new one. LoadMeasurement fills
 * the window from one measurement and switches it to viewing; LoadSecondMeasurement sets another
 * beside it and switches to comparing, which DiagReport requires. Both then refresh the boxes,
 * labels and chart with the methods a live run uses, working from Points, SecondPoints and Mode.
 * SaveMeasurement goes the other way, from Points through a confirmation dialog into a file and
 * then into the test's branch of the tree.
 */
#include "resultwin_vibration.h"

#include "appconfigstruct.h"
#include "chart.h"
#include "chartview.h"
#include "constants.h"
#include "databaselevel.h"
#include "databasewin.h"
#include "devicelocker.h"
#include "devicetexts.h"
#include "hardwareinterface.h"
#include "measurementfiles.h"
#include "measurementlevel.h"
#include "measurementresultsstruct.h"
#include "messagebox.h"
#include "objectlevel.h"
#include "pageform.h"
#include "questionbox.h"
#include "resultwinparts.h"
#include "savevibrationparamswin.h"
#include "showschemewin.h"
#include "statusstruct.h"
#include "templatewin.h"
#include "testlevel.h"
#include "vibrationreport.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDebug>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QMessageBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>

// ---- viewing ----

void TResultWin_Vibration::LoadMeasurement(TMeasurementLevelBase* node, TVibrationPointList* points)
{
    // A node of any other type leaves the window as it was.
    auto* measurement = dynamic_cast<TMeasurementLevel*>(node);
    if (!measurement)
        return;
    Mode = VibrationMode_View;
    MeasurementNode = measurement;
    Test = static_cast<TTestLevel*>(measurement->FindParentOfType(typeid(TTestLevel)));
    measurement->CopyTo(&Settings);
    BuildPoints(true);
    // A null list counts as empty, and a longer one is cut to MaxWindowVibrationPoints, the limit
    // the window keeps for its boxes.
    const int count = points ? std::min(points->Count(), MaxWindowVibrationPoints) : 0;
    Points.Resize(count);
    for (int i = 0; i < count; ++i) {
        if (const TVibrationPoint* source = points->Point(i))
            *Points.Point(i) = *source;
    }
    toolButton_Start->hide();
    if (points)
        Points.LoadPercent = points->LoadPercent;
    // The measurement above may lie outside a test; its own settings place the points then.
    if (!Test)
        Object = static_cast<TObjectLevel*>(measurement->FindParentOfType(typeid(TObjectLevel)));
    if (Frame) {
        // Each call adds these connections anew, so load a first measurement only once per window;
        // otherwise one click would run its handler twice.
        connect(Frame->Buttons[TemplateButton_ViewMeasurement], &QToolButton::clicked, this,
            &TResultWin_Vibration::LoadMeasurement2);
        QToolButton* config = Frame->Buttons[TemplateButton_TestConfig];
        connect(config, &QToolButton::clicked, this, &TResultWin_Vibration::ViewMeasurementParams);
        config->setToolTip(QStringLiteral("Просмотр параметров измерения"));
        connect(Frame->Buttons[TemplateButton_Report], &QToolButton::clicked, this, &TResultWin_Vibration::DiagReport);
        Frame->EnableButtons({TemplateButton_Scheme, TemplateButton_TestConfig, TemplateButton_ViewMeasurement});
    }
    label_Error->hide();
    for (int i : {0, 1}) {
        SetLoadLabel(LoadLabels[i], Points.LoadPercent);
        LoadLabels[i]->show();
    }
    ShowPointValues();
    ShowCurrentValue();
    // The scale starts over at 1 and takes in every loaded point, so that it does not jump when
    // the user goes from point to point.
    SpectrumMax = 1.0;
    UpdateSpectrumMax(&Points);
    ShowSpectrum();
}

void TResultWin_Vibration::LoadMeasurement2()
{
    // Read-only: a measurement deleted from inside this browser would leave the window on a
    // freed node.
    TDatabaseWin browser(FrameParent(), DatabaseRoot, DatabaseWinMode_View, true);
    if (browser.exec() != QDialog::Accepted)
        return;
    if (auto* node = dynamic_cast<TMeasurementLevel*>(browser.CurrentLevel()))
        LoadSecondMeasurement(node);
}

void TResultWin_Vibration::LoadSecondMeasurement(TMeasurementLevel* node)
{
    if (!node || node->TestMode != TDevice::Test_Vibration)
        return;
    TMeasurementSettingsStruct settings;
    TVibrationPointList points;
    // The file is read into local copies first. If that fails, the window keeps what it showed
    // before, including an earlier comparison.
    if (!LoadVibrationMeasurementFile(node, &settings, &points, nullptr, nullptr))
        return;
    SecondSettings = settings;
    SecondPoints = points;
    Mode = VibrationMode_Compare;
    SecondNode = node;
    if (Frame) {
        QFont font = Frame->font();
        font.setPointSize(30);
        for (QLabel* label : {label_Value, label_Value2}) {
            label->setFont(font);
            label->setMaximumSize(label->sizeHint());
        }
    }
    label_Value2->show();
    SecondSeries->show();
    // Comparing changes the band left for the picture and brings in the second row of boxes, so
    // everything has to be placed again at the next paint.
    LayoutDone = false;
    widget_Scheme->update();
    update();
    for (int i : {2, 3}) {
        if (LoadLabels[i]) {
            SetLoadLabel(LoadLabels[i], SecondPoints.LoadPercent);
            LoadLabels[i]->show();
        }
    }
    if (Frame)
        Frame->EnableButtons({TemplateButton_Report});
    ShowPointValues();
    ShowCurrentValue();
    SpectrumMax = 1.0;
    // Both measurements share one vertical axis, so the higher peak of the two has to set its
    // range.
    UpdateSpectrumMax(&Points);
    UpdateSpectrumMax(&SecondPoints);
    ShowSpectrum();
}

void TResultWin_Vibration::ViewMeasurementParams()
{
    if (!Test)
        return;
    ShowSettingsReadOnly(
        FrameParent(), Test, static_cast<TObjectLevel*>(Test->FindParentOfType(typeid(TObjectLevel))), &Settings);
}

void TResultWin_Vibration::DiagReport()
{
    // The report needs two different measurements; the same one loaded twice gets the hint as
    // well.
    if (Mode != VibrationMode_Compare || SecondNode == MeasurementNode) {
        ShowMessage(QMessageBox::Critical, QStringLiteral("Внимание!"), VibrationLoadHint, QStringLiteral("OK"));
        return;
    }
    ShowVibrationDiagReport(Frame, MeasurementNode, SecondNode);
}

// ---- saving ----

void TResultWin_Vibration::SaveMeasurement()
{
    const bool anyMeasured = std::any_of(
        Points.Points.begin(), Points.Points.end(), [](const auto& point) { return point && point->Readed; });
    // With nothing measured the save button is switched off, so that the user is not offered an
    // empty save again.
    if (!anyMeasured) {
        if (Frame)
            Frame->DisableButtons({TemplateButton_Ok});
        return;
    }
    if (!Test)
        return;
    const QString warning = VibrationSaveWarning(Points, PointCount(), LineFrequency());
    // An empty warning skips the question. Otherwise only an explicit Yes goes on, and any other
    // answer leaves the points unsaved in the window.
    if (!warning.isEmpty()
        && QuestionBox(QStringLiteral("Внимание!"),
               QStringLiteral("Некорректный замер для диагностики.\n") + warning + QStringLiteral("Сохранить замер ?"),
               TYesAnswer::KeepsData)
            != QMessageBox::Yes)
        return;

    auto frame = std::make_unique<TTemplateWin>(FrameParent());
    // The page has the frame's widget as its parent, so it is deleted together with the frame and
    // needs no delete here.
    auto* page = new TSaveVibrationParamsWin(frame->ui.widgetBase);
    frame->SetContent(page);
    page->SetParams(&Points, QString());
    TVibrationPointList confirmed;
    QString comment;
    // The dialog opens again until the page accepts its entries; cancelling it leaves without
    // saving.
    for (;;) {
        if (frame->exec() != QDialog::Accepted)
            return;
        if (page->GetParams(&confirmed, &comment))
            break;
    }
    // Only the load is taken over from the confirmed list. The measured values stay those of the
    // window.
    Points.LoadPercent = confirmed.LoadPercent;
    Test->EnsureLoaded();
    if (!MeasurementTime.isValid())
        MeasurementTime = QDateTime::currentDateTime();
    // A later run keeps its start time: the next free second is taken rather than writing
    // over the measurement saved before.
    QDateTime time = MeasurementTime;
    const QString path = FreeMeasurementFilePath(Test->Path, Test->TestMode, &time);
    // The test's own settings, not the window's copy, which holds the start's M_ID and voltage.
    TMeasurementSettingsStruct fileSettings = *Test;
    fileSettings.Vibration_Points = PointCount();
    // The file is written before the node is made, so a failed write leaves the tree unchanged and
    // the save button on.
    if (!SaveVibrationMeasurementFile(path, &fileSettings, &Points, comment, time))
        return;
    TMeasurementLevel* node = nullptr;
    try {
        node = new TMeasurementLevel(Test, QFileInfo(path).fileName());
    } catch (const std::exception&) {
        qDebug() << "Invalid new TMeasurementLevel";
        return;
    }
    node->Comment = comment;
    // The node and its test carry the time that FreeMeasurementFilePath settled on, which can be
    // later than MeasurementTime.
    node->DateTime = time;
    Test->AppendChild(node);
    Test->DateTime = time;
    MeasurementNode = node;
    if (Frame)
        Frame->DisableButtons({TemplateButton_Ok});
}
