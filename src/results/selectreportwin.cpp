/*
 * Lets the operator choose which measurements of an object go into a complex report. The upper
 * table has a row per method, holding the test type and the picked measurement as item data; the
 * lower one lists the object's measurements that match the current method, and a click there puts
 * one into the current row. The upper table is the only store of the picks: GetSelection reads
 * them from it for the preview, for the check for unsaved changes and for GetReport. SetReport
 * fills the window and remembers that state as the one to compare with. The OK button checks the
 * picks and accepts the frame, without writing to a report.
 */
#include "selectreportwin.h"

#include "complexreport.h"
#include "complexreportlevel.h"
#include "constants.h"
#include "icons.h"
#include "measurementlevel.h"
#include "messagebox.h"
#include "nodeframe.h"
#include "objectlevel.h"
#include "templatewin.h"
#include "testlevel.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
constexpr int MethodColumnCount = 5;
// Equal to the icon size given in SetUpTable, so that a method's icon fits its row.
constexpr int RowHeight = 48;

// The pointer travels as void*, so NodeOf must cast it back to exactly this type; storing a
// pointer to a base class here would break that cast. The item does not own the measurement, which
// has to outlive the row.
QVariant NodeData(TMeasurementLevel* measurement)
{
    return QVariant::fromValue(static_cast<void*>(measurement));
}

// A missing item and an item without a measurement both give null, so callers need a single check.
TMeasurementLevel* NodeOf(const QTableWidgetItem* item)
{
    return item ? static_cast<TMeasurementLevel*>(item->data(Qt::UserRole).value<void*>()) : nullptr;
}

void SetUpTable(QTableWidget* table, int columns)
{
    // A copy of the application's palette, so the changed highlight affects this table only.
    QPalette palette = QApplication::palette();
    // The current row stays marked when the table loses the focus.
    palette.setBrush(QPalette::Inactive, QPalette::Highlight, palette.brush(QPalette::Active, QPalette::Highlight));
    palette.setBrush(
        QPalette::Inactive, QPalette::HighlightedText, palette.brush(QPalette::Active, QPalette::HighlightedText));
    table->setPalette(palette);
    table->setColumnCount(columns);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setIconSize(QSize(48, 48));
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->setVisible(false);
    table->verticalHeader()->setDefaultSectionSize(RowHeight);
    table->horizontalHeader()->setDefaultSectionSize(48);
}

// Made without a parent: the table takes ownership when the button is set as a cell widget. A
// caller that does not place it in a cell must delete it.
QToolButton* CellButton(const QString& icon, const QString& toolTip, bool enabled)
{
    auto button = new QToolButton();
    button->setIcon(QIcon(icon));
    button->setIconSize(QSize(32, 32));
    button->setToolTip(toolTip);
    button->setEnabled(enabled);
    return button;
}

QTableWidgetItem* FixedItem(const QString& text = QString())
{
    auto item = new QTableWidgetItem(text);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}
} // namespace

TSelectReportWin::TSelectReportWin(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("TSelectReportWin"));
    resize(734, 484);
    QFont font(QStringLiteral("Liberation Sans"), 14);
    font.setBold(true);
    setFont(font);
    setWindowTitle(QStringLiteral("Выбор измерений для отчёта"));
    setWhatsThis(QStringLiteral("Комплексный отчет по результатам испытаний"));

    auto outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto panel = new QFrame(this);
    panel->setFrameShape(QFrame::StyledPanel);
    outer->addWidget(panel);
    auto layout = new QVBoxLayout(panel);
    lineEdit_Name = new QLineEdit(panel);
    lineEdit_Name->setObjectName(QStringLiteral("lineEdit_Name"));
    // The limit also cuts a longer name set from code, not just typed text.
    lineEdit_Name->setMaxLength(50);
    lineEdit_Name->setMinimumHeight(30);
    layout->addWidget(lineEdit_Name);
    tableWidget_Method = new QTableWidget(panel);
    tableWidget_Method->setObjectName(QStringLiteral("tableWidget_Method"));
    layout->addWidget(tableWidget_Method);
    tableWidget_Meas1 = new QTableWidget(panel);
    tableWidget_Meas1->setObjectName(QStringLiteral("tableWidget_Meas1"));
    layout->addWidget(tableWidget_Meas1);
    setTabOrder(lineEdit_Name, tableWidget_Method);
    setTabOrder(tableWidget_Method, tableWidget_Meas1);

    SetUpTable(tableWidget_Method, MethodColumnCount);
    tableWidget_Method->horizontalHeader()->setVisible(false);
    QHeaderView* methodHeader = tableWidget_Method->horizontalHeader();
    methodHeader->setSectionResizeMode(0, QHeaderView::Stretch);
    methodHeader->setSectionResizeMode(1, QHeaderView::Fixed);
    methodHeader->setSectionResizeMode(2, QHeaderView::Stretch);
    methodHeader->setSectionResizeMode(3, QHeaderView::Fixed);
    methodHeader->setSectionResizeMode(4, QHeaderView::Fixed);

    SetUpTable(tableWidget_Meas1, 3);
    tableWidget_Meas1->setHorizontalHeaderLabels(
        {QStringLiteral("Испытание"), QStringLiteral("Список измерений"), QString()});
    QHeaderView* measHeader = tableWidget_Meas1->horizontalHeader();
    measHeader->setSectionResizeMode(0, QHeaderView::Stretch);
    measHeader->setSectionResizeMode(1, QHeaderView::Stretch);
    measHeader->setSectionResizeMode(2, QHeaderView::Fixed);

    // A click on a button inside a cell does not arrive here as a cell click, which is why the
    // buttons have slots of their own.
    connect(tableWidget_Method, &QTableWidget::cellClicked, this, &TSelectReportWin::on_MethodCellClicked);
    connect(tableWidget_Meas1, &QTableWidget::cellClicked, this, &TSelectReportWin::on_MeasCellClicked);

    // The widget must already be inside its frame when constructed. Otherwise the cast gives null,
    // the frame's buttons stay unconnected, and later uses of Frame have to allow for that.
    Frame = qobject_cast<TTemplateWin*>(window());
    if (!Frame)
        return;
    connect(Frame->ui.toolButton_Cancel, &QToolButton::clicked, this, &TSelectReportWin::onCancelPressed);
    connect(Frame, &TTemplateWin::onCloseEvent, this, &TSelectReportWin::onFrameClose);
    connect(Frame->ui.toolButton_Ok, &QToolButton::clicked, this, &TSelectReportWin::onOkPressed);
    connect(Frame->ui.toolButton_Report, &QToolButton::clicked, this, &TSelectReportWin::ComplexReportWin);
    Frame->ui.toolButton_Report->setToolTip(QStringLiteral("Показать отчёт"));
    Frame->EnableButtons({TemplateButton_Ok, TemplateButton_Cancel, TemplateButton_Report, TemplateButton_Keyboard});
    Frame->DisableButtons({TemplateButton_Database});
}

// 0 stands for no method; GetSelection, onOkPressed and FillMeasTable all pass over it.
int TSelectReportWin::MethodType(int row) const
{
    const QTableWidgetItem* item = tableWidget_Method->item(row, 0);
    return item ? item->data(Qt::UserRole).toInt() : 0;
}

TMeasurementLevel* TSelectReportWin::MethodMeasurement(int row) const
{
    return NodeOf(tableWidget_Method->item(row, 2));
}

TMeasurementLevel* TSelectReportWin::MeasMeasurement(int row) const
{
    return NodeOf(tableWidget_Meas1->item(row, 1));
}

// Appends rows without clearing the table, so it is meant for a freshly made window. A null report
// starts a new one under the default name; a null object changes nothing. The rows follow the
// given order of types, and a type of the report that is missing from that order gets no row.
void TSelectReportWin::SetReport(TObjectLevel* object, const std::vector<int>& order, TComplexReportLevel* report)
{
    if (!object)
        return;
    lineEdit_Name->setText(report ? report->LevelName : QStringLiteral("Комплексный отчёт"));
    if (order.empty()) {
        RememberOpenedState();
        return;
    }
    Object = object;
    for (const int type : order) {
        int found = 0;
        if (report) {
            // Walks all measurements stored under the type. Two of them give two rows, the first
            // with the button that adds a row and the second with the one that removes it.
            for (auto it = report->Selection.lowerBound(type); it != report->Selection.cend() && it.key() == type;
                 ++it) {
                // A null entry is not counted, so the first real measurement still gets the adding
                // button.
                if (!it.value())
                    continue;
                const int row = tableWidget_Method->rowCount();
                AddMethodRow(row, type, found == 0, true);
                SetMethodMeasurement(row, it.value());
                ++found;
            }
            // Type 7 needs a pair of different measurements, as onOkPressed checks, so a second
            // row is offered when the report holds just one. Both rows get the adding button and
            // so cannot be removed.
            if (type == 7 && found == 1)
                AddMethodRow(tableWidget_Method->rowCount(), type, true, true);
        }
        if (found == 0) {
            AddMethodRow(tableWidget_Method->rowCount(), type, true, true);
            if (type == 7)
                AddMethodRow(tableWidget_Method->rowCount(), type, true, true);
        }
    }
    // Setting the current cell from code does not emit cellClicked, so the lower table has to be
    // filled by hand. With null passed, no measurement is marked at first.
    tableWidget_Method->setCurrentCell(0, 0);
    FillMeasTable(tableWidget_Meas1, CurrentMethodType(), nullptr);
    // Must come last: rows or picks added after it would count as unsaved changes.
    RememberOpenedState();
}

void TSelectReportWin::RememberOpenedState()
{
    // Read back from the field instead of the report, so a name the field has cut does not look
    // like an edit.
    OpenedName = lineEdit_Name->text();
    GetSelection(&OpenedSelection);
}

// The name is compared with its blanks, so adding one counts as a change although GetReport would
// trim it away. Picks are compared in order: swapping two measurements of one type is a change
// too.
bool TSelectReportWin::HasUnsavedPicks() const
{
    TReportSelection selection;
    GetSelection(&selection);
    return selection != OpenedSelection || lineEdit_Name->text() != OpenedName;
}

bool TSelectReportWin::MayDiscard() const
{
    // The same question as a result window's close with a measurement not saved.
    return !HasUnsavedPicks()
        || AskQuestion(QStringLiteral("Потверждение"), QStringLiteral("Комплексный отчёт не сохранён. Закрыть окно?"),
               Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowStaysOnTopHint, TYesAnswer::LosesData)
        == QMessageBox::Yes;
}

void TSelectReportWin::onCancelPressed()
{
    if (Frame && MayDiscard())
        Frame->reject();
}

// The answer goes back through the event's accepted flag. The signal therefore has to be delivered
// directly, as the event exists only while it is being handled.
void TSelectReportWin::onFrameClose(QCloseEvent* event)
{
    if (event)
        event->setAccepted(MayDiscard());
}

// Inserts a complete row: caption with the type, add or remove button, measurement, clear button,
// view button. The buttons do not remember their row, because later insertions and removals shift
// it; the slots look it up with FindRowOfWidget.
void TSelectReportWin::AddMethodRow(int row, int type, bool addButton, bool enabled)
{
    tableWidget_Method->insertRow(row);
    auto caption = FixedItem(TestTypeCaption(type));
    caption->setIcon(QIcon(GetPixmap(TestTypeIconName(type), 0)));
    caption->setData(Qt::UserRole, type);
    tableWidget_Method->setItem(row, 0, caption);
    QToolButton* rowButton = addButton
        ? CellButton(
            QStringLiteral(":/icons/onebit_31_plus.png"), QStringLiteral("Добавить ещё один метод в отчёт"), enabled)
        : CellButton(QStringLiteral(":/icons/onebit_32_minus.png"), QStringLiteral("Убрать метод из отчёта"), enabled);
    connect(rowButton, &QToolButton::clicked, this,
        addButton ? &TSelectReportWin::onAddMethod : &TSelectReportWin::onRemoveMethod);
    tableWidget_Method->setCellWidget(row, 1, rowButton);
    // The item is created even without a measurement, since SetMethodMeasurement does nothing
    // where it is missing.
    auto measurement = FixedItem();
    measurement->setData(Qt::UserRole, NodeData(nullptr));
    tableWidget_Method->setItem(row, 2, measurement);
    QToolButton* clear
        = CellButton(QStringLiteral(":/icons/onebit_erase.png"), QStringLiteral("Убрать измерение из отчёта"), false);
    connect(clear, &QToolButton::clicked, this, &TSelectReportWin::onClearMethodMeasurement);
    tableWidget_Method->setCellWidget(row, 3, clear);
    QToolButton* view
        = CellButton(QStringLiteral(":/icons/onebit_02_view.png"), QStringLiteral("Просомтр измерения"), false);
    connect(view, &QToolButton::clicked, this, &TSelectReportWin::onViewMethodMeasurement);
    tableWidget_Method->setCellWidget(row, 4, view);
}

// Keeps three things in step: the stored pointer, the visible caption and whether the clear and
// view buttons work. Null empties the row, so MeasurementCaption has to cope with null as well.
void TSelectReportWin::SetMethodMeasurement(int row, TMeasurementLevel* measurement)
{
    QTableWidgetItem* item = tableWidget_Method->item(row, 2);
    if (!item)
        return;
    item->setData(Qt::UserRole, NodeData(measurement));
    item->setText(MeasurementCaption(measurement));
    for (const int column : {3, 4}) {
        if (QWidget* button = tableWidget_Method->cellWidget(row, column))
            button->setEnabled(measurement != nullptr);
    }
}

// Rebuilds the list from the object's tests. It is emptied before the checks, so with no current
// method or no object it ends up empty instead of showing the previous method's measurements.
void TSelectReportWin::FillMeasTable(QTableWidget* table, int type, TMeasurementLevel* current)
{
    table->setRowCount(0);
    if (type == 0 || tableWidget_Method->currentRow() < 0 || !Object)
        return;
    // Children are loaded on demand, so this must precede ChildCount, here and again for each test
    // below.
    Object->EnsureLoaded();
    for (int i = 0; i < Object->ChildCount(); ++i) {
        auto test = dynamic_cast<TTestLevel*>(Object->Child(i));
        if (!test)
            continue;
        test->EnsureLoaded();
        // Runs backwards, so the last measurement of a test is listed first, while the tests keep
        // their own order.
        for (int j = test->ChildCount() - 1; j >= 0; --j) {
            auto measurement = dynamic_cast<TMeasurementLevel*>(test->Child(j));
            if (!measurement || !IsReportTypeMatch(measurement->TestMode, type))
                continue;
            const int row = table->rowCount();
            table->insertRow(row);
            table->setItem(row, 0, FixedItem(test->LevelName));
            auto caption = FixedItem(MeasurementCaption(measurement));
            caption->setData(Qt::UserRole, NodeData(measurement));
            table->setItem(row, 1, caption);
            QToolButton* view
                = CellButton(QStringLiteral(":/icons/onebit_02_view.png"), QStringLiteral("Просомтр измерения"), true);
            // The measurement is captured as a plain pointer and must stay alive as long as its
            // row is shown.
            connect(view, &QToolButton::clicked, this, [measurement] { measurement->View(); });
            table->setCellWidget(row, 2, view);
            // Marks the measurement the method already holds; a null current matches nothing.
            if (measurement == current)
                table->setCurrentCell(row, 1);
        }
    }
}

int TSelectReportWin::CurrentMethodType() const
{
    const int row = tableWidget_Method->currentRow();
    return row < 0 ? 0 : MethodType(row);
}

TMeasurementLevel* TSelectReportWin::CurrentMethodMeasurement() const
{
    const int row = tableWidget_Method->currentRow();
    return row < 0 ? nullptr : MethodMeasurement(row);
}

// Gives -1 for a null widget at once; compared with the cells, null would match the first one that
// has no widget.
int TSelectReportWin::FindRowOfWidget(int column, QWidget* widget) const
{
    for (int row = 0; widget && row < tableWidget_Method->rowCount(); ++row) {
        if (tableWidget_Method->cellWidget(row, column) == widget)
            return row;
    }
    return -1;
}

bool TSelectReportWin::GetSelection(TReportSelection* selection) const
{
    if (!selection)
        return false;
    selection->clear();
    for (int row = 0; row < tableWidget_Method->rowCount(); ++row) {
        const int type = MethodType(row);
        TMeasurementLevel* measurement = MethodMeasurement(row);
        // The hint puts the new entry behind those of the same type. A plain insert would put it
        // in front and reverse them: rows A and B of one type would come back as B and A when
        // SetReport reads the selection.
        if (type != 0 && measurement)
            selection->insert(selection->upperBound(type), type, measurement);
    }
    return !selection->isEmpty();
}

// The name is written even when nothing is picked; the result only tells whether the selection
// holds a measurement.
bool TSelectReportWin::GetReport(TComplexReportLevel* report)
{
    if (!report)
        return false;
    // Blanks around the name are not kept.
    report->LevelName = lineEdit_Name->text().trimmed();
    return GetSelection(&report->Selection);
}

void TSelectReportWin::on_MethodCellClicked(int, int)
{
    FillMeasTable(tableWidget_Meas1, CurrentMethodType(), CurrentMethodMeasurement());
}

// The pick takes effect at once and replaces the one the current method row had.
void TSelectReportWin::on_MeasCellClicked(int, int)
{
    const int methodRow = tableWidget_Method->currentRow();
    const int measRow = tableWidget_Meas1->currentRow();
    if (methodRow >= 0 && measRow >= 0)
        SetMethodMeasurement(methodRow, MeasMeasurement(measRow));
}

void TSelectReportWin::onAddMethod()
{
    // sender() is set only while a signal is being delivered, so this slot does nothing when
    // called directly.
    const int row = FindRowOfWidget(1, qobject_cast<QWidget*>(sender()));
    if (row < 0)
        return;
    const int type = MethodType(row);
    // Finds the end of the run of rows of this type, so that they stay together. With types 4, 4,
    // 5 and the button of row 0, the new row becomes row 2 and type 5 moves to row 3.
    int end = row;
    while (end + 1 < tableWidget_Method->rowCount() && MethodType(end + 1) == type)
        ++end;
    AddMethodRow(end + 1, type, false, true);
    tableWidget_Method->setCurrentCell(end + 1, 0);
    FillMeasTable(tableWidget_Meas1, CurrentMethodType(), CurrentMethodMeasurement());
}

// Only rows with the removing button get here, so the first row of each type stays.
void TSelectReportWin::onRemoveMethod()
{
    const int row = FindRowOfWidget(1, qobject_cast<QWidget*>(sender()));
    if (row < 0)
        return;
    tableWidget_Method->removeRow(row);
    // The current row may have changed with the removal, so the list is filled again for whichever
    // method is current now.
    FillMeasTable(tableWidget_Meas1, CurrentMethodType(), CurrentMethodMeasurement());
}

void TSelectReportWin::onClearMethodMeasurement()
{
    const int row = FindRowOfWidget(3, qobject_cast<QWidget*>(sender()));
    if (row < 0)
        return;
    // The cleared row need not be the current one. The lower mark goes only if it shows this very
    // measurement, which has to be compared before the pointer is replaced by null.
    const int measRow = tableWidget_Meas1->currentRow();
    if (measRow >= 0 && MeasMeasurement(measRow) == MethodMeasurement(row))
        tableWidget_Meas1->setCurrentCell(-1, -1);
    SetMethodMeasurement(row, nullptr);
}

void TSelectReportWin::onViewMethodMeasurement()
{
    const int row = FindRowOfWidget(4, qobject_cast<QWidget*>(sender()));
    if (TMeasurementLevel* measurement = row < 0 ? nullptr : MethodMeasurement(row))
        measurement->View();
}

// Previews the picks as they stand, using a local copy. The checks of onOkPressed are not applied,
// so a lone measurement of type 7 is passed on; with nothing picked, nothing happens.
void TSelectReportWin::ComplexReportWin()
{
    TReportSelection selection;
    if (GetSelection(&selection))
        BuildComplexReport(Frame, Object, &selection);
}

void TSelectReportWin::onOkPressed()
{
    // A report without a name would be an empty row in the tree.
    if (lineEdit_Name->text().trimmed().isEmpty()) {
        ShowMessage(QMessageBox::Critical, QStringLiteral("Наименование"), BadNameText, QStringLiteral("OK"));
        return;
    }
    // Empty method rows are not an error: they are left out of the count, and a single filled row
    // is enough.
    int count = 0;
    int vibrationCount = 0;
    TMeasurementLevel* vibration[2] = {};
    for (int row = 0; row < tableWidget_Method->rowCount(); ++row) {
        const int type = MethodType(row);
        TMeasurementLevel* measurement = MethodMeasurement(row);
        if (type == 0 || !measurement)
            continue;
        ++count;
        // The array has room for two, so the count stops there and later measurements of type 7
        // are not compared.
        if (type == 7 && vibrationCount < 2)
            vibration[vibrationCount++] = measurement;
    }
    if (count == 0) {
        ShowMessage(QMessageBox::Critical, QStringLiteral("Внимание!"),
            QStringLiteral("Не выбрано ни одного измерения для комплексного отчёта!"), QStringLiteral("OK"));
        return;
    }
    // None at all is accepted. One alone is refused, and so is a pair where both rows hold the
    // same measurement.
    if (vibrationCount == 1 || (vibrationCount == 2 && vibration[0] == vibration[1])) {
        ShowMessage(QMessageBox::Critical, QStringLiteral("Внимание!"), VibrationLoadHint, QStringLiteral("OK"));
        return;
    }
    // The picks stay in the table after this, where GetReport reads them.
    if (Frame)
        Frame->accept();
}
