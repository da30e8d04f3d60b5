#pragma once

#include "normsstructfile.h"

#include <QWidget>

#include <memory>

namespace Ui {
class TSetupNormsWin;
}

// The norm template editor: a new template of any type with norms, or the limits and name of an
// existing one (its type stays).
class TSetupNormsWin : public QWidget
{
    Q_OBJECT
public:
    explicit TSetupNormsWin(QWidget* parent = nullptr);
    ~TSetupNormsWin() override;

    // path: the template to edit, or to start a new one from (empty: the defaults).
    void Init(const QString& path, bool edit);

    std::unique_ptr<Ui::TSetupNormsWin> ui;
    QWidget* Frame = nullptr;
    QString Path;
    bool Mode = false;
    TNormsStructFile Norms;

public slots:
    void onOkPressed();
    void TypeChanged(int index);

private:
    void ApplyType(int type);
};
