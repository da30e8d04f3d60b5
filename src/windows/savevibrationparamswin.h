#pragma once

#include "databaseseams.h"

#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QSpinBox;
class TTemplateWin;

// The page on which the operator confirms, before a vibration measurement is saved, the
// transformer's load in percent and a comment. Changing the load writes its text over the comment.
class TSaveVibrationParamsWin : public QWidget, public TSaveVibrationPage
{
    Q_OBJECT
public:
    explicit TSaveVibrationParamsWin(QWidget* parent);

    QWidget* PageWidget() override { return this; }
    void SetParams(TVibrationPointList* points, const QString& comment);
    bool GetParams(TVibrationPointList* points, QString* comment);
    void SetVibrationParams(TVibrationPointList* points, const QString& comment) override
    {
        SetParams(points, comment);
    }
    bool GetVibrationParams(TVibrationPointList* points, QString* comment) override
    {
        return GetParams(points, comment);
    }

    // "Нагрузка 0% (Холостой ход)" or "Нагрузка <n>%".
    static QString LoadText(int percent);

    TTemplateWin* FrameWin = nullptr; // not owned
    QLabel* labelTitle = nullptr;
    QSpinBox* spinBox_Load = nullptr;
    QPlainTextEdit* plainTextEdit_Comment = nullptr;

public slots:
    void onLoadChanged(int aValue);
};
