/*
 * Turns the unit's status into the operator's texts and puts them into the labels of the result
 * windows. The state and fault functions map numbers to text, and the status line builds on the
 * state names. The label functions read the lock and the hardware link at the moment of the call,
 * so a change there shows only when they are called again.
 */
#include "devicetexts.h"

#include "appconfigstruct.h"
#include "constants.h"
#include "devicelocker.h"
#include "hardwareinterface.h"
#include "statusstruct.h"

#include <QLabel>

namespace {
// Must equal the number of texts below: with fewer texts the remaining entries would be null
// pointers.
constexpr int KnownFaultBits = 25;

// Indexed by bit number, so moving a text assigns it to another fault.
const char* const FaultTexts[KnownFaultBits] = {
    "Измерительная плата",
    "Источник 1",
    "Источник 2",
    "Источник 3",
    "Плата реле",
    "Сбой настроек",
    "PLM матрица",
    "АЦП",
    "Ошибка параметров теста или измерение по данной схеме невозможно выполнить прибором",
    "Аварийная кнопка",
    "Ошибка в схеме или параметрах измерения",
    "Нулевые параметры теста",
    "Превышение температуры модулей или PFC",
    "Измерительная цепь не собрана. Проверьте подключение",
    "PFC входное напряжение не в норме",
    "PFC перезагрузка",
    "PFC выходное напряжение не в норме",
    "Сбой PWM источников",
    "На стороне HV может быть высокое напряжение. Отключите клещи на стороне HV",
    "ВНИМАНИЕ! Необходимо заземлить корпус прибора",
    "Режим ограничения тока/напряжения источника 1",
    "Режим ограничения тока/напряжения источника 2",
    "Режим ограничения тока/напряжения источника 3",
    "Проверьте подключение кабеля HV к прибору",
    "Проверьте подключение кабеля LV к прибору",
};
} // namespace

QString DeviceStateName(int state)
{
    switch (state) {
    case 0:
        return QStringLiteral("Остановлено");
    case 1:
        return QStringLiteral("Включение источников");
    case 2:
        return QStringLiteral("Измерение");
    case 3:
        return QStringLiteral("Отключение источников");
    case 4:
        return QStringLiteral("Режим ожидания с включенными источниками");
    case 5:
        return QStringLiteral("Калибровка");
    case 6:
        return QStringLiteral("Старт");
    case 7:
        return QStringLiteral("Остановка");
    case 8:
        return QStringLiteral("Измерение вибрации ");
    default:
        return QString();
    }
}

QString DeviceErrorsText(unsigned errors)
{
    if (errors == 0)
        return QString();
    QString list;
    // 0x5 has bits 0 and 2 set and lists the first and third texts. Bits from 25 up are not
    // tested: 0x2000001 gives the line of bit 0 only, while 0x2000000 alone leaves the list empty.
    for (int bit = 0; bit < KnownFaultBits; ++bit) {
        if (errors & (1u << bit))
            list += QLatin1Char('\n') + QString::fromUtf8(FaultTexts[bit]);
    }
    // Only unknown bits: the word itself, so that a fault never goes unshown.
    if (list.isEmpty())
        list = QStringLiteral("0x") + QString::number(errors, 16);
    return QStringLiteral("Ошибки в работе и неисправности прибора:") + list;
}

QString DeviceStatusLine(const TStatusStruct& status, int done, int averages)
{
    if (status.Status == DeviceState_SourcesOn) {
        const auto number = [](double value) { return AppLocale.toString(value, 'f', 1); };
        // One arg call with all six texts replaces the markers in a single pass, in the order
        // source by source, current before voltage.
        return QStringLiteral("Включение источников:   И1:  I, А = %1  U, В = %2     И2:  I, А = %3  U, В = %4     "
                              "И3:  I, А = %5  U, В = %6")
            .arg(number(status.Src1I), number(status.Src1U), number(status.Src2I), number(status.Src2U),
                number(status.Src3I), number(status.Src3U));
    }
    QString line = DeviceStateName(status.Status);
    if (done == 0)
        return line;
    // Compared unsigned on purpose: a negative count is taken as a large one.
    if (static_cast<unsigned>(averages) <= 1)
        return line + QStringLiteral(":\tИзмерений: %1").arg(done);
    // With 3 done of 10 the line ends in 3 / 10. Averages of 0 or 1 have returned above, while -1
    // becomes the largest unsigned number and ends up here.
    return line + QStringLiteral(":\tУсреднений: %1 / %2").arg(done).arg(averages);
}

void SetErrorLabelText(QLabel* label, const QString& text)
{
    // While locked the text is not empty even without a fault, so the label stays visible.
    const QString shown = DeviceLocker.Locked ? QStringLiteral("Измерения заблокированы пользователем\n") + text : text;
    label->setText(shown);
    label->setVisible(!shown.isEmpty());
}

bool ShowHardwareInitNotice(QLabel* statusLabel, QLabel* errorLabel)
{
    // The pointer is tested first, as the link object may not exist yet.
    if (HardwareInterface && HardwareInterface->StatusReceived)
        return false;
    statusLabel->setText(HardwareInitNotice);
    // Taken after the text is set, since the size hint depends on it.
    statusLabel->setMinimumSize(statusLabel->sizeHint());
    statusLabel->show();
    SetErrorLabelText(errorLabel, QString());
    return true;
}
