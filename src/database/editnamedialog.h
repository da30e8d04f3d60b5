#pragma once

#include "ui_editnamedialog.h"

#include <QPointer>
#include <QWidget>

class TTemplateWin;

// The name of a new plant, subdivision or substation, or a new name for one; shown in a frame.
// Names that would change as a directory name are refused and offered in their sanitised form.
class TEditNameDialog : public QWidget
{
    Q_OBJECT
public:
    TEditNameDialog(QWidget* parent, bool checkName);

    void SetValues(const QString& name, const QString& comment);
    bool GetValues(QString* name, QString* comment) const;

    Ui::TEditNameDialog ui;

public slots:
    void onOkPressed();

private:
    QPointer<TTemplateWin> Frame;
    bool CheckName;
};
