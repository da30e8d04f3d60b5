/*
 * Drives the update of an instrument's boards from one window. A search asks the main boards for
 * their type, the table then shows each board's current version beside that of the file picked for
 * it, and a run writes the chosen rows. The table itself holds state: version texts decide which
 * buttons work, and the picked file's path lies in the new-version cell. Long work runs on the GUI
 * thread and lets events through, so a busy flag keeps search and update apart, and a close in the
 * middle is remembered for later.
 */
#include "mainwindow.h"

#include "ui_mainwindow.h"

#include "boardquery.h"
#include "busynote.h"
#include "messagebox.h"
#include "questionbox.h"
#include "runcommand.h"
#include "tcpmodbus.h"
#include "updatearchive.h"
#include "updatefiledialog.h"
#include "updatefiles.h"
#include "updaterconfig.h"
#include "updaterstate.h"
#include "updaterun.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QEventLoopLocker>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

const QString MainWindow::ProgramVersion = QStringLiteral("1.35");

namespace {

const QString OkIcon = QStringLiteral(":/icons/onebit_34_ok.png");
const QString OpenIcon = QStringLiteral(":/icons/onebit_13_open.png");
// Has to equal the text ReadVersionFile returns on failure, because RowCanBeOpened recognises an
// unreadable module version by it.
const QString UnknownVersion = QStringLiteral("???");
const QString StartText = QStringLiteral("Запустить\nобновление");

const QString HeaderStyle = QStringLiteral(
    "QHeaderView { height: 40px; border-top: 1px solid #ecedef; border-bottom: 1px solid #b1b1b5; }"
    "QHeaderView::section:horizontal { height: 40px; border-style: none; border-left: 1px solid #ecedef; "
    "border-right: 1px solid #b1b1b5;background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 1 "
    "#EBEBEB, stop: 0 #FFFFFF); }");

void ShowWarning(const QString& text)
{
    ShowMessage(QMessageBox::Critical, QStringLiteral("Внимание!"), text, QStringLiteral("OK"));
}

} // namespace

MainWindow::MainWindow(QWidget* parent, const TUpdaterOptions& options)
    : QMainWindow(parent)
    , ui(std::make_unique<Ui::MainWindowClass>())
    , Options(options)
    , AppDir(QDir::cleanPath(
          options.ApplicationDir.isEmpty() ? QCoreApplication::applicationDirPath() : options.ApplicationDir))
{
    ui->setupUi(this);

    connect(ui->buttonClose, &QPushButton::clicked, this, &QWidget::close);
    // Nothing is chosen yet; UpdateStartButton enables it once a row is.
    ui->buttonUpdate->setEnabled(false);
    connect(ui->buttonUpdate, &QPushButton::clicked, this, &MainWindow::Update);
    connect(ui->buttonArchive, &QPushButton::clicked, this, &MainWindow::Archive);
    connect(ui->button_DeviceType, &QPushButton::clicked, this, &MainWindow::FindDevice);

    // A missing file leaves a configuration without devices; the search then finds nothing.
    UpdaterConfig.LoadFromFile(QDir(AppDir).filePath(UpdaterConfigFileName));

    QTableWidget* table = ui->tableWidget;
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setFocusPolicy(Qt::NoFocus);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setSectionResizeMode(Column_Name, QHeaderView::Stretch);
    // Runs through the column constants as consecutive numbers, so a column added between these
    // two gets the fixed width as well.
    for (int column = Column_Current; column <= Column_Select; ++column) {
        table->horizontalHeader()->setSectionResizeMode(column, QHeaderView::Fixed);
        table->horizontalHeader()->resizeSection(column, 90);
    }
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    // A style set in the form takes precedence; the built-in one only fills the gap.
    if (table->horizontalHeader()->styleSheet().isEmpty())
        table->horizontalHeader()->setStyleSheet(HeaderStyle);
    table->verticalHeader()->setDefaultSectionSize(36);

    ui->progressBar->reset();
    ui->label_Update->setText(QString());
    setWindowTitle(QStringLiteral("Обновление ПО приборов, версия ") + ProgramVersion);
    ui->label_Version->setText(QStringLiteral("v") + ProgramVersion);

    // A negative delay leaves the search to the operator's button. Even a delay of 0 waits for the
    // event loop, so the constructor finishes first.
    if (Options.SearchDelayMs >= 0)
        QTimer::singleShot(Options.SearchDelayMs, this, &MainWindow::FindDevice);
}

MainWindow::~MainWindow() = default;

// The folder of the archive unpacked last, or an empty text before the first one.
QString MainWindow::ExtractDir() const
{
    return Archives.empty() ? QString() : Archives.back()->Dir();
}

// A table row and a board of the selected device share the same index. Callers have to expect null
// when the device has no such board.
const Updater::TBoardRecord* MainWindow::RowBoard(int row) const
{
    return UpdaterConfig.Board(SelectedDevice, row);
}

// A missing cell reads as empty text, which the row checks treat as an unknown version.
QString MainWindow::CellText(int row, int column) const
{
    const QTableWidgetItem* item = ui->tableWidget->item(row, column);
    return item ? item->text() : QString();
}

// ---- Rows ----

void MainWindow::SetRowState(int row, int state)
{
    // The name cell is replaced as a whole, and the table deletes the item it held before. The
    // state is also kept as item data, since the icon alone cannot be read back.
    const Updater::TBoardRecord* board = RowBoard(row);
    auto item = new QTableWidgetItem(RowStateIcon(state), board ? board->Name : QString());
    item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    item->setData(RowStateRole, state);
    ui->tableWidget->setItem(row, Column_Name, item);
    // Redraws the row during long work, but also delivers clicks and close requests, so callers
    // can be re-entered here.
    QCoreApplication::processEvents();
}

// The cell widget is only a container that centres the button, so the button is looked up as its
// direct child. Null when the row has no such cell yet.
QPushButton* MainWindow::RowButton(int row, int column) const
{
    QWidget* cell = ui->tableWidget->cellWidget(row, column);
    return cell ? cell->findChild<QPushButton*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

// The toggle works inverted: checked means left out and shows no icon, unchecked means chosen and
// shows the OK icon.
bool MainWindow::IsRowChosen(int row) const
{
    const QPushButton* toggle = RowButton(row, Column_Select);
    return toggle && !toggle->isChecked();
}

void MainWindow::EnableRowButtons(bool enabled)
{
    // Only the enabled state changes here; the check state stays, so the operator's choices
    // survive a busy period.
    for (int row = 0; row < ui->tableWidget->rowCount(); ++row) {
        // Leaving the busy state gives back only what the row's versions allow.
        const bool openUsable = enabled && RowCanBeOpened(row);
        const bool toggleUsable = enabled && RowCanBeChosen(row);
        if (QPushButton* open = RowButton(row, Column_Open))
            open->setEnabled(openUsable);
        if (QPushButton* toggle = RowButton(row, Column_Select))
            toggle->setEnabled(toggleUsable);
    }
}

bool MainWindow::RowCanBeOpened(int row) const
{
    const QString current = CellText(row, Column_Current);
    return !current.isEmpty() && current != UnknownVersion;
}

bool MainWindow::RowCanBeChosen(int row) const
{
    return RowCanBeOpened(row) && !CellText(row, Column_New).isEmpty();
}

void MainWindow::UpdateStartButton()
{
    bool anyChosen = false;
    for (int row = 0; row < ui->tableWidget->rowCount() && !anyChosen; ++row)
        anyChosen = IsRowChosen(row);
    ui->buttonUpdate->setEnabled(anyChosen);
}

// The start button follows the chosen rows even while busy, so a caller that needs another state
// for it, or for the close button, has to set that after this call.
void MainWindow::SetBusy(bool busy)
{
    UpdaterBusy = busy;
    ui->buttonClose->setEnabled(!busy);
    ui->buttonArchive->setEnabled(!busy);
    ui->button_DeviceType->setEnabled(!busy);
    EnableRowButtons(!busy);
    UpdateStartButton();
}

// The row number is fixed in the click handler, so a cell must stay in the row it was made for.
// The toggle starts checked, which means not chosen, and drops the icon passed in.
QWidget* MainWindow::CreateRowButton(int row, bool isToggle, const QIcon& icon)
{
    auto cell = new QWidget();
    auto layout = new QHBoxLayout(cell);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setAlignment(Qt::AlignCenter);
    auto button = new QPushButton(cell);
    button->setIcon(icon);
    button->setFixedSize(36, 32);
    if (isToggle) {
        button->setCheckable(true);
        button->setChecked(true);
        button->setIcon(QIcon());
    }
    layout->addWidget(button);
    connect(button, &QPushButton::clicked, this,
        [this, button, row, isToggle]() { OnRowButtonClicked(button, row, isToggle); });
    return cell;
}

void MainWindow::OnRowButtonClicked(QPushButton* button, int row, bool isToggle)
{
    if (isToggle) {
        // The clicked signal arrives after the check state has flipped, so an unchecked button
        // here has just been chosen.
        button->setIcon(button->isChecked() ? QIcon() : QIcon(OkIcon));
        UpdateStartButton();
        return;
    }

    const Updater::TBoardRecord* board = RowBoard(row);
    if (!board)
        return;
    bool isModule = false;
    const QString pattern = FirmwareFilePattern(row, isModule);
    if (isModule && !TUpdateFiles::IsPlainFileName(board->File)) {
        qDebug() << "Module file is not a plain file name:" << board->File;
        return;
    }
    QString path;
    if (!OpenFileDialog(path, QStringLiteral("Открыть файл с прошивкой"), pattern, true))
        return;
    const QFileInfo info(path);
    // The name is compared with the row's pattern after the dialog as well, so that a file meant
    // for another board is not stored for this one.
    if (!TUpdateFiles::MatchesRowFile(info.fileName(), pattern, isModule)) {
        qDebug() << "Not the row's file:" << path << pattern;
        return;
    }
    if (!CheckSha256(path))
        return;
    // SetChosenFile uses this cell without testing it, so its callers have to make sure it exists.
    if (!ui->tableWidget->item(row, Column_New))
        return;
    // The empty folder marks a file picked on its own, for which ChosenRows falls back to the last
    // archive.
    SetChosenFile(row, path, NewVersionOfFile(info.absolutePath(), info.fileName(), isModule), QString());
    UpdateStartButton();
}

// Records a picked file in two places: the cell shows the version and carries the path, while the
// maps keep the version and the folder for the run. The text has to be set before
// UpdateRowButtons, which compares the two version cells and decides whether the row becomes
// chosen.
void MainWindow::SetChosenFile(int row, const QString& path, const QString& version, const QString& archiveDir)
{
    QTableWidgetItem* item = ui->tableWidget->item(row, Column_New);
    item->setText(version);
    item->setData(Qt::UserRole, path);
    ChosenVersions[row] = version;
    ChosenArchiveDirs[row] = archiveDir;
    ui->buttonUpdate->setEnabled(true);
    UpdateRowButtons(row);
}

QWidget* MainWindow::ShowBusyNote(const QString& text)
{
    return TBusyNote::Show(this, text);
}

// The window closes even in the middle of work. The flags ask that work to stop and tell its end
// that a close is waiting.
void MainWindow::closeEvent(QCloseEvent* event)
{
    if (UpdaterBusy) {
        UpdateAbort = true;
        ClosePending = true;
    }
    event->accept();
}

// ---- Device search and versions ----

void MainWindow::FindDevice()
{
    // The first search comes from a timer and may meet one the operator started.
    if (UpdaterBusy)
        return;
    ui->button_DeviceType->setText(QStringLiteral("Поиск прибора..."));
    SetBusy(true);
    // SetBusy has just greyed the close button, but closing is how the operator stops a search.
    ui->buttonClose->setEnabled(true);

    for (int d = 0; d < UpdaterConfig.DeviceCount; ++d) {
        const Updater::TDeviceRecord& device = UpdaterConfig.Devices[d];
        for (int b = 0; b < device.BoardCount; ++b) {
            // Tested between boards, so a stop takes effect after the current board's question has
            // ended.
            if (UpdateAbort) {
                EndStoppedSearch();
                return;
            }
            const Updater::TBoardRecord& board = device.Boards[b];
            // Only main boards are asked for their type, and the first one that names the expected
            // type decides the device.
            if (!board.Main)
                continue;
            qDebug() << "Try connect" << device.Name << board.Name;
            std::unique_ptr<TcpModbus> link = TBoardQuery::Link(&board, Options.Link);
            if (!TBoardQuery::AnswersAsType(*link, board.Type))
                continue;

            qDebug() << "Found: " << board.Type;
            SelectedDevice = d;
            MainBoardIndex = b;
            DeviceFound = true;
            QString serial;
            // The last word is the number: "SERIAL 123;" gives "123". ReplyWords returns at least
            // one word, so last() is valid even for an empty reply.
            if (link->SendStrCommand(QStringLiteral("SERIAL ?;"), serial))
                DeviceSerial = TBoardQuery::ReplyWords(serial).last();
            // Reading the versions opens a new link per board, the main board included, so this
            // one is given up first.
            link.reset();
            ui->button_DeviceType->setText(
                QStringLiteral("Прибор ") + device.Name + QStringLiteral("  № ") + DeviceSerial);
            FillModuleTable(true);
            SetBusy(false);
            ui->label_Update->setText(QString());
            return;
        }
    }

    // Nothing of an earlier search may stay writable once the unit is not found.
    ClearSearchResult();
    SetBusy(false);
    FillModuleTable(false);
    ui->button_DeviceType->setText(QStringLiteral("Прибор не найден!"));
}

// Ends a search that was asked to stop. With a close pending the stop flag stays set and the table
// is not filled again, because the window is going away.
void MainWindow::EndStoppedSearch()
{
    ClearSearchResult();
    SetBusy(false);
    if (!ClosePending) {
        // The stop request is used up; a new search must not end at once.
        UpdateAbort = false;
        FillModuleTable(false);
    }
    ui->button_DeviceType->setText(QStringLiteral("Прибор не найден!"));
}

// Works in separate passes: the cells are made first, then the versions are read, and the buttons
// come last because they depend on both version texts.
void MainWindow::FillModuleTable(bool announce)
{
    QTableWidget* table = ui->tableWidget;
    const int device = SelectedDevice;
    if (device != ShownDevice) {
        // Files chosen for another device's rows must not pass to this one's boards.
        table->setRowCount(0);
        ChosenVersions.clear();
        ChosenArchiveDirs.clear();
        ShownDevice = device;
    }
    const int count = UpdaterConfig.BoardCount(device);
    table->setRowCount(count);
    for (int row = 0; row < count; ++row) {
        const Updater::TBoardRecord& board = UpdaterConfig.Devices[device].Boards[row];
        auto name = new QTableWidgetItem(board.Name);
        name->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        table->setItem(row, Column_Name, name);
        // A new empty cell drops the version of an earlier search, so the row counts as unknown
        // until its board answers.
        auto current = new QTableWidgetItem();
        current->setTextAlignment(Qt::AlignCenter);
        table->setItem(row, Column_Current, current);
        // Created only when missing. A repeated search that finds the same device thus keeps the
        // files already picked and their paths.
        if (!table->item(row, Column_New))
            table->setItem(row, Column_New, new QTableWidgetItem());
        table->item(row, Column_New)->setTextAlignment(Qt::AlignCenter);
        if (!table->cellWidget(row, Column_Open))
            table->setCellWidget(row, Column_Open, CreateRowButton(row, false, QIcon(OpenIcon)));
        if (!table->cellWidget(row, Column_Select))
            table->setCellWidget(row, Column_Select, CreateRowButton(row, true, QIcon(OkIcon)));
    }
    if (announce) {
        ui->label_Update->show();
        ui->label_Update->setText(QStringLiteral("Считываю версии модулей..."));
    }
    for (int row = 0; row < count; ++row)
        ReadModuleVersion(row);
    for (int row = 0; row < count; ++row)
        UpdateRowButtons(row);
    // Choices may have changed with the versions.
    UpdateStartButton();
}

bool MainWindow::ReadModuleVersion(int row)
{
    const Updater::TBoardRecord* board = RowBoard(row);
    QTableWidgetItem* current = ui->tableWidget->item(row, Column_Current);
    if (!board || !current)
        return false;

    if (board->IsModule()) {
        if (!TUpdateFiles::IsPlainFileName(board->File)) {
            qDebug() << "Module file is not a plain file name:" << board->File;
            current->setText(UnknownVersion);
            return false;
        }
        current->setText(ReadVersionFile(AppDir, board->File));
        return true;
    }

    if (!DeviceFound) {
        current->setText(UnknownVersion);
        return false;
    }

    // Marks the row as being asked; the answer below clears the mark or turns it into an error.
    SetRowState(row, RowState_Question);
    QString version;
    if (!TBoardQuery::AskVersion(*board, Options.Link, version)) {
        current->setText(UnknownVersion);
        SetRowState(row, RowState_Error);
        return false;
    }
    // A reply may hold values but none for this board's processor. The cell then keeps its text,
    // and if that is empty the row cannot be opened.
    if (!version.isEmpty())
        current->setText(version);
    SetRowState(row, RowState_None);
    return true;
}

void MainWindow::UpdateRowButtons(int row)
{
    // Versions compare as numbers; a text that is not one reads as 0.
    const float currentVersion = CellText(row, Column_Current).trimmed().toFloat();
    const float newVersion = CellText(row, Column_New).trimmed().toFloat();
    const bool canBeChosen = RowCanBeChosen(row);
    // Current 1.2 and new 1.3 leave the toggle unchecked, so the row is chosen. With 1.3 on both
    // sides it is checked and left out, yet it stays enabled and the operator can still choose it.
    const bool upToDate = !canBeChosen || currentVersion >= newVersion;

    if (QPushButton* toggle = RowButton(row, Column_Select)) {
        toggle->setEnabled(canBeChosen);
        // A programmatic change does not emit clicked, so OnRowButtonClicked does not run and the
        // icon has to be set here too.
        toggle->setChecked(upToDate);
        toggle->setIcon(upToDate ? QIcon() : QIcon(OkIcon));
    }
    if (QPushButton* open = RowButton(row, Column_Open))
        open->setEnabled(RowCanBeOpened(row));
}

// ---- Update files ----

bool MainWindow::OpenFileDialog(QString& path, const QString& caption, const QString& filter, bool firmwareStart)
{
    return TUpdateFileDialog::Open(this, Options, AppDir, path, caption, filter, firmwareStart);
}

// Gives an empty pattern when no device is selected or the row has no board; Archive skips such
// rows.
QString MainWindow::FirmwareFilePattern(int row, bool& isModule) const
{
    isModule = false;
    const Updater::TDeviceRecord* device = UpdaterConfig.Device(SelectedDevice);
    const Updater::TBoardRecord* board = RowBoard(row);
    if (!device || !board)
        return QString();
    return TUpdateFiles::FirmwareFilePattern(device->IdDev, *board, &isModule);
}

// A module's version stands in the ".ver" file beside it, while firmware carries its version in
// the file name, taken here without any folder part.
QString MainWindow::NewVersionOfFile(const QString& dir, const QString& fileName, bool isModule)
{
    if (isModule)
        return ReadVersionFile(dir, fileName);
    return TUpdateFiles::FirmwareVersionOfName(QFileInfo(fileName).fileName());
}

QByteArray MainWindow::FileSha256(const QString& path)
{
    const QByteArray digest = TUpdateFiles::FileSha256(path);
    if (digest.isEmpty())
        ShowWarning(QStringLiteral("Не могу открыть прошивку ") + path.section(QLatin1Char('/'), -1));
    return digest;
}

// Compares the file's digest with the certificate file that belongs to it. A missing certificate
// and one that does not match each give the operator a warning of their own and return false.
bool MainWindow::CheckSha256(const QString& path)
{
    const QString name = path.section(QLatin1Char('/'), -1);
    const QByteArray digest = FileSha256(path);
    QFile signatureFile(TUpdateFiles::SignatureFileName(path));
    if (!signatureFile.open(QIODevice::ReadOnly)) {
        ShowWarning(QStringLiteral("Не найден сертификат ") + name + QStringLiteral(".sha256"));
        return false;
    }
    const QByteArray signature = signatureFile.readAll();
    signatureFile.close();
    if (!TUpdateFiles::DigestMatches(digest, signature)) {
        ShowWarning(QStringLiteral("Не соответствует сертификат ") + name + QStringLiteral(".sha256"));
        return false;
    }
    return true;
}

void MainWindow::Archive()
{
    QString zipPath;
    if (!OpenFileDialog(zipPath, QStringLiteral("Открыть архив с прошивками"), QStringLiteral("*.zip"), false))
        return;
    // Owned here, so the note is deleted on every way out of the function.
    std::unique_ptr<QWidget> note(ShowBusyNote(QStringLiteral("Идет анализ архива. Пожалуйста подождите...")));

    auto archive = std::make_unique<TUpdateArchive>();
    if (!archive->Extract(zipPath)) {
        note->close();
        return;
    }
    // The folder and the entry list are taken out first, since the pointer is empty after the
    // move. The archive object joins the list because the rows keep paths into its folder after
    // this function ends.
    const QString dir = archive->Dir();
    const QList<TUpdateArchive::TEntry> entries = archive->Entries();
    Archives.push_back(std::move(archive));

    for (int row = 0; row < ui->tableWidget->rowCount(); ++row) {
        bool isModule = false;
        const QString pattern = FirmwareFilePattern(row, isModule);
        const Updater::TBoardRecord* board = RowBoard(row);
        if (pattern.isEmpty() || !board || (isModule && !TUpdateFiles::IsPlainFileName(board->File)))
            continue;
        for (const TUpdateArchive::TEntry& entry : entries) {
            // Folders and the certificate files themselves are not update files and need no check
            // of their own.
            if (!entry.IsFile || entry.Path.contains(QStringLiteral(".sha256")))
                continue;
            const QString fullPath = dir + QLatin1Char('/') + entry.Path;
            const QString entryName = QFileInfo(entry.Path).fileName();
            if (!TUpdateFiles::MatchesRowFile(entryName, pattern, isModule)) {
                // Every file of an update must be signed; the operator hears of one that is not.
                CheckSha256(fullPath);
                continue;
            }
            // For a module, a dot anywhere in the entry's path rules it out, folder names
            // included: "mod" can be taken, "mod.ver" cannot.
            if (!CheckSha256(fullPath) || (isModule && entry.Path.contains(QLatin1Char('.'))))
                continue;
            if (!ui->tableWidget->item(row, Column_New))
                continue;
            // If several entries fit one row, the last one stays, as each call overwrites the one
            // before.
            SetChosenFile(row, fullPath, NewVersionOfFile(dir, entry.Path, isModule), dir);
        }
    }
    // SetChosenFile enables the start button in any case; this sets it back when no file was newer
    // than its board's version.
    UpdateStartButton();
    note->close();
}

// ---- Update run ----

void MainWindow::onWriteBlock(int index)
{
    ui->progressBar->setValue(index);
}

QList<TUpdateRow> MainWindow::ChosenRows() const
{
    QList<TUpdateRow> rows;
    for (int row = 0; row < ui->tableWidget->rowCount(); ++row) {
        const Updater::TBoardRecord* board = RowBoard(row);
        // All three are needed: a board behind the row, a picked file's version in the cell, and a
        // toggle left in the chosen state.
        if (!board || CellText(row, Column_New).isEmpty() || !IsRowChosen(row))
            continue;
        // A row without a remembered version can never read back as updated.
        const auto chosen = ChosenVersions.find(row);
        // A file chosen on its own brings no folder: its module comes from the archive unpacked last.
        const auto archive = ChosenArchiveDirs.find(row);
        const QString archiveDir
            = archive != ChosenArchiveDirs.end() && !archive->second.isEmpty() ? archive->second : ExtractDir();
        rows.append({row, *board, ui->tableWidget->item(row, Column_New)->data(Qt::UserRole).toString(),
            chosen != ChosenVersions.end() ? chosen->second : QString(), archiveDir});
    }
    return rows;
}

void MainWindow::ShowReadBackVersion(int row, const QString& version, bool answered)
{
    QTableWidgetItem* current = ui->tableWidget->item(row, Column_Current);
    if (!current)
        return;
    if (!answered)
        current->setText(UnknownVersion);
    else if (!version.isEmpty())
        current->setText(version);
    UpdateRowButtons(row);
}

void MainWindow::Update()
{
    // The same button starts and cancels. A click during a run arrives here through the events the
    // run lets in; it records the stop request once and greys the button.
    if (UpdaterBusy) {
        if (!UpdateAbort) {
            UpdateAbort = true;
            ui->buttonUpdate->setEnabled(false);
        }
        return;
    }

    // Keeps the program running after a close during the run until its final message is answered.
    QEventLoopLocker keepRunning;
    // Clears a stop request left from earlier work, so that the new run does not start out as
    // cancelled.
    UpdateAbort = false;
    SetBusy(true);
    ui->buttonUpdate->setText(QStringLiteral("Отмена"));
    // Has to follow SetBusy, which sets the button by the chosen rows; it serves as the cancel
    // button during the run.
    ui->buttonUpdate->setEnabled(true);
    const int rowCount = ui->tableWidget->rowCount();
    for (int row = 0; row < rowCount; ++row)
        SetRowState(row, RowState_None);
    ui->progressBar->show();
    ui->label_Update->show();
    ui->label_Update->setText(QString());

    // Lives only for this call, and its signal connections end with it, so a second update does
    // not report twice.
    TUpdateRun run(Options, AppDir);
    connect(&run, &TUpdateRun::RowStateChanged, this, &MainWindow::SetRowState);
    connect(&run, &TUpdateRun::StatusChanged, ui->label_Update, &QLabel::setText);
    connect(&run, &TUpdateRun::WriteStarted, this, [this](int size) {
        // The bar is reset for each write and takes its range from the announced size;
        // onWriteBlock then moves it by block index.
        ui->progressBar->reset();
        ui->progressBar->setMaximum(size);
    });
    connect(&run, &TUpdateRun::BlockWritten, this, &MainWindow::onWriteBlock);
    connect(&run, &TUpdateRun::VersionRead, this, &MainWindow::ShowReadBackVersion);
    connect(&run, &TUpdateRun::Warning, this, ShowWarning);
    // Told after the run's own message, which says that the update failed.
    QStringList unrestored;
    connect(&run, &TUpdateRun::RestoreFailed, this, [&unrestored](const QString& text) { unrestored << text; });
    // The rows are collected before the run begins, so version cells changed during it do not
    // alter the list being worked on.
    const bool allUpdated = run.Run(ChosenRows());

    UpdateAbort = false;
    ui->buttonUpdate->setText(StartText);
    ui->label_Update->hide();
    ui->progressBar->hide();
    // Enables the buttons again according to the versions now in the table, before any of the
    // closing messages appears.
    SetBusy(false);

    if (allUpdated) {
        if (QuestionBox(QStringLiteral("Информация"),
                QStringLiteral("Все модули успешно обновлены!\nПрибор необходимо перезагрузить"), TYesAnswer::KeepsData)
            == QMessageBox::Yes)
            RunCommand(QStringLiteral("sudo"), {QStringLiteral("reboot")});
    } else {
        ShowMessage(QMessageBox::Critical, QStringLiteral("Информация"), QStringLiteral("Произошла ошибка обновления!"),
            QStringLiteral("OK"));
    }
    for (const QString& text : unrestored)
        ShowWarning(text);
    // Carries out a close requested during the run, now that its messages have been answered.
    if (ClosePending)
        close();
}
