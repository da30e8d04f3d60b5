#include "mainwindow.h"

#include "ui_mainwindow.h"

#include "messagebox.h"
#include "questionbox.h"
#include "runcommand.h"
#include "tcpmodbus.h"
#include "updatearchive.h"
#include "updatefiles.h"
#include "updaterconfig.h"
#include "updaterstate.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QEventLoop>
#include <QEventLoopLocker>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSysInfo>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

const QString MainWindow::ProgramVersion = QStringLiteral("1.35");

namespace {

const QString OkIcon = QStringLiteral(":/icons/onebit_34_ok.png");
const QString OpenIcon = QStringLiteral(":/icons/onebit_13_open.png");
const QString UnknownVersion = QStringLiteral("???");
const QString StartText = QStringLiteral("Запустить\nобновление");

const QString HeaderStyle = QStringLiteral(
    "QHeaderView { height: 40px; border-top: 1px solid #ecedef; border-bottom: 1px solid #b1b1b5; }"
    "QHeaderView::section:horizontal { height: 40px; border-style: none; border-left: 1px solid #ecedef; "
    "border-right: 1px solid #b1b1b5;background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 1 "
    "#EBEBEB, stop: 0 #FFFFFF); }");

QIcon RowStateIcon(int state)
{
    switch (state) {
    case RowState_Question:
        return QIcon(QStringLiteral(":/icons/onebit_37_question.png"));
    case RowState_Ok:
        return QIcon(OkIcon);
    case RowState_Error:
        return QIcon(QStringLiteral(":/icons/onebit_33_cancel.png"));
    case RowState_Writing:
        return QIcon(QStringLiteral(":/icons/onebit_20_lighting.png"));
    default:
        return QIcon();
    }
}

// Board replies are words separated by single blanks and end with ";".
QStringList ReplyWords(QString reply)
{
    return reply.remove(QLatin1Char(';')).split(QLatin1Char(' '));
}

QString TypeWord(const QString& reply)
{
    const QStringList words = ReplyWords(reply);
    return words.size() >= 2 ? words.at(1) : QString();
}

bool IsSlowRebootingBoard(const QString& type)
{
    return type == QStringLiteral("Brenlet") || type.contains(QStringLiteral("QUELLON"));
}

void ShowWarning(const QString& text)
{
    ShowMessage(QMessageBox::Critical, QStringLiteral("Внимание!"), text, QStringLiteral("OK"));
}

} // namespace

QString ReadVersionFile(const QString& dir, const QString& name)
{
    qDebug() << "Try get ver" << dir << name;
    const QString path = QDir::cleanPath(dir) + QLatin1Char('/') + name + QStringLiteral(".ver");
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        return QString::fromUtf8(file.readAll());
    qDebug() << file.errorString();
    QMessageBox box(QMessageBox::Critical, QStringLiteral("test"), path + QStringLiteral(": ") + file.errorString(),
        QMessageBox::Ok);
    ExecTrackedMessageBox(&box);
    return UnknownVersion;
}

MainWindow::MainWindow(QWidget* parent, const TUpdaterOptions& options)
    : QMainWindow(parent)
    , ui(std::make_unique<Ui::MainWindowClass>())
    , Options(options)
    , AppDir(QDir::cleanPath(
          options.ApplicationDir.isEmpty() ? QCoreApplication::applicationDirPath() : options.ApplicationDir))
{
    ui->setupUi(this);

    connect(ui->buttonClose, &QPushButton::clicked, this, &QWidget::close);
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
    for (int column = Column_Current; column <= Column_Select; ++column) {
        table->horizontalHeader()->setSectionResizeMode(column, QHeaderView::Fixed);
        table->horizontalHeader()->resizeSection(column, 90);
    }
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    if (table->horizontalHeader()->styleSheet().isEmpty())
        table->horizontalHeader()->setStyleSheet(HeaderStyle);
    table->verticalHeader()->setDefaultSectionSize(36);

    ui->progressBar->reset();
    ui->label_Update->setText(QString());
    setWindowTitle(QStringLiteral("Обновление ПО приборов, версия ") + ProgramVersion);
    ui->label_Version->setText(QStringLiteral("v") + ProgramVersion);

    if (Options.SearchDelayMs >= 0)
        QTimer::singleShot(Options.SearchDelayMs, this, &MainWindow::FindDevice);
}

MainWindow::~MainWindow() = default;

QString MainWindow::ExtractDir() const
{
    return Archives.empty() ? QString() : Archives.back()->Dir();
}

const Updater::TBoardRecord* MainWindow::RowBoard(int row) const
{
    return UpdaterConfig.Board(SelectedDevice, row);
}

QString MainWindow::CellText(int row, int column) const
{
    const QTableWidgetItem* item = ui->tableWidget->item(row, column);
    return item ? item->text() : QString();
}

// ---- Rows ----

void MainWindow::SetRowState(int row, int state)
{
    const Updater::TBoardRecord* board = RowBoard(row);
    auto item = new QTableWidgetItem(RowStateIcon(state), board ? board->Name : QString());
    item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    item->setData(RowStateRole, state);
    ui->tableWidget->setItem(row, Column_Name, item);
    QCoreApplication::processEvents();
}

QPushButton* MainWindow::RowButton(int row, int column) const
{
    QWidget* cell = ui->tableWidget->cellWidget(row, column);
    return cell ? cell->findChild<QPushButton*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

bool MainWindow::IsRowChosen(int row) const
{
    const QPushButton* toggle = RowButton(row, Column_Select);
    return toggle && !toggle->isChecked();
}

void MainWindow::EnableRowButtons(bool enabled)
{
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

void MainWindow::SetBusy(bool busy)
{
    UpdaterBusy = busy;
    ui->buttonClose->setEnabled(!busy);
    ui->buttonArchive->setEnabled(!busy);
    ui->button_DeviceType->setEnabled(!busy);
    EnableRowButtons(!busy);
    UpdateStartButton();
}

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
    if (!TUpdateFiles::MatchesRowFile(info.fileName(), pattern, isModule)) {
        qDebug() << "Not the row's file:" << path << pattern;
        return;
    }
    if (!CheckSha256(path))
        return;
    if (!ui->tableWidget->item(row, Column_New))
        return;
    SetChosenFile(row, path, NewVersionOfFile(info.absolutePath(), info.fileName(), isModule));
    UpdateStartButton();
}

void MainWindow::SetChosenFile(int row, const QString& path, const QString& version)
{
    QTableWidgetItem* item = ui->tableWidget->item(row, Column_New);
    item->setText(version);
    item->setData(Qt::UserRole, path);
    ChosenVersions[row] = version;
    ui->buttonUpdate->setEnabled(true);
    UpdateRowButtons(row);
}

QWidget* MainWindow::ShowBusyNote(const QString& text)
{
    auto note = new QWidget(this);
    note->resize(400, 60);
    const QPoint centre = geometry().center();
    note->move(centre.x() - 200, centre.y() - 30);
    note->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    note->setWindowModality(Qt::ApplicationModal);
    auto layout = new QVBoxLayout(note);
    layout->setAlignment(Qt::AlignCenter);
    auto label = new QLabel(text, note);
    label->setFont(font());
    layout->addWidget(label);
    note->show();
    QCoreApplication::processEvents();
    return note;
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (UpdaterBusy) {
        UpdateAbort = true;
        ClosePending = true;
    }
    event->accept();
}

// ---- Device search and versions ----

TcpModbus* MainWindow::CreateBoardLink(int device, int board)
{
    const Updater::TBoardRecord* record = UpdaterConfig.Board(device, board);
    if (!record)
        return new TcpModbus(this, QString(), 0, 0, Options.Link);
    return new TcpModbus(this, record->Ip, record->Port, record->MBAddr, Options.Link);
}

void MainWindow::FindDevice()
{
    // The first search comes from a timer and may meet one the operator started.
    if (UpdaterBusy)
        return;
    ui->button_DeviceType->setText(QStringLiteral("Поиск прибора..."));
    SetBusy(true);
    ui->buttonClose->setEnabled(true);

    for (int d = 0; d < UpdaterConfig.DeviceCount; ++d) {
        const Updater::TDeviceRecord& device = UpdaterConfig.Devices[d];
        for (int b = 0; b < device.BoardCount; ++b) {
            if (UpdateAbort) {
                EndStoppedSearch();
                return;
            }
            const Updater::TBoardRecord& board = device.Boards[b];
            if (!board.Main)
                continue;
            qDebug() << "Try connect" << device.Name << board.Name;
            std::unique_ptr<TcpModbus> link(CreateBoardLink(d, b));
            if (!link->Connect())
                continue;
            QString reply;
            if (!link->SendStrCommand(QStringLiteral("DEVICETYPE ?;"), reply))
                continue;
            const QString word = TypeWord(reply);
            qDebug() << "FindMainBoard" << word;
            if (word != board.Type)
                continue;

            qDebug() << "Found: " << word;
            SelectedDevice = d;
            MainBoardIndex = b;
            DeviceFound = true;
            QString serial;
            if (link->SendStrCommand(QStringLiteral("SERIAL ?;"), serial))
                DeviceSerial = ReplyWords(serial).last();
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

void MainWindow::FillModuleTable(bool announce)
{
    QTableWidget* table = ui->tableWidget;
    const int device = SelectedDevice;
    if (device != ShownDevice) {
        // Files chosen for another device's rows must not pass to this one's boards.
        table->setRowCount(0);
        ChosenVersions.clear();
        ShownDevice = device;
    }
    const int count = UpdaterConfig.BoardCount(device);
    table->setRowCount(count);
    for (int row = 0; row < count; ++row) {
        const Updater::TBoardRecord& board = UpdaterConfig.Devices[device].Boards[row];
        auto name = new QTableWidgetItem(board.Name);
        name->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        table->setItem(row, Column_Name, name);
        auto current = new QTableWidgetItem();
        current->setTextAlignment(Qt::AlignCenter);
        table->setItem(row, Column_Current, current);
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
        ReadModuleVersion(row, false);
    for (int row = 0; row < count; ++row)
        UpdateRowButtons(row);
    // Choices may have changed with the versions.
    UpdateStartButton();
}

bool MainWindow::ReadModuleVersion(int row, bool afterWrite, QString* version)
{
    QString scratch;
    QString& read = version ? *version : scratch;
    read.clear();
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
        const QString text = ReadVersionFile(AppDir, board->File);
        current->setText(text);
        if (text != UnknownVersion)
            read = text;
        return true;
    }

    if (!DeviceFound) {
        current->setText(UnknownVersion);
        return false;
    }

    SetRowState(row, RowState_Question);
    std::unique_ptr<TcpModbus> link(CreateBoardLink(SelectedDevice, row));
    QString reply;
    if (link->Connect() && link->SendStrCommand(QStringLiteral("VER ?;"), reply)) {
        const QStringList words = ReplyWords(reply);
        if (words.size() < 2) {
            // A reply without any value says nothing about the board's version.
            current->setText(UnknownVersion);
            SetRowState(row, RowState_Error);
            return false;
        }
        if (words.size() < 3)
            read = words.at(1);
        else if (board->IdCPU + 1 >= 1 && board->IdCPU + 1 < words.size())
            read = words.at(board->IdCPU + 1);
        if (!read.isEmpty())
            current->setText(read);
        if (afterWrite) {
            const auto chosen = ChosenVersions.find(row);
            const bool matches = !read.isEmpty() && chosen != ChosenVersions.end() && read == chosen->second;
            SetRowState(row, matches ? RowState_Ok : RowState_Error);
            UpdateRowButtons(row);
        } else {
            SetRowState(row, RowState_None);
        }
        return true;
    }
    current->setText(UnknownVersion);
    SetRowState(row, RowState_Error);
    return false;
}

void MainWindow::UpdateRowButtons(int row)
{
    // Versions compare as numbers; a text that is not one reads as 0.
    const float currentVersion = CellText(row, Column_Current).trimmed().toFloat();
    const float newVersion = CellText(row, Column_New).trimmed().toFloat();
    const bool canBeChosen = RowCanBeChosen(row);
    const bool upToDate = !canBeChosen || currentVersion >= newVersion;

    if (QPushButton* toggle = RowButton(row, Column_Select)) {
        toggle->setEnabled(canBeChosen);
        toggle->setChecked(upToDate);
        toggle->setIcon(upToDate ? QIcon() : QIcon(OkIcon));
    }
    if (QPushButton* open = RowButton(row, Column_Open))
        open->setEnabled(RowCanBeOpened(row));
}

// ---- Update files ----

bool MainWindow::OpenFileDialog(QString& path, const QString& caption, const QString& filter, bool firmwareStart)
{
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs, true);
    QFileDialog dialog(this, caption, QString(), filter);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setFont(QFont(QStringLiteral("Liberation Sans"), 13));
    dialog.setViewMode(QFileDialog::List);
    dialog.setLabelText(QFileDialog::LookIn, QStringLiteral("Путь"));
    dialog.setLabelText(QFileDialog::FileName, QStringLiteral("Имя файла"));
    dialog.setLabelText(QFileDialog::FileType, QStringLiteral("Тип файла"));
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Открыть"));
    dialog.setLabelText(QFileDialog::Reject, QStringLiteral("Отмена"));

    QString startDir = firmwareStart ? QDir::cleanPath(AppDir + QStringLiteral("/firmware")) : AppDir;
    const QString media
        = QSysInfo::machineHostName() == Options.RpiHostName ? Options.RpiMediaDir : Options.OtherMediaDir;
    const QDir mediaDir(media);
    if (mediaDir.exists()
        && !mediaDir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System).isEmpty())
        startDir = media;
    dialog.setSidebarUrls({QUrl::fromLocalFile(startDir)});
    dialog.setDirectory(startDir);

    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    path = dialog.selectedFiles().constFirst();
    return true;
}

QString MainWindow::FirmwareFilePattern(int row, bool& isModule) const
{
    isModule = false;
    const Updater::TDeviceRecord* device = UpdaterConfig.Device(SelectedDevice);
    const Updater::TBoardRecord* board = RowBoard(row);
    if (!device || !board)
        return QString();
    return TUpdateFiles::FirmwareFilePattern(device->IdDev, *board, &isModule);
}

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
    std::unique_ptr<QWidget> note(ShowBusyNote(QStringLiteral("Идет анализ архива. Пожалуйста подождите...")));

    auto archive = std::make_unique<TUpdateArchive>();
    if (!archive->Extract(zipPath)) {
        note->close();
        return;
    }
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
            if (!entry.IsFile || entry.Path.contains(QStringLiteral(".sha256")))
                continue;
            const QString fullPath = dir + QLatin1Char('/') + entry.Path;
            const QString entryName = QFileInfo(entry.Path).fileName();
            if (!TUpdateFiles::MatchesRowFile(entryName, pattern, isModule)) {
                // Every file of an update must be signed; the operator hears of one that is not.
                CheckSha256(fullPath);
                continue;
            }
            if (!CheckSha256(fullPath) || (isModule && entry.Path.contains(QLatin1Char('.'))))
                continue;
            if (!ui->tableWidget->item(row, Column_New))
                continue;
            SetChosenFile(row, fullPath, NewVersionOfFile(dir, entry.Path, isModule));
        }
    }
    UpdateStartButton();
    note->close();
}

// ---- Update run ----

void MainWindow::onWriteBlock(int index)
{
    ui->progressBar->setValue(index);
}

bool MainWindow::WaitForBoard(int row)
{
    const Updater::TBoardRecord* board = RowBoard(row);
    if (!board)
        return false;
    std::unique_ptr<TcpModbus> link(CreateBoardLink(SelectedDevice, row));
    for (int attempt = 0; attempt < Options.BoardWaitAttempts; ++attempt) {
        if (UpdateAbort)
            return false;
        qDebug() << "WaitReboot" << attempt;
        QString reply;
        if (link->Connect() && link->SendStrCommand(QStringLiteral("DEVICETYPE ?;"), reply)) {
            const QString word = TypeWord(reply);
            qDebug() << "WaitReboot" << reply << word;
            if (word == board->Type)
                return true;
        }
        if (!Pause(Options.BoardWaitPauseMs))
            return false;
    }
    return false;
}

bool MainWindow::Pause(int ms)
{
    if (ms > 0) {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return !UpdateAbort;
}

bool MainWindow::InstallSoftwareModule(int row)
{
    const Updater::TBoardRecord* board = RowBoard(row);
    const QTableWidgetItem* item = ui->tableWidget->item(row, Column_New);
    if (!board || !item)
        return false;
    if (!TUpdateFiles::IsPlainFileName(board->File) || !TUpdateFiles::IsSafeRelativePath(board->Folder)) {
        qDebug() << "Module file or folder leaves its directory:" << board->File << board->Folder;
        return false;
    }
    if (ExtractDir().isEmpty()) {
        qDebug() << "No archive unpacked for" << board->Name;
        return false;
    }
    const QString source = QDir::cleanPath(ExtractDir() + QLatin1Char('/') + board->Folder);
    const QString destination = AppDir;

    // What is installed must be the file whose signature was accepted when it was chosen.
    QFile signatureFile(TUpdateFiles::SignatureFileName(item->data(Qt::UserRole).toString()));
    const QByteArray signature = signatureFile.open(QIODevice::ReadOnly) ? signatureFile.readAll() : QByteArray();
    if (!TUpdateFiles::DigestMatches(TUpdateFiles::FileSha256(source + QLatin1Char('/') + board->File), signature)) {
        qDebug() << "Signature does not match" << source + QLatin1Char('/') + board->File;
        return false;
    }
    // Every file of the folder is installed, so every one must carry its own matching signature.
    const QString unsignedText = TUpdateFiles::UnsignedFileText(source);
    if (!unsignedText.isEmpty()) {
        ShowWarning(unsignedText);
        return false;
    }
    if (!CopyDir(source, destination)) {
        qDebug() << "Cannot copy " << source << " to " << destination << "\n";
        return false;
    }
    const QString installed = QDir::cleanPath(AppDir + QLatin1Char('/') + board->File);
    if (!TUpdateFiles::DigestMatches(TUpdateFiles::FileSha256(installed), signature)) {
        qDebug() << "Installed file does not match its signature" << installed;
        return false;
    }
    return RunCommand(QStringLiteral("sudo"), {QStringLiteral("chmod"), QStringLiteral("755"), installed});
}

bool MainWindow::BackupApplication()
{
    return CopyDir(AppDir, QDir::cleanPath(AppDir + QStringLiteral("/update.old")));
}

bool MainWindow::UpdateModuleRow(int row, bool& allUpdated)
{
    const Updater::TBoardRecord* board = RowBoard(row);
    ui->label_Update->setText(board->Name + QStringLiteral(". Обновление..."));
    SetRowState(row, RowState_Writing);
    if (!InstallSoftwareModule(row)) {
        allUpdated = false;
        SetRowState(row, RowState_Error);
        return false;
    }
    QString installed;
    ReadModuleVersion(row, true, &installed);
    UpdateRowButtons(row);
    if (installed.isEmpty() || installed != ChosenVersions[row]) {
        allUpdated = false;
        SetRowState(row, RowState_Error);
        return true;
    }
    SetRowState(row, RowState_Ok);
    return true;
}

bool MainWindow::UpdateFirmwareRow(int row, bool& allUpdated)
{
    const Updater::TBoardRecord* board = RowBoard(row);
    const QString path = ui->tableWidget->item(row, Column_New)->data(Qt::UserRole).toString();
    auto passOver = [&](const char* reason) {
        qDebug() << reason << path;
        SetRowState(row, RowState_Error);
        allUpdated = false;
        return true;
    };
    if (!DeviceFound)
        return passOver("Unit not found, not writing");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return passOver("Cannot open firmware");
    const QByteArray image = file.readAll();
    file.close();
    if (image.isEmpty())
        return passOver("Empty firmware");
    // The bytes about to be written are checked, not only the file as it was when chosen.
    if (!TUpdateFiles::HasValidSignature(image, TUpdateFiles::SignatureFileName(path)))
        return passOver("Firmware does not match its signature");

    ui->progressBar->reset();
    ui->progressBar->setMaximum(int(image.size()));
    WaitForBoard(row);

    std::unique_ptr<TcpModbus> link(CreateBoardLink(SelectedDevice, row));
    if (!link->Connect()) {
        link.reset();
        return passOver("Cannot connect to write");
    }
    connect(link.get(), &TcpModbus::onWriteBlock, this, &MainWindow::onWriteBlock);
    SetRowState(row, RowState_Writing);
    ui->label_Update->setText(board->Name + QStringLiteral(". Обновление..."));
    if (!link->WriteFirmware(image, board->IdCPU, TcpModbus::DefaultBlockLimit)) {
        allUpdated = false;
        SetRowState(row, RowState_Error);
        return false;
    }
    ui->label_Update->setText(board->Name + QStringLiteral(". Ожидание перезагрузки..."));
    link.reset();
    if (!Pause(IsSlowRebootingBoard(board->Type) ? Options.LongRebootWaitMs : Options.ShortRebootWaitMs)
        || !WaitForBoard(row)) {
        allUpdated = false;
        SetRowState(row, RowState_Error);
        return true;
    }
    // A board that came back with another version than the one written has not been updated.
    QString running;
    if (!ReadModuleVersion(row, true, &running) || running.isEmpty() || running != ChosenVersions[row])
        allUpdated = false;
    return true;
}

void MainWindow::Update()
{
    if (UpdaterBusy) {
        if (!UpdateAbort) {
            UpdateAbort = true;
            ui->buttonUpdate->setEnabled(false);
        }
        return;
    }

    // Keeps the program running after a close during the run until its final message is answered.
    QEventLoopLocker keepRunning;
    UpdateAbort = false;
    SetBusy(true);
    ui->buttonUpdate->setText(QStringLiteral("Отмена"));
    ui->buttonUpdate->setEnabled(true);
    const int rowCount = ui->tableWidget->rowCount();
    for (int row = 0; row < rowCount; ++row)
        SetRowState(row, RowState_None);
    ui->progressBar->show();
    ui->label_Update->show();
    ui->label_Update->setText(QString());

    // The backup comes first, so that it holds the version being replaced.
    ui->label_Update->setText(QStringLiteral("Создаю резервную копию..."));
    QCoreApplication::processEvents();
    bool allUpdated = true;
    if (!BackupApplication()) {
        qDebug() << "Backup failed; nothing is installed";
        allUpdated = false;
    } else {
        for (int row = 0; row < rowCount; ++row) {
            const Updater::TBoardRecord* board = RowBoard(row);
            if (!board || CellText(row, Column_New).isEmpty() || !IsRowChosen(row))
                continue;
            // After "Отмена" (or a close) nothing more is written or installed.
            if (UpdateAbort) {
                allUpdated = false;
                break;
            }
            const bool goOn = board->IsModule() ? UpdateModuleRow(row, allUpdated) : UpdateFirmwareRow(row, allUpdated);
            if (!goOn)
                break;
        }
    }

    UpdateAbort = false;
    ui->buttonUpdate->setText(StartText);
    ui->label_Update->hide();
    ui->progressBar->hide();
    SetBusy(false);

    if (allUpdated) {
        if (QuestionBox(QStringLiteral("Информация"),
                QStringLiteral("Все модули успешно обновлены!\nПрибор необходимо перезагрузить"))
            == QMessageBox::Yes)
            RunCommand(QStringLiteral("sudo"), {QStringLiteral("reboot")});
    } else {
        ShowMessage(QMessageBox::Critical, QStringLiteral("Информация"), QStringLiteral("Произошла ошибка обновления!"),
            QStringLiteral("OK"));
    }
    if (ClosePending)
        close();
}
