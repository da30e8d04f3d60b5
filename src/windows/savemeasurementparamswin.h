#pragma once

#include "databaseseams.h"

#include <QWidget>

#include <vector>

class QComboBox;
class QDoubleSpinBox;
class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class TMeasurementResultsAddStruct;
class TNormsStruct;
class TTemplateWin;
class TTestStep;

// The page on which the operator confirms a measurement's temperatures, tap positions, comment
// and norms before it is saved. Reads are all or nothing: a refused page changes nothing.
class TSaveMeasurementParamsWin : public QWidget, public TSaveMeasurementPage
{
    Q_OBJECT
public:
    enum TColumn : int {
        Column_Time = 0,
        Column_TempAir,
        Column_TempObj,
        Column_TempRef,
        Column_Position,
        Column_PrevPosition,
        ColumnCount
    };

    explicit TSaveMeasurementParamsWin(QWidget* parent);

    QWidget* PageWidget() override { return this; }
    // normsSource is the test whose own norms the copy button shows (may be null).
    void SetSteps(TTestsScheduler* program, const QString& comment, TMeasurementSettingsStruct* settings,
        TNormsStruct* normsSource) override;
    bool GetSteps(TTestsScheduler* program, QString* comment, TMeasurementSettingsStruct* settings) override;
    void SetResult(TMeasurementResultsAddStruct* result, const QString& comment, TMeasurementSettingsStruct* settings,
        TNormsStruct* normsSource);
    bool GetResult(TMeasurementResultsAddStruct* result, QString* comment, TMeasurementSettingsStruct* settings);

    // The program steps that become rows: measured steps with results, in program order.
    static std::vector<TTestStep*> MeasuredSteps(TTestsScheduler* program);

    TTemplateWin* FrameWin = nullptr; // not owned
    QLabel* labelTitle = nullptr;
    QTableWidget* tableWidgetAdd = nullptr;
    QPlainTextEdit* plainTextEdit_Comment = nullptr;
    QFrame* frame_Norms = nullptr;
    QLabel* label_Norms = nullptr;
    QComboBox* comboBox_Norms = nullptr;
    QPushButton* pushButton_Copy = nullptr;
    QLabel* label_Norms0 = nullptr;
    QLabel* label_Norms1 = nullptr;
    QLabel* label_Norms2 = nullptr;
    QDoubleSpinBox* doubleSpinBox_Norms0 = nullptr;
    QDoubleSpinBox* doubleSpinBox_Norms1 = nullptr;
    QDoubleSpinBox* doubleSpinBox_Norms2 = nullptr;
    const TMeasurementSettingsStruct* NormsTest = nullptr; // not owned

public slots:
    void onSectionClicked(int logicalIndex);
    void NormsChanged(int currentIndex);
    void onNormChanged(double d);
    void onCopyPressed();

private:
    struct TRowValues {
        double TempAir = 0;
        double TempObj = 0;
        double TempRef = 0;
        int Position = 0;
        int PrevPosition = 0;
    };

    void AddRow(const TMeasurementResultsAddStruct& result);
    // Whether every shown cell of the row converts; values of hidden columns stay as in record.
    bool ReadRow(int row, const TMeasurementResultsAddStruct& record, TRowValues* values) const;
    void WriteRow(const TRowValues& values, TMeasurementResultsAddStruct* record) const;
    void HideColumns(const TMeasurementSettingsStruct* settings);
    void ShowNorms(const TMeasurementSettingsStruct* settings);
    bool ReadNorms(TMeasurementSettingsStruct* settings) const;
    // Reads the norms over a copy of settings' ones, so a refused read leaves the settings untouched.
    bool ReadNormsCopy(const TMeasurementSettingsStruct* settings, TNormsStruct* norms) const;
    // Hands the comment and the norms read over; only once everything read is valid.
    void HandOver(QString* comment, TMeasurementSettingsStruct* settings, const TNormsStruct& norms) const;
    void SetCommentAndNormsSource(const QString& comment, TNormsStruct* normsSource);
};
