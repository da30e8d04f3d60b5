#include "modaldriver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <memory>

void WhenModalMatches(std::function<bool(QWidget*)> accepts, std::function<void(QWidget*)> action, int timeoutMs)
{
    auto timer = new QTimer(qApp);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QObject::connect(timer, &QTimer::timeout, timer, [=]() {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal->isVisible() && accepts(modal)) {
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

void WhenModal(std::function<void(QWidget*)> action, int timeoutMs, QWidget* ignore)
{
    QPointer<QWidget> skipped = ignore;
    WhenModalMatches([skipped](QWidget* modal) { return modal != skipped; }, std::move(action), timeoutMs);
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
