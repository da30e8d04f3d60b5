/*
 * Builds and runs the form where the operator puts together a list of calculated parameters: a
 * table of rows with check boxes above three lists from which a new row is combined. SetParams
 * turns code words into rows and GetParams turns the rows back into words. In between, the table
 * is the only store: the code sits in the user data of column 1, the tick in the check box of
 * column 0. The add buttons go through AddParam, which keeps one row per parameter and the row
 * limit. Slots that change the rows end with UpdateButtons, so the delete buttons match the table.
 */
#include "calculatedparamwin.h"

#include "constants.h"
#include "pageform.h"
#include "resultwinparts.h"
#include "templatewin.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QSpacerItem>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// R (DC) of every channel with its own voltage and current, then the voltage phase differences
// of the channel pairs HVA-HVB, HVB-HVC, HVC-HVA, LVa-LVb, LVb-LVc, LVc-LVa; all ticked.
const TCalcParamCode VerificationSet[]
    = {0x1300, 0x1311, 0x1322, 0x1333, 0x1344, 0x1355, 0x1801, 0x1812, 0x1820, 0x1834, 0x1845, 0x1853};

QToolButton* FormButton(QWidget* parent, const QString& name, const QString& icon, const QString& toolTip)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setMinimumSize(64, 64);
    button->setIcon(QIcon(icon));
    button->setIconSize(QSize(48, 48));
    button->setText(QStringLiteral("..."));
    button->setToolTip(toolTip);
    return button;
}

// One entry of a ButtonColumn call. Button is the address of the pointer that receives the created
// button, so building the column also sets the form's members.
struct TFormButton {
    QToolButton** Button;
    QString Name;
    QString Icon;
    QString ToolTip;
};

// A column of tool buttons pushed to the top of its own widget.
QWidget* ButtonColumn(
    QWidget* parent, const QString& name, const QString& layoutName, std::initializer_list<TFormButton> buttons)
{
    auto* column = new QWidget(parent);
    column->setObjectName(name);
    auto* layout = new QVBoxLayout(column);
    layout->setObjectName(layoutName);
    layout->setContentsMargins(0, 0, 0, 0);
    for (const TFormButton& button : buttons) {
        *button.Button = FormButton(column, button.Name, button.Icon, button.ToolTip);
        layout->addWidget(*button.Button);
    }
    // The expanding spacer takes the spare height, which keeps the buttons together at the top;
    // the layout owns it once added.
    layout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    return column;
}

QListWidget* FormList(QWidget* parent, const QString& name)
{
    auto* list = new QListWidget(parent);
    list->setObjectName(name);
    list->setFrameShape(QFrame::StyledPanel);
    list->setFrameShadow(QFrame::Sunken);
    return list;
}

// Null for a negative row, a row past the end, a cell without a widget or a widget of another
// class, so callers test the pointer and not the row.
QCheckBox* RowCheckBox(const QTableWidget* table, int row)
{
    return row < 0 ? nullptr : qobject_cast<QCheckBox*>(table->cellWidget(row, 0));
}
} // namespace

void SetRowChecked(QTableWidget* table, int row, bool checked)
{
    QCheckBox* box = RowCheckBox(table, row);
    if (box && box->isChecked() != checked)
        box->setChecked(checked);
}

TCalculatedParamWin::TCalculatedParamWin(QWidget* parent)
    : QWidget(parent)
{
    // Has to come first: it creates the buttons connected and the lists filled below, whose
    // pointers are null until then.
    BuildForm();
    // window() gives the topmost ancestor, so the form must already sit inside its frame when it
    // is constructed. Under any other window the cast gives null, and only the Ok and Cancel
    // wiring is left out.
    Frame = qobject_cast<TTemplateWin*>(window());
    if (Frame) {
        connect(Frame->ui.toolButton_Cancel, &QToolButton::clicked, Frame, &QDialog::reject);
        connect(Frame->ui.toolButton_Ok, &QToolButton::clicked, Frame, &QDialog::accept);
        Frame->EnableButtons({TemplateButton_Ok, TemplateButton_Cancel});
        Frame->DisableButtons({TemplateButton_Database, TemplateButton_Scheme});
    }
    connect(toolButton_Del, &QToolButton::clicked, this, &TCalculatedParamWin::onClicked_Del);
    connect(toolButton_DelNonMarked, &QToolButton::clicked, this, &TCalculatedParamWin::onClicked_DelNonMarked);
    connect(toolButton_DelAll, &QToolButton::clicked, this, &TCalculatedParamWin::onClicked_DelAll);
    connect(toolButton_Add, &QToolButton::clicked, this, &TCalculatedParamWin::onClicked_Add);
    connect(toolButton_AddMethrology, &QToolButton::clicked, this, &TCalculatedParamWin::onClicked_AddMethrology);

    // Row numbers are data here: onClicked_Add passes the current row of each list to
    // MakeCalcParam, so the items must keep the order of the channel numbers.
    for (int channel = 0; channel < 6; ++channel) {
        listWidgetU->addItem(QStringLiteral("U  ") + WindingChannelName(channel));
        listWidgetI->addItem(QStringLiteral("I  ") + WindingChannelName(channel));
    }
    // The same rule holds for the quantities: row n stands for entry n of CalculatedQuantityNames.
    for (const QString& name : CalculatedQuantityNames)
        listWidgetUnits->addItem(name);
    // With a row current from the start, currentRow does not return -1 in onClicked_Add before the
    // operator has picked anything.
    for (QListWidget* list : {listWidgetU, listWidgetI, listWidgetUnits})
        list->setCurrentRow(0);

    const QPalette palette = SelectionKeepingPalette(QApplication::palette());
    for (QWidget* widget :
        std::initializer_list<QWidget*>{tableWidget_Params, listWidgetU, listWidgetI, listWidgetUnits})
        widget->setPalette(palette);

    tableWidget_Params->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Resize modes can be set only for columns that exist, so this relies on the column count set
    // in BuildForm. Column 0 is fixed at 32 pixels, the width of the check box indicator in
    // AddRow, and column 1 takes the rest.
    QHeaderView* header = tableWidget_Params->horizontalHeader();
    header->setDefaultSectionSize(32);
    header->setSectionResizeMode(0, QHeaderView::Fixed);
    header->setSectionResizeMode(1, QHeaderView::Stretch);
    UpdateButtons();
}

// Creates and arranges the widgets; filling the lists and connecting the buttons is left to the
// constructor. The widgets end up as children within this form, so Qt deletes them with it and the
// member pointers own nothing.
void TCalculatedParamWin::BuildForm()
{
    setObjectName(QStringLiteral("TCalculatedParamWin"));
    setWindowModality(Qt::WindowModal);
    resize(808, 454);
    setFont(ResultFont(14));
    setWindowTitle(QStringLiteral("Вычисляемый параметр"));

    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setContentsMargins(0, 0, 0, 0);
    auto* title = new QLabel(QStringLiteral("Вычисляемый параметр"), this);
    title->setObjectName(QStringLiteral("labelTitle"));
    title->setFont(ResultFont(16));
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);

    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("frame"));
    frame->setFrameShape(QFrame::Box);
    frame->setFrameShadow(QFrame::Raised);
    auto* frameLayout = new QHBoxLayout(frame);
    frameLayout->setObjectName(QStringLiteral("horizontalLayout"));
    tableWidget_Params = new QTableWidget(frame);
    tableWidget_Params->setObjectName(QStringLiteral("tableWidget_Params"));
    tableWidget_Params->setColumnCount(2);
    tableWidget_Params->setFrameShape(QFrame::StyledPanel);
    tableWidget_Params->setFrameShadow(QFrame::Sunken);
    tableWidget_Params->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // One whole row at a time, which matches onClicked_Del removing just the current row.
    tableWidget_Params->setSelectionMode(QAbstractItemView::SingleSelection);
    tableWidget_Params->setSelectionBehavior(QAbstractItemView::SelectRows);
    tableWidget_Params->setWordWrap(false);
    // Though hidden, the horizontal header still governs the column widths, which the constructor
    // sets through it.
    tableWidget_Params->horizontalHeader()->hide();
    tableWidget_Params->verticalHeader()->hide();
    frameLayout->addWidget(tableWidget_Params);
    frameLayout->addWidget(ButtonColumn(frame, QStringLiteral("widget_3"), QStringLiteral("verticalLayout_2"),
        {{&toolButton_Del, QStringLiteral("toolButton_Del"), QStringLiteral(":/icons/onebit_32_minus_green.png"),
             QStringLiteral("Удалить параметр")},
            {&toolButton_DelNonMarked, QStringLiteral("toolButton_DelNonMarked"),
                QStringLiteral(":/icons/onebit_05_mr3.png"), QStringLiteral("Удалить неотмеченные параметры")},
            {&toolButton_DelAll, QStringLiteral("toolButton_DelAll"), QStringLiteral(":/icons/onebit_trash.png"),
                QStringLiteral("Удалить все параметры")}}));
    layout->addWidget(frame);

    auto* choice = new QFrame(this);
    choice->setObjectName(QStringLiteral("frame_2"));
    choice->setFrameShape(QFrame::Box);
    choice->setFrameShadow(QFrame::Raised);
    // The cap leaves the extra height of a larger form to the table above.
    choice->setMaximumHeight(200);
    auto* grid = new QGridLayout(choice);
    grid->setObjectName(QStringLiteral("gridLayout"));
    listWidgetUnits = FormList(choice, QStringLiteral("listWidgetUnits"));
    listWidgetUnits->setMinimumWidth(400);
    listWidgetU = FormList(choice, QStringLiteral("listWidgetU"));
    listWidgetU->setSelectionMode(QAbstractItemView::SingleSelection);
    listWidgetU->setSelectionBehavior(QAbstractItemView::SelectRows);
    listWidgetI = FormList(choice, QStringLiteral("listWidgetI"));
    grid->addWidget(listWidgetUnits, 0, 0);
    grid->addWidget(listWidgetU, 0, 1);
    grid->addWidget(listWidgetI, 0, 2);
    grid->addWidget(
        ButtonColumn(choice, QStringLiteral("widget_4"), QStringLiteral("verticalLayout_3"),
            {{&toolButton_Add, QStringLiteral("toolButton_Add"), QStringLiteral(":/icons/onebit_31_plus.png"),
                 QStringLiteral("Добавить выбранный параметр")},
                {&toolButton_AddMethrology, QStringLiteral("toolButton_AddMethrology"),
                    QStringLiteral(":/icons/onebit_add_test.png"), QStringLiteral("Добавить параметры для поверки")}}),
        0, 4);
    layout->addWidget(choice);
}

bool TCalculatedParamWin::SetParams(const int codes[CalcParamSlots])
{
    // Dropping the old rows first makes this a replacement and not a merge.
    tableWidget_Params->setRowCount(0);
    for (int k = 0; k < CalcParamSlots; ++k) {
        // Absent words leave no gap: present words in slots 0 and 2 become rows 0 and 1, and
        // GetParams returns them in slots 0 and 1. AddRow is called directly, so equal codes are
        // not merged here.
        if (codes[k] & CalcParam_Present)
            AddRow(codes[k]);
    }
    UpdateButtons();
    return tableWidget_Params->rowCount() > 0;
}

bool TCalculatedParamWin::GetParams(int codes[CalcParamSlots]) const
{
    // The caller's array must have room for CalcParamSlots words, as each one is written. With 3
    // rows, slots 0 to 2 get their codes and the following ones 0, which SetParams skips as not
    // present.
    const int rows = std::min(tableWidget_Params->rowCount(), CalcParamSlots);
    for (int k = 0; k < CalcParamSlots; ++k)
        codes[k] = k < rows ? GetRowCode(k) : 0;
    return true;
}

// Appends without looking for a duplicate or for room; AddParam checks both, and SetParams is
// bounded by its loop.
void TCalculatedParamWin::AddRow(TCalcParamCode code)
{
    const int row = tableWidget_Params->rowCount();
    tableWidget_Params->insertRow(row);
    auto* box = new QCheckBox(tableWidget_Params);
    box->setStyleSheet(QStringLiteral("QCheckBox::indicator{ width: 32px; height: 32px; }"));
    box->setChecked((code & CalcParam_Checked) != 0);
    tableWidget_Params->setCellWidget(row, 0, box);
    // The present flag is forced on, so a code that comes without it still makes a complete row.
    const TCalcParamCode present = code | CalcParam_Present;
    auto* item = new QTableWidgetItem(CalcParamText(present));
    // Only the identity bits of this word are read back. GetRowCode takes the tick from the check
    // box, so a click by the operator needs no update here.
    item->setData(Qt::UserRole, uint(present));
    tableWidget_Params->setItem(row, 1, item);
}

void TCalculatedParamWin::AddParam(TCalcParamCode code)
{
    for (int row = 0; row < tableWidget_Params->rowCount(); ++row) {
        // Flags outside the identity mask do not make a parameter a different one, so a repeated
        // parameter changes the tick of its row and adds nothing.
        if ((GetRowCode(row) & CalcParam_IdentityMask) == (code & CalcParam_IdentityMask)) {
            SetRowChecked(tableWidget_Params, row, (code & CalcParam_Checked) != 0);
            return;
        }
    }
    // In a full table a new parameter is dropped without a message, while one that is already
    // listed has been handled by the loop above.
    if (tableWidget_Params->rowCount() < CalcParamSlots)
        AddRow(code);
}

// Puts the word together from the stored identity, the present flag and the current state of the
// check box. A row without an item gives 0.
TCalcParamCode TCalculatedParamWin::GetRowCode(int row) const
{
    const QTableWidgetItem* item = row < 0 ? nullptr : tableWidget_Params->item(row, 1);
    if (!item)
        return 0;
    TCalcParamCode code = int(item->data(Qt::UserRole).toUInt() & CalcParam_IdentityMask) | CalcParam_Present;
    if (IsRowChecked(row))
        code |= CalcParam_Checked;
    return code;
}

// A row without a check box counts as unticked, so onClicked_DelNonMarked removes it.
bool TCalculatedParamWin::IsRowChecked(int row) const
{
    const QCheckBox* box = RowCheckBox(tableWidget_Params, row);
    return box && box->isChecked();
}

void TCalculatedParamWin::UpdateButtons()
{
    const bool rows = tableWidget_Params->rowCount() > 0;
    // Makes the first row current when none is, so that the delete button has a target. It must
    // come before the last line here, which reads currentRow again.
    if (rows && tableWidget_Params->currentRow() < 0)
        tableWidget_Params->setCurrentCell(0, 0);
    toolButton_DelNonMarked->setEnabled(rows);
    toolButton_DelAll->setEnabled(rows);
    toolButton_Del->setEnabled(rows && tableWidget_Params->currentRow() >= 0);
}

void TCalculatedParamWin::onClicked_Del()
{
    const int row = tableWidget_Params->currentRow();
    if (row >= 0)
        tableWidget_Params->removeRow(row);
    // When the last remaining row has gone, this disables all three delete buttons.
    UpdateButtons();
}

void TCalculatedParamWin::onClicked_DelNonMarked()
{
    // The index moves on only past a kept row, because removeRow shifts the next row into the same
    // place. With ticks on, off, off, on: row 0 stays, row 1 is removed twice, and the former
    // fourth row, now at 1, stays.
    for (int row = 0; row < tableWidget_Params->rowCount();) {
        if (IsRowChecked(row))
            ++row;
        else
            tableWidget_Params->removeRow(row);
    }
    UpdateButtons();
}

void TCalculatedParamWin::onClicked_DelAll()
{
    tableWidget_Params->clearContents();
    // This is what removes the rows; clearContents empties the cells but keeps the row count.
    tableWidget_Params->setRowCount(0);
    UpdateButtons();
}

void TCalculatedParamWin::onClicked_Add()
{
    // The chosen parameter arrives ticked; if it is already in the table, AddParam ticks its row
    // instead.
    const TCalcParamCode code
        = MakeCalcParam(listWidgetUnits->currentRow(), listWidgetU->currentRow(), listWidgetI->currentRow())
        | CalcParam_Checked;
    AddParam(code);
    UpdateButtons();
}

void TCalculatedParamWin::onClicked_AddMethrology()
{
    // Unticking everything first leaves the ticks to the verification set alone. The operator's
    // other rows stay in the table and still take up slots, so codes of the set that find no room
    // are dropped by AddParam.
    for (int row = 0; row < tableWidget_Params->rowCount(); ++row)
        SetRowChecked(tableWidget_Params, row, false);
    for (TCalcParamCode code : VerificationSet)
        AddParam(code);
    UpdateButtons();
}
