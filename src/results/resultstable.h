#pragma once

#include "resultparams.h"

#include <QString>

class QDateTime;
class QWidget;
class TMeasurementResultsStruct;
class TMeasurementSettingsStruct;
class TObjectLevel;
class TObjectParams;
class TReportWin;
class TTestsScheduler;
class TTestStep;

struct TResultParamHeader {
    int Id = 0;      // the identifier itself when the parameter belongs to the table, else 0
    int Units = 0;   // units code
    double Norm = 0; // 0: no norm
};

// The results of one test: program entries (rows) by result parameters by channels (HV A, B,
// C, LV a, b, c), with the values the table derives from them. About 1.5 MB: keep it in static
// storage or inside its window, never on the stack.
class TResultsTable
{
public:
    static constexpr int MaxRows = 400;
    static constexpr int ParamCount = ResultParamCount;
    static constexpr int ChannelCount = 6;

    TResultsTable();
    TResultsTable(const TResultsTable&) = delete;
    TResultsTable& operator=(const TResultsTable&) = delete;

    // Binds the table to a test and lays out a row per program entry (the first MaxRows
    // entries). A null scheduler only binds and resets the headers.
    void Fill(TObjectLevel* object, TTestsScheduler* scheduler, TMeasurementSettingsStruct* settings);
    void ClearValues();
    // Stores the values of the channels the record marks present; other rows than 0 to
    // MaxRows - 1 are ignored by this and every other writing operation.
    void StoreResults(int row, const TMeasurementResultsStruct* results);
    void PropagateRow(int row);
    void CopyToLinkedRows(int row);
    void CalcDerivedRow(int row);
    void CalcAllRows();
    // The cooling fit of one channel and of every present channel (coolingfit.cpp).
    bool CalcCoolingChannel(int channel);
    void CalcCooling();
    // Labels the rows again from their entries: a cooling row's time is known once measured.
    void LabelRows();
    // The cell's value, or the derived value; 0 when it cannot be given.
    double Value(int row, int id, int channel) const;
    // Whether the cell holds a measured value or one derived from measured values. A derived
    // parameter's cell is valid wherever its row has the parameter, holding 0 until the values
    // it comes from exist; a screen must not show that 0 as a result.
    bool HasValue(int row, int id, int channel) const;
    static double InfinityLimit(int id);
    // The deviation in per cent of the loss ratio of a phase (its loss over the next phase's)
    // from the nameplate's factory ratio of that pair: what the ratio's norm judges, in the
    // grids as in the report. False without a factory ratio to compare with.
    bool LossRatioDeviation(int phase, double ratio, double* deviation) const;
    // What the parameter's norm judges in a cell: the value itself, or the loss ratio's deviation
    // from the factory ratio. False where there is nothing to judge (no value, no factory ratio).
    bool NormedValue(int row, int id, int channel, double* judged) const;
    // Whether the parameter's norm bounds its value, so that a chart of the value may draw it.
    static bool NormBoundsValue(int id);

    void SetRowParam(int row, int id, int units, double value);
    void SetNorm(int id, double norm);
    static double Deviation(double value, double reference);
    static int NextPhaseChannel(int channel);
    static double NormalizeAngle(double degrees);

    void PrepareTurnsRatioRow(int row, const TTestStep* step);
    void PrepareVectorGroupRow(int row, const TTestStep* step);
    void PrepareWindingResistanceRow(int row, const TTestStep* step);
    void PrepareShortCircuitRow(int row, const TTestStep* step);
    void PrepareLossesRow(int row, const TTestStep* step);
    void PrepareDrmRow(int row, const TTestStep* step);
    void PrepareCoolingRow(int row, const TTestStep* step);

    // Reports of the bound test (reportgenerator.cpp and report*.cpp).
    QString CellText(int row, int id, int channel);
    void ReplaceCell(QString& html, const QString& placeholder, int row, int id, int channel);
    QString PictureName(const QString& base) const;
    void NextPictureNumber() { ++PictureCount; }
    void FillReportHeader(QString& html, int testMode);
    // Appends the report of testMode (0: the bound test's) to out and gives the window its
    // pictures; false, and nothing appended, without a template or a report of the type.
    bool BuildReport(QString& out, TReportWin* window, int testMode, bool complexPart);
    // Builds the bound test's report, shows it and saves it when the operator asks to.
    void ShowReport(QWidget* parent);
    void FillTurnsRatioReport(QString& html);
    void FillVectorGroupReport(QString& html);
    void FillWindingResistanceReport(QString& html);
    void FillDemagnetizationReport(QString& html);
    void FillShortCircuitReport(QString& html);
    void FillLossesReport(QString& html);
    void FillDrmReport(QString& html);

    bool ChannelPresent[ChannelCount];
    QString ChannelName[ChannelCount];
    TResultParamHeader Params[ParamCount];
    int RowCount = 0;
    // The row shows values: its entry's own, its nominal values, or those of the entry of its step
    // number copied in. Whether the entry itself is measured is the entry's (TTestStep::IsMeasured).
    bool RowHasData[MaxRows];
    int RowTestMode[MaxRows];
    int RowGroup[MaxRows];
    QString RowLabel[MaxRows];
    bool Valid[MaxRows][ParamCount][ChannelCount];
    double Values[MaxRows][ParamCount][ChannelCount];
    TObjectLevel* Object = nullptr;                 // not owned
    TMeasurementSettingsStruct* Settings = nullptr; // not owned
    TTestsScheduler* Scheduler = nullptr;           // not owned
    bool IsFrsl = false;
    int PictureCount = 0;
    bool ReportRowHasValue = false;
    int ReportParams[4];

private:
    static bool IsRow(int row) { return row >= 0 && row < MaxRows; }
    // The entry whose results the rows linked to this row show, or null.
    const TTestStep* LinkSource(int row) const;
    // The bound settings' norm when their norms belong to the row's test type and it is set.
    void SetNormFor(int id, int rowTestMode, double norm);
    QString RowLabelOf(const TTestStep* step, QDateTime* switchOff) const;
    // A measured entry of the bound test with results: the rows most reports are made of.
    const TTestStep* MeasuredStep(int row) const;
    const TTestStep* StepOf(int row) const;
    // Whether the bound settings' norms judge results of that test type.
    bool NormsJudge(int testMode) const;
};

// The process-wide table of the complex report.
extern TResultsTable ResultsTable;

// Caption of a results-table channel for a test on a transformer.
QString ResultChannelCaption(const TMeasurementSettingsStruct* settings, const TObjectParams* object, int channel);
