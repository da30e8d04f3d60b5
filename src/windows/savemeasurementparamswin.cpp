/*
 * Lets the operator complete and correct what is kept with a measurement: temperatures, changer
 * positions, a comment and the norms. The form is filled by SetSteps from the measured steps of a
 * program, or by SetResult from a single record, and the matching GetSteps or GetResult takes the
 * entries back. Table rows hold no link to their records: row n belongs to the n-th measured step,
 * so the set of measured steps must stay the same between the two calls. Both getters read
 * everything into temporaries first and write only when all of it is valid. The norms list and the
 * spin boxes act on each other through signals, so blocking and order matter there.
 */
#include "savemeasurementparamswin.h"

#include "appconfigstruct.h"
#include "constants.h"
#include "measurementsettingsstruct.h"
#include "normsstructfile.h"
#include "normtemplates.h"
#include "pageform.h"
#include "setuphelpers.h"
#include "templatewin.h"
#include "testsscheduler.h"
#include "teststep.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// Scheduler entries with a lower index are skipped, measured or not: a program of 5 entries can
// give rows for entries 3 and 4 only.
constexpr int FirstProgramStep = 3;
constexpr Qt::Alignment CellAlignment = Qt::AlignRight | Qt::AlignVCenter;
// Entry 1 of the norms list. ReadNorms stores this text as the norms' name and ShowNorms finds the
// entry again by it; after a change of wording, names stored earlier reach entry 1 only through
// the fallback in ShowNorms.
const char* const UserNormsText = "Заданные пользователем";

// The box bounds what a norm can be: Qt rounds a value to the two decimals and clamps it to the
// range, so 120 becomes 100. The initial 5.0 is set before the constructor connects valueChanged
// and so does not count as an entry by hand.
QDoubleSpinBox* NormSpinBox(QWidget* parent, const QString& name, double step)
{
    auto* box = new QDoubleSpinBox(parent);
    box->setObjectName(name);
    box->setMinimumHeight(30);
    box->setMaximumWidth(140);
    box->setDecimals(2);
    box->setRange(0, 100);
    box->setValue(5.0);
    box->setSingleStep(step);
    return box;
}

QLabel* NormLabel(QWidget* parent, const QString& name, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    return label;
}

// The changer word of the position column; empty when the settings name no changer.
QString ChangerWord(const TMeasurementSettingsStruct* settings)
{
    if (!settings)
        return QString();
    // An LTCChange of 1 or 2 decides alone; the LTCAdjust bits are not looked at then.
    if (settings->LTCChange == 1)
        return QStringLiteral("РПН");
    if (settings->LTCChange == 2)
        return QStringLiteral("ПБВ");
    // Otherwise the bits decide, the lowest first: LTCAdjust 3 has both set and gives "РПН", 2
    // gives "ПБВ".
    if (settings->LTCAdjust & 1)
        return QStringLiteral("РПН");
    if (settings->LTCAdjust & 2)
        return QStringLiteral("ПБВ");
    return QString();
}
} // namespace

// Builds the form without rows; rows, hidden columns and norms come with SetSteps or SetResult.
// The slots are connected last, so that the initial values set here do not run them.
TSaveMeasurementParamsWin::TSaveMeasurementParamsWin(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("TSaveMeasurementParamsWin"));
    setWindowTitle(QStringLiteral("Параметры измерения"));
    setWindowModality(Qt::WindowModal);
    resize(798, 541);
    setFont(ResultFont(14));

    QWidget* contents = AddScrollBody(this);
    auto* verticalLayout = new QVBoxLayout(contents);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));

    labelTitle = new QLabel(QStringLiteral("Параметры измерения"), contents);
    labelTitle->setObjectName(QStringLiteral("labelTitle"));
    labelTitle->setFont(ResultFont(16));
    labelTitle->setAlignment(Qt::AlignCenter);
    verticalLayout->addWidget(labelTitle);

    tableWidgetAdd = new QTableWidget(contents);
    tableWidgetAdd->setObjectName(QStringLiteral("tableWidgetAdd"));
    tableWidgetAdd->setMinimumHeight(220);
    tableWidgetAdd->setSelectionMode(QAbstractItemView::SingleSelection);
    verticalLayout->addWidget(tableWidgetAdd);

    auto* commentLabel = new QLabel(QStringLiteral("Примечание"), contents);
    commentLabel->setObjectName(QStringLiteral("label_27"));
    verticalLayout->addWidget(commentLabel);
    plainTextEdit_Comment = new QPlainTextEdit(contents);
    plainTextEdit_Comment->setObjectName(QStringLiteral("plainTextEdit_Comment"));
    plainTextEdit_Comment->setMaximumHeight(64);
    verticalLayout->addWidget(plainTextEdit_Comment);

    frame_Norms = new QFrame(contents);
    frame_Norms->setObjectName(QStringLiteral("frame_Norms"));
    frame_Norms->setFrameShape(QFrame::Box);
    frame_Norms->setFrameShadow(QFrame::Raised);
    auto* normsLayout = new QGridLayout(frame_Norms);
    normsLayout->setObjectName(QStringLiteral("gridLayout_2"));
    normsLayout->setColumnStretch(0, 1);
    normsLayout->setColumnStretch(1, 1);
    label_Norms = NormLabel(frame_Norms, QStringLiteral("label_Norms"), QStringLiteral("Нормы"));
    comboBox_Norms = new QComboBox(frame_Norms);
    comboBox_Norms->setObjectName(QStringLiteral("comboBox_Norms"));
    comboBox_Norms->setMinimumHeight(30);
    pushButton_Copy = new QPushButton(QStringLiteral("Скопировать значения из настроек измерения"), frame_Norms);
    pushButton_Copy->setObjectName(QStringLiteral("pushButton_Copy"));
    pushButton_Copy->setMinimumHeight(30);
    label_Norms0 = NormLabel(frame_Norms, QStringLiteral("label_Norms0"), QStringLiteral("Норма0"));
    label_Norms1 = NormLabel(frame_Norms, QStringLiteral("label_Norms1"), QStringLiteral("Норма1"));
    label_Norms2 = NormLabel(frame_Norms, QStringLiteral("label_Norms2"), QStringLiteral("Норма2"));
    doubleSpinBox_Norms0 = NormSpinBox(frame_Norms, QStringLiteral("doubleSpinBox_Norms0"), 0.1);
    doubleSpinBox_Norms1 = NormSpinBox(frame_Norms, QStringLiteral("doubleSpinBox_Norms1"), 0.1);
    doubleSpinBox_Norms2 = NormSpinBox(frame_Norms, QStringLiteral("doubleSpinBox_Norms2"), 1.0);
    normsLayout->addWidget(label_Norms, 0, 0);
    normsLayout->addWidget(comboBox_Norms, 0, 1);
    normsLayout->addWidget(pushButton_Copy, 1, 1);
    normsLayout->addWidget(label_Norms0, 2, 0);
    normsLayout->addWidget(doubleSpinBox_Norms0, 2, 1);
    normsLayout->addWidget(label_Norms1, 3, 0);
    normsLayout->addWidget(doubleSpinBox_Norms1, 3, 1);
    normsLayout->addWidget(label_Norms2, 4, 0);
    normsLayout->addWidget(doubleSpinBox_Norms2, 4, 1);
    verticalLayout->addWidget(frame_Norms);

    // The frame is found only if the widget already sits inside it at construction; otherwise
    // FrameWin is null and no button is connected. Ok just accepts the dialog: the entries are
    // checked when GetSteps or GetResult reads them.
    FrameWin = qobject_cast<TTemplateWin*>(window());
    if (FrameWin) {
        connect(FrameWin->ui.toolButton_Cancel, &QAbstractButton::clicked, FrameWin, &QDialog::reject);
        connect(FrameWin->ui.toolButton_Ok, &QAbstractButton::clicked, FrameWin, &QDialog::accept);
        FrameWin->EnableButtons({TemplateButton_Ok, TemplateButton_Cancel, TemplateButton_Keyboard});
        FrameWin->DisableButtons({TemplateButton_Database, TemplateButton_Scheme});
    }

    // The labels must stand in the order of the Column_ constants. Setting them also creates the
    // header items; without these, horizontalHeaderItem would return null below and in SetSteps.
    tableWidgetAdd->setColumnCount(ColumnCount);
    tableWidgetAdd->setRowCount(0);
    tableWidgetAdd->setHorizontalHeaderLabels({QStringLiteral("Время"), QStringLiteral("Температура\nвоздуха,\nград C"),
        QStringLiteral("Температура\nобъекта,\nград C"), QStringLiteral("Температура\nприведения,\nград C"),
        QStringLiteral("Положение\nРПН или ПБВ"), QStringLiteral("Пред.\nположение\nРПН")});
    // The icon marks the columns whose header click copies a value to all rows (onSectionClicked).
    // Both places rely on the three temperature columns being neighbours.
    for (int column = Column_TempAir; column <= Column_TempRef; ++column)
        tableWidgetAdd->horizontalHeaderItem(column)->setIcon(
            QIcon(QStringLiteral(":/icons/onebit_fast_down_blue.png")));
    tableWidgetAdd->verticalHeader()->hide();
    tableWidgetAdd->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    tableWidgetAdd->setIconSize(QSize(64, 64));
    // A cell opens for editing as soon as it becomes current; the time cells are kept out by their
    // item flags (AddRow).
    tableWidgetAdd->setEditTriggers(QAbstractItemView::AllEditTriggers);

    // These captions hold only until ShowNorms puts in those of the measurement's own mode.
    label_Norms0->setText(NormCaption(5, 0));
    label_Norms1->setText(NormCaption(5, 1));
    label_Norms2->setText(QString());

    connect(comboBox_Norms, &QComboBox::currentIndexChanged, this, &TSaveMeasurementParamsWin::NormsChanged);
    for (QDoubleSpinBox* box : {doubleSpinBox_Norms0, doubleSpinBox_Norms1, doubleSpinBox_Norms2})
        connect(box, &QDoubleSpinBox::valueChanged, this, &TSaveMeasurementParamsWin::onNormChanged);
    connect(tableWidgetAdd->horizontalHeader(), &QHeaderView::sectionClicked, this,
        &TSaveMeasurementParamsWin::onSectionClicked);
    connect(pushButton_Copy, &QPushButton::clicked, this, &TSaveMeasurementParamsWin::onCopyPressed);
}

// The one selection behind both SetSteps and GetSteps, which keeps rows and steps paired. The
// result is in program order and points to the scheduler's own steps, so a write through it
// changes the program.
std::vector<TTestStep*> TSaveMeasurementParamsWin::MeasuredSteps(TTestsScheduler* program)
{
    std::vector<TTestStep*> steps;
    for (int index = FirstProgramStep; index < program->GetStepCount(); ++index) {
        TTestStep* step = program->GetStep(index);
        if (step && step->IsMeasured())
            steps.push_back(step);
    }
    return steps;
}

// Appends one record as text. Temperatures are shown with one decimal, and ReadRow parses that
// text: 21.37 is shown as 21.4 and comes back as 21.4 if its column is visible.
void TSaveMeasurementParamsWin::AddRow(const TMeasurementResultsAddStruct& result)
{
    const int row = tableWidgetAdd->rowCount();
    tableWidgetAdd->insertRow(row);
    const auto put = [&](int column, const QString& text) {
        auto* item = new QTableWidgetItem(text);
        item->setTextAlignment(CellAlignment);
        // The time is for display only; ReadRow never reads it back.
        if (column == Column_Time)
            item->setFlags(item->flags() & ~(Qt::ItemIsSelectable | Qt::ItemIsEditable));
        tableWidgetAdd->setItem(row, column, item);
    };
    put(Column_Time, result.Add_DateTime.toString(QStringLiteral("hh:mm:ss")));
    put(Column_TempAir, AppLocale.toString(result.Add_TempAir, 'f', 1));
    put(Column_TempObj, AppLocale.toString(result.Add_TempObj, 'f', 1));
    put(Column_TempRef, AppLocale.toString(result.Add_TempRef, 'f', 1));
    // Positions are signed: a changer may count below zero.
    put(Column_Position, AppLocale.toString(result.Add_LTC_Pos));
    put(Column_PrevPosition, AppLocale.toString(result.Add_Prev_OLTC_Pos));
}

// Parses one row into *values, which stays untouched on failure. A row outside the table fails,
// and so does a visible cell that is empty or not a number.
bool TSaveMeasurementParamsWin::ReadRow(int row, const TMeasurementResultsAddStruct& record, TRowValues* values) const
{
    if (row < 0 || row >= tableWidgetAdd->rowCount())
        return false;
    // Starting from the record's own values lets a hidden column keep what the record holds.
    TRowValues read{
        record.Add_TempAir, record.Add_TempObj, record.Add_TempRef, record.Add_LTC_Pos, record.Add_Prev_OLTC_Pos};
    const auto text = [&](int column) {
        const QTableWidgetItem* item = tableWidgetAdd->item(row, column);
        return item ? item->text() : QString();
    };
    bool ok = true;
    const auto readDouble = [&](int column, double* target) {
        // The check of ok makes the first failure final: the next conversion would otherwise set
        // ok back to true and hide the bad cell.
        if (!ok || tableWidgetAdd->isColumnHidden(column))
            return;
        const double value = AppLocale.toDouble(text(column), &ok);
        if (ok)
            *target = value;
    };
    const auto readInt = [&](int column, int* target) {
        if (!ok || tableWidgetAdd->isColumnHidden(column))
            return;
        const int value = AppLocale.toInt(text(column), &ok);
        if (ok)
            *target = value;
    };
    readDouble(Column_TempAir, &read.TempAir);
    readDouble(Column_TempObj, &read.TempObj);
    readDouble(Column_TempRef, &read.TempRef);
    readInt(Column_Position, &read.Position);
    readInt(Column_PrevPosition, &read.PrevPosition);
    if (!ok)
        return false;
    *values = read;
    return true;
}

// Stores a row already checked by ReadRow and remembers its temperatures as the last entries. When
// GetSteps writes several rows, those of the last row remain.
void TSaveMeasurementParamsWin::WriteRow(const TRowValues& values, TMeasurementResultsAddStruct* record) const
{
    record->Add_TempAir = values.TempAir;
    record->Add_TempObj = values.TempObj;
    record->Add_TempRef = values.TempRef;
    record->Add_LTC_Pos = values.Position;
    record->Add_Prev_OLTC_Pos = values.PrevPosition;
    // A hidden column was not asked for: its last value stays the operator's last entry.
    if (!tableWidgetAdd->isColumnHidden(Column_TempAir))
        LastTempAir = values.TempAir;
    if (!tableWidgetAdd->isColumnHidden(Column_TempObj))
        LastTempObj = values.TempObj;
    if (!tableWidgetAdd->isColumnHidden(Column_TempRef))
        LastTempRef = values.TempRef;
}

// Hides the columns that the test mode does not use. Nothing here shows a column again, so a
// position column hidden by SetSteps stays hidden whatever the mode.
void TSaveMeasurementParamsWin::HideColumns(const TMeasurementSettingsStruct* settings)
{
    if (!settings) {
        tableWidgetAdd->setColumnHidden(Column_PrevPosition, true);
        return;
    }
    const int mode = settings->TestMode;
    // Mode 8 alone keeps the previous position, and loses only the reference temperature.
    if (mode == 8) {
        tableWidgetAdd->setColumnHidden(Column_TempRef, true);
        return;
    }
    tableWidgetAdd->setColumnHidden(Column_PrevPosition, true);
    // For the other modes: mode 3 keeps the position and the reference temperature, mode 5 the
    // position only, and mode 2 is left with the time, air and object columns.
    static const QList<int> withPosition = {1, 3, 4, 5, 8, 9, 12};
    if (!withPosition.contains(mode))
        tableWidgetAdd->setColumnHidden(Column_Position, true);
    if (mode != 3)
        tableWidgetAdd->setColumnHidden(Column_TempRef, true);
}

void TSaveMeasurementParamsWin::SetCommentAndNormsSource(const QString& comment, TNormsStruct* normsSource)
{
    // Only full measurement settings can serve as the source for the Copy button; for null or
    // another kind of norms the cast gives null and the button is disabled. The pointer is kept,
    // not a copy, so the source must live as long as the button can be pressed.
    NormsTest = dynamic_cast<const TMeasurementSettingsStruct*>(normsSource);
    if (!comment.isEmpty())
        plainTextEdit_Comment->setPlainText(comment);
    pushButton_Copy->setEnabled(NormsTest != nullptr);
}

// Fills the form for a whole program, one row per measured step. The settings may be null: then
// the position column and the norms frame are hidden.
void TSaveMeasurementParamsWin::SetSteps(
    TTestsScheduler* program, const QString& comment, TMeasurementSettingsStruct* settings, TNormsStruct* normsSource)
{
    const QString changer = ChangerWord(settings);
    if (changer.isEmpty())
        tableWidgetAdd->setColumnHidden(Column_Position, true);
    else
        tableWidgetAdd->horizontalHeaderItem(Column_Position)->setText(QStringLiteral("Положение\n") + changer);
    for (const TTestStep* step : MeasuredSteps(program))
        AddRow(*step);
    if (settings)
        HideColumns(settings);
    SetCommentAndNormsSource(comment, normsSource);
    ShowNorms(settings);
}

// Takes the entries back into the steps, all or nothing: on false no step, comment or norm has
// been changed, and the form can be corrected and read again.
bool TSaveMeasurementParamsWin::GetSteps(
    TTestsScheduler* program, QString* comment, TMeasurementSettingsStruct* settings)
{
    const std::vector<TTestStep*> steps = MeasuredSteps(program);
    std::vector<TRowValues> rows(steps.size());
    // More measured steps than rows also ends here, since ReadRow refuses a row beyond the table.
    for (size_t row = 0; row < steps.size(); ++row)
        if (!ReadRow(int(row), *steps[row], &rows[row]))
            return false;
    TNormsStruct norms;
    if (!ReadNormsCopy(settings, &norms))
        return false;
    for (size_t row = 0; row < steps.size(); ++row)
        WriteRow(rows[row], steps[row]);
    HandOver(comment, settings, norms);
    return true;
}

// The single-record counterpart of SetSteps: the record becomes row 0, where GetResult looks for
// it. The result must not be null.
void TSaveMeasurementParamsWin::SetResult(TMeasurementResultsAddStruct* result, const QString& comment,
    TMeasurementSettingsStruct* settings, TNormsStruct* normsSource)
{
    AddRow(*result);
    HideColumns(settings);
    SetCommentAndNormsSource(comment, normsSource);
    ShowNorms(settings);
}

bool TSaveMeasurementParamsWin::GetResult(
    TMeasurementResultsAddStruct* result, QString* comment, TMeasurementSettingsStruct* settings)
{
    TRowValues values;
    TNormsStruct norms;
    // Both reads come before the first write, so a bad norm cannot leave the record half updated.
    if (!ReadRow(0, *result, &values) || !ReadNormsCopy(settings, &norms))
        return false;
    WriteRow(values, result);
    HandOver(comment, settings, norms);
    return true;
}

// Reads the norms into a copy, leaving the settings alone until HandOver. Without settings it
// succeeds with *norms unchanged.
bool TSaveMeasurementParamsWin::ReadNormsCopy(const TMeasurementSettingsStruct* settings, TNormsStruct* norms) const
{
    if (!settings)
        return true;
    TMeasurementSettingsStruct probe;
    // Only the norms part is assigned, so the test mode is set separately; ReadNorms needs it to
    // tell whether and how the boxes are read. In a mode without norms the copied part goes back
    // as it was.
    static_cast<TNormsStruct&>(probe) = *settings;
    probe.TestMode = settings->TestMode;
    if (!ReadNorms(&probe))
        return false;
    *norms = probe;
    return true;
}

void TSaveMeasurementParamsWin::HandOver(
    QString* comment, TMeasurementSettingsStruct* settings, const TNormsStruct& norms) const
{
    if (comment)
        *comment = plainTextEdit_Comment->toPlainText();
    // Replaces the norms part only; the other settings keep their values.
    if (settings)
        static_cast<TNormsStruct&>(*settings) = norms;
}

// Sets up the norms frame for the settings' mode: captions, list and values. It is run at opening
// and again by the Copy button, so it rebuilds the list each time.
void TSaveMeasurementParamsWin::ShowNorms(const TMeasurementSettingsStruct* settings)
{
    if (!settings || !HasNorms(settings->TestMode)) {
        frame_Norms->hide();
        return;
    }
    const int mode = settings->TestMode;
    const QList<QLabel*> labels = {label_Norms0, label_Norms1, label_Norms2};
    const QList<QDoubleSpinBox*> boxes = {doubleSpinBox_Norms0, doubleSpinBox_Norms1, doubleSpinBox_Norms2};
    // A mode may have fewer than three norms; an empty caption hides both the label and its box.
    for (int i = 0; i < 3; ++i) {
        const QString caption = NormCaption(mode, i);
        labels[i]->setText(caption);
        labels[i]->setVisible(!caption.isEmpty());
        boxes[i]->setVisible(!caption.isEmpty());
    }
    {
        // Clearing and refilling changes the current index; unblocked, each such change would run
        // NormsChanged on a half-built list.
        const QSignalBlocker blocker(comboBox_Norms);
        comboBox_Norms->clear();
        comboBox_Norms->addItem(QStringLiteral("Не используются"));
        comboBox_Norms->addItem(QString::fromUtf8(UserNormsText));
        FillNormsComboBox(NormsProgramDir(), mode, comboBox_Norms);
        FillNormsComboBox(NormsBaseDir(), mode, comboBox_Norms);
    }
    comboBox_Norms->setCurrentIndex(0);
    comboBox_Norms->setEnabled(comboBox_Norms->count() > 1);
    const TNormsStruct& norms = *settings;
    int index = comboBox_Norms->findText(norms.Name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // Norms whose template is gone are still the measurement's norms: keep them as hand-entered.
    if (index < 0 && !norms.Name.isEmpty() && norms.TestMode != 0)
        index = 1;
    // Set directly, because NormsChanged does not run when the index chosen below is the one
    // already current, as with 0.
    for (QDoubleSpinBox* box : boxes)
        box->setEnabled(index > 0);
    // The index goes first: choosing a template may load its file into the boxes through
    // NormsChanged, and the measurement's own values must then replace the template's.
    comboBox_Norms->setCurrentIndex(index < 0 ? 0 : index);
    ApplyNormsToSpinBoxes(mode, &norms, doubleSpinBox_Norms0, doubleSpinBox_Norms1, doubleSpinBox_Norms2);
    frame_Norms->show();
}

// Puts the chosen norms into the settings. A mode without norms succeeds and changes nothing;
// false comes only from reading the boxes.
bool TSaveMeasurementParamsWin::ReadNorms(TMeasurementSettingsStruct* settings) const
{
    if (!settings || !HasNorms(settings->TestMode))
        return true;
    TNormsStruct& norms = *settings;
    if (comboBox_Norms->currentIndex() > 0) {
        norms.TestMode = settings->TestMode;
        norms.Name = comboBox_Norms->currentText();
        return ReadNormsFromSpinBoxes(
            settings->TestMode, &norms, doubleSpinBox_Norms0, doubleSpinBox_Norms1, doubleSpinBox_Norms2);
    }
    // "Не используются" is stored as mode 0 with an empty name, which ShowNorms turns back into
    // entry 0.
    norms.TestMode = 0;
    norms.Name.clear();
    return true;
}

// The boxes can be edited for any entry but the first.
void TSaveMeasurementParamsWin::NormsChanged(int currentIndex)
{
    for (QDoubleSpinBox* box : {doubleSpinBox_Norms0, doubleSpinBox_Norms1, doubleSpinBox_Norms2})
        box->setEnabled(currentIndex > 0);
    // Entry 1 has no template, so the numbers already in the boxes stay as the starting point for
    // entry by hand.
    if (currentIndex <= 1)
        return;
    // Template entries carry their file's path as item data. If the file is gone or cannot be
    // loaded, the boxes keep their values.
    const QString path = comboBox_Norms->itemData(currentIndex).toString();
    if (!QFileInfo::exists(path))
        return;
    TNormsStructFile norms;
    if (norms.LoadFromFile(path))
        ApplyNormsToSpinBoxes(norms.TestMode, &norms, doubleSpinBox_Norms0, doubleSpinBox_Norms1, doubleSpinBox_Norms2);
}

// Once a number differs from the template, the norms no longer are that template's, so the list
// moves to the hand-entered entry. The block keeps NormsChanged from running in answer.
void TSaveMeasurementParamsWin::onNormChanged(double)
{
    const QSignalBlocker blocker(comboBox_Norms);
    comboBox_Norms->setCurrentIndex(1);
}

// Replaces the list choice and the numbers in the form with those of the measurement settings; no
// record changes until the entries are taken back.
void TSaveMeasurementParamsWin::onCopyPressed()
{
    if (NormsTest)
        ShowNorms(NormsTest);
}

void TSaveMeasurementParamsWin::onSectionClicked(int logicalIndex)
{
    if (logicalIndex < Column_TempAir || logicalIndex > Column_TempRef)
        return;
    const int current = tableWidgetAdd->currentRow();
    if (current < 0)
        return;
    // The text is copied unchecked, even when empty; a bad value is refused later by ReadRow.
    const QTableWidgetItem* source = tableWidgetAdd->item(current, logicalIndex);
    const QString text = source ? source->text() : QString();
    for (int row = 0; row < tableWidgetAdd->rowCount(); ++row)
        if (QTableWidgetItem* item = tableWidgetAdd->item(row, logicalIndex))
            item->setText(text);
}
