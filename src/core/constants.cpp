/*
 * Defines the names, style sheets, label tables and power-source modes the program shares, and a
 * few writable globals at the end. The QString objects are built during static initialization,
 * whose order between source files is not fixed, so file-scope initializers elsewhere must not
 * read them. The tables are addressed by position: reordering rows changes what an index means.
 * The globals have no locking of their own.
 */
#include "constants.h"

const QString ProductName = QStringLiteral("Quellon");
const QString AppVersion = QStringLiteral("1.099");
const QString ManualFileName = QStringLiteral("./quellon_manual.pdf");
const QString DisplayPathSeparator = QStringLiteral(" \u00BB ");
const QString VibrationLoadHint = QStringLiteral("Для диагностики ") + QStringLiteral("Контроль прессовки обмоток")
    + QStringLiteral("\nтребуется два различных замера:\nПод нагрузкой (больше 50% от номинального тока)\n"
                     "и Холостой Ход (10% и меньше от номинального тока) !");
const QString HardwareInitNotice
    = QStringLiteral("Идет процесс инициализации и тестирования аппаратной части прибора…\n"
                     "Для запуска измерений дождитесь окончания процесса и включения светового индикатора «Статус».");

// TAppConfigStruct::Save joins this to ProgramDir(); under a changed name it would write a new
// file beside the old one.
const QString ConfigFileName = QStringLiteral("config.json");
const QString UserSettingsFileName = QStringLiteral("user_settings.json");
const QString SettingsFileName = QStringLiteral("settings.json");
const QString ObjectFileName = QStringLiteral("object.json");
// The '*' stands for the varying part, so this and the next two are for matching names, not for
// opening a file.
const QString NormsFilePattern = QStringLiteral("norms_*.json");
const QString MeasurementFilePattern = QStringLiteral("measurement_*.json");
const QString ReportFilePattern = QStringLiteral("report_*.json");

const QString WindingSideNames[6] = {"HV1", "HV2", "HV3", "LV1", "LV2", "LV3"};
const QString SideNames[2] = {"SIDEHV", "SIDELV"};
const QString ChannelNames[3] = {"CH1", "CH2", "CH3"};

const QString ScrollBarStyle = QStringLiteral("QScrollBar:vertical { min-width: 24px; } ");
// The 28px button width here and in DoubleSpinBoxStyle has to equal SpinBoxButtonWidth in
// constants.h; nothing checks that they agree. With a button at each side, the two take 56 pixels
// from the value.
const QString SpinBoxStyle
    = QStringLiteral("QSpinBox { border: 1px solid lightGray; padding: 1px; }"
                     "QSpinBox::down-button { subcontrol-position: left; min-width: 28px; min-height: 28px; } "
                     "QSpinBox::up-button { subcontrol-position: right; min-width: 28px; min-height: 28px; } ");
// QDoubleSpinBox does not derive from QSpinBox, so the selectors of SpinBoxStyle do not match it
// and the rules are repeated.
const QString DoubleSpinBoxStyle
    = QStringLiteral("QDoubleSpinBox { border: 1px solid lightGray; padding: 1px; }"
                     "QDoubleSpinBox::down-button { subcontrol-position: left; min-width: 28px; min-height: 28px; } "
                     "QDoubleSpinBox::up-button { subcontrol-position: right; min-width: 28px; min-height: 28px; } ");
const QString CheckBoxStyle = QStringLiteral("QCheckBox::indicator{ width: 32px; height: 32px; }");

// Decodes before padding, so a Cyrillic letter counts as one character and not as its two UTF-8
// bytes. "Мощность P (DC), Вт" has 19 characters and gets 17 spaces. A text longer than 36 is
// returned uncut and would break the alignment.
static QString Padded36(const char* text)
{
    return QString::fromUtf8(text).leftJustified(36, QLatin1Char(' '));
}

const QString CalculatedQuantityNames[9] = {
    Padded36("Полное сопротивление Z (AC), Ом"),
    Padded36("Активное сопротивление R (AC), Ом"),
    Padded36("Реактивное сопротивление X (AC), Ом"),
    Padded36("Сопротивление R (DC), Ом"),
    Padded36("Полная мощность S (AC), В*А"),
    Padded36("Активная мощность P (AC), Вт"),
    Padded36("Реактивная мощность Q (AC), вар"),
    Padded36("Мощность P (DC), Вт"),
    Padded36("Сдвиг фаз (U), °"),
};

// Two windings leave the middle (MV) label empty, while LV stays at index 2 as in the
// three-winding tables: [1][2][2] is "2W".
const TTerminalNameTable TerminalNames2W = {
    {{"A", "", "a"}, {"B", "", "b"}, {"C", "", "c"}},
    {{"1U", "", "2U"}, {"1V", "", "2V"}, {"1W", "", "2W"}},
    {{"H1", "", "X1"}, {"H2", "", "X2"}, {"H3", "", "X3"}},
};
// Holds the same labels as TerminalNames2W, but as a separate table: a change to one does not
// reach the other.
const TTerminalNameTable TerminalNamesAuto2W = {
    {{"A", "", "a"}, {"B", "", "b"}, {"C", "", "c"}},
    {{"1U", "", "2U"}, {"1V", "", "2V"}, {"1W", "", "2W"}},
    {{"H1", "", "X1"}, {"H2", "", "X2"}, {"H3", "", "X3"}},
};
const TTerminalNameTable TerminalNames3W = {
    {{"A", "a1", "a2"}, {"B", "b1", "b2"}, {"C", "c1", "c2"}},
    {{"1U", "2U", "3U"}, {"1V", "2V", "3V"}, {"1W", "2W", "3W"}},
    {{"H1", "X1", "Y1"}, {"H2", "X2", "Y2"}, {"H3", "X3", "Y3"}},
};
// Differs from TerminalNames3W only in the first marking system, where phase A reads A, Am, a in
// place of A, a1, a2.
const TTerminalNameTable TerminalNamesAuto3W = {
    {{"A", "Am", "a"}, {"B", "Bm", "b"}, {"C", "Cm", "c"}},
    {{"1U", "2U", "3U"}, {"1V", "2V", "3V"}, {"1W", "2W", "3W"}},
    {{"H1", "X1", "Y1"}, {"H2", "X2", "Y2"}, {"H3", "X3", "Y3"}},
};

QString WindingChannelName(int channel)
{
    static const char* const names[6] = {"HVA (Ж)", "HVB (З)", "HVC (К)", "LVa (Ж)", "LVb (З)", "LVc (К)"};
    // An index outside 0 to 5, such as -1 or 6, gives a null string and no read past the table.
    if (channel < 0 || channel >= 6)
        return QString();
    return QString::fromUtf8(names[channel]);
}

// Row 14 is kept at 0 as the unit's mode table gives it, although its name reads "1 фаза".
const TPowerSourceMode PowerSourceModes[15] = {
    {256, 1, 0, 80, 16, "Повышенное напр. 3 фазы (до 80В, 16А)"},
    {256, 2, 0, 40, 33, "Повышенный ток 3 фазы (до 40В, 33А)"},
    {262, 1, 1, 240, 16, "Повышенное напр. 1 фаза (до 240В, 16А)"},
    {262, 2, 1, 120, 33, "Повышенный ток 1 фаза (до 120В, 33А)"},
    {260, 2, 0, 240, 2, "Через повышающий тр-р 3 фазы (до 240В)"},
    {257, 1, 0, 80, 16, "Повышенное напр. 3 фазы (до 16А, 80В)"},
    {257, 2, 0, 40, 33, "Повышенный ток 3 фазы (до 33А, 40В)"},
    {264, 2, 1, 40, 100, "Повышенный ток 1 фаза (до 100А, 40В)"},
    {259, 1, 0, 113, 16, "Повышенное напр. 3 фазы (до 113В, 16А)"},
    {259, 2, 0, 57, 33, "Повышенный ток 3 фазы (до 57В, 33А)"},
    {261, 1, 1, 340, 16, "Повышенное напр. 1 фаза (до 340В, 16А)"},
    {261, 2, 1, 170, 33, "Повышенный ток 1 фаза (до 170В, 33А)"},
    {258, 1, 0, 113, 16, "Повышенное напр. 3 фазы (до 16А, 113В)"},
    {258, 2, 0, 57, 33, "Повышенный ток 3 фазы (до 33А, 57В)"},
    {263, 2, 0, 57, 100, "Повышенный ток 1 фаза (до 100А, 57В)"},
};

// The end of a tag, with its closing '>' and line break, so the text put before it must leave the
// tag open.
const QString ReportImageSize = QStringLiteral("width = \"630\" height=\"340\" >\n");
QString ReportFileFilter;
// The sequence itself is the data: 10 comes before 5, 5 before 4 and 8 before 7, while 6 and 9 do
// not appear. Sorting it would change the order.
const QList<int> ComplexReportOrder = {1, 2, 3, 10, 5, 4, 8, 7};

// All three start at 20.0 in each run; nothing here saves or restores them.
double LastTempAir = 20.0;
double LastTempRef = 20.0;
double LastTempObj = 20.0;

// A plain bool, neither atomic nor guarded, so it has to be read and written on one thread.
bool MeasurementBusy = false;
