/*
 * Reads a progress bar by rendering it, so the answer follows what is drawn, not what text() alone
 * returns.
 */
#include "barreading.h"

#include <QImage>
#include <QProgressBar>

QString BarAsRead(QProgressBar* bar)
{
    // Tested first because grab() renders a hidden widget too.
    if (!bar->isVisible())
        return QStringLiteral("(hidden)");
    if (!PaintsText(bar))
        return QStringLiteral("(not painted) ") + bar->text();
    return bar->text();
}

bool PaintsText(QProgressBar* bar)
{
    const QImage with = bar->grab().toImage();
    const QString format = bar->format();
    bar->setFormat(QString());
    const QImage without = bar->grab().toImage();
    // Restored before returning, since BarAsRead still calls text(), which is built from the
    // format.
    bar->setFormat(format);
    return with != without;
}
