#include "modaldriver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QPointer>
#include <QTimer>

#include <memory>

void WhenModal(std::function<void(QWidget*)> action, int timeoutMs, QWidget* ignore)
{
    auto timer = new QTimer(qApp);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QPointer<QWidget> skipped = ignore;
    QObject::connect(timer, &QTimer::timeout, timer, [=]() {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal != skipped && modal->isVisible()) {
            timer->stop();
            timer->deleteLater();
            action(modal);
            return;
        }
        if (clock->elapsed() > timeoutMs) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start(20);
}

void ClickInNextModal(const QString& objectName, int timeoutMs)
{
    WhenModal(
        [objectName](QWidget* modal) {
            QAbstractButton* button = nullptr;
            if (!objectName.isEmpty())
                button = modal->findChild<QAbstractButton*>(objectName);
            else if (auto box = qobject_cast<QMessageBox*>(modal))
                button = box->defaultButton() ? static_cast<QAbstractButton*>(box->defaultButton())
                                              : box->buttons().value(0);
            if (button)
                button->click();
        },
        timeoutMs);
}
