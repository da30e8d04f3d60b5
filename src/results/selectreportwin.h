#pragma once

#include "databaseseams.h"

#include <QWidget>

#include <vector>

class QCloseEvent;
class QLineEdit;
class QTableWidget;
class TComplexReportLevel;
class TMeasurementLevel;
class TObjectLevel;
class TTemplateWin;

// Composition of a complex report: one row per test type ("method") with the measurement chosen
// for it, and the measurements of the transformer that fit the current method. Created inside
// its frame's content host.
class TSelectReportWin : public QWidget, public TSelectReportPage
{
    Q_OBJECT

public:
    explicit TSelectReportWin(QWidget* parent);

    QWidget* PageWidget() override { return this; }
    void SetReport(TObjectLevel* object, const std::vector<int>& order, TComplexReportLevel* report) override;
    // The chosen (type, measurement) pairs in row order; true when there is one.
    bool GetSelection(TReportSelection* selection) const;
    bool GetReport(TComplexReportLevel* report) override;

    void AddMethodRow(int row, int type, bool addButton, bool enabled);
    void SetMethodMeasurement(int row, TMeasurementLevel* measurement);
    void FillMeasTable(QTableWidget* table, int type, TMeasurementLevel* current);
    int CurrentMethodType() const;
    TMeasurementLevel* CurrentMethodMeasurement() const;
    int FindRowOfWidget(int column, QWidget* widget) const;

    TTemplateWin* Frame = nullptr;
    TObjectLevel* Object = nullptr;
    QLineEdit* lineEdit_Name = nullptr;
    QTableWidget* tableWidget_Method = nullptr;
    QTableWidget* tableWidget_Meas1 = nullptr;

public slots:
    void on_MethodCellClicked(int row, int column);
    void on_MeasCellClicked(int row, int column);
    void onOkPressed();
    void ComplexReportWin();
    void onAddMethod();
    void onRemoveMethod();
    void onClearMethodMeasurement();
    void onViewMethodMeasurement();
    // The frame's Cancel and its close (the window's close, Esc): a composition with picks that
    // were not saved goes only after the operator agrees.
    void onCancelPressed();
    void onFrameClose(QCloseEvent* event);

private:
    int MethodType(int row) const;
    TMeasurementLevel* MethodMeasurement(int row) const;
    TMeasurementLevel* MeasMeasurement(int row) const;
    // Whether the name or the picks differ from what the window was opened with.
    bool HasUnsavedPicks() const;
    bool MayDiscard() const;
    void RememberOpenedState();

    QString OpenedName;
    TReportSelection OpenedSelection;
};
