#pragma once

#include "hardwareinterface.h"

#include <QDialog>
#include <QJsonDocument>

#include <memory>

namespace Ui {
class THardwareTrafficWin;
}

// A floating window with the front-panel lamps over a picture of the panel and, when the
// configuration asks for it ("ShowJSONTraffic"), a time-stamped log of the unit traffic.
class THardwareTrafficWin : public QDialog
{
    Q_OBJECT
public:
    explicit THardwareTrafficWin(QWidget* parent = nullptr);
    ~THardwareTrafficWin() override;

    // Appends one exchange: the time of day, the text, then the document when it holds an object.
    void AppendTraffic(
        const QString& text, const QJsonDocument* document, QJsonDocument::JsonFormat format = QJsonDocument::Indented);

    bool eventFilter(QObject* watched, QEvent* event) override;

    int MarkCounter = 0;

public slots:
    void LedsChanged(const THardwareInterface::LED_STATE* LedState, bool* LedOn);
    // The Escape key does not close the window.
    void reject() override;

private:
    std::unique_ptr<Ui::THardwareTrafficWin> ui;
    bool ShowLog = false;
};
