/*
 * Runs the dialog that shows the database tree, lets the operator pick a node and carries out its
 * actions. A row leads to its node in two steps: the view's proxy index is mapped to the source
 * model, whose index holds the node. The add, edit and delete slots go through RunAction, which
 * locks the tree, takes the current node and lets it act; a successful action other than a
 * deletion resets the model. What is open and chosen is kept outside the view, in the nodes'
 * Expanded flags and the root's BrowserTrail, and RestoreView rebuilds the view from both.
 */
#include "databasewin.h"

#include "appconfigstruct.h"
#include "constants.h"
#include "databasearchive.h"
#include "databaselevel.h"
#include "databaseseams.h"
#include "databasesortmodel.h"
#include "databasetreelock.h"
#include "databasetreemodel.h"
#include "dblevel.h"
#include "helpdialog.h"
#include "messagebox.h"
#include "objectlevel.h"
#include "safesave.h"
#include "testlevel.h"
#include "usersettingsstruct.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPersistentModelIndex>
#include <QPushButton>
#include <QScrollBar>
#include <QScroller>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

// The tree model as the browser uses it: after an action has changed nodes the views are told
// to read the tree again. A reset rather than a layout change: the model keeps no persistent
// indexes up to date, and RestoreView finds the rows again from the flags and the trail.
class TBrowserTreeModel : public TDatabaseTreeModel
{
public:
    using TDatabaseTreeModel::TDatabaseTreeModel;

    // The constructor ties both reset signals to the dialog: the first runs ForgetNodes, the
    // second leads to RestoreView. So one call here makes the view drop its rows, read them again
    // and reopen what was open.
    void AnnounceTreeChange()
    {
        beginResetModel();
        endResetModel();
    }
};

namespace {
const QString ArchiveFilter = QStringLiteral("Архив базы данных (*.zip)");

QString ModeTitle(int mode)
{
    switch (mode) {
    case DatabaseWinMode_SelectObject:
        return QStringLiteral("Выберите ");
    case DatabaseWinMode_SelectTest:
        return QStringLiteral("Выберите испытание");
    case DatabaseWinMode_SelectObjectOrTest:
        return QStringLiteral("Выберите объект или испытание");
    default:
        return QStringLiteral("Архив информации");
    }
}
} // namespace

// A null start stands for DatabaseRoot. The order of the steps below matters: the models are set
// and the view restored before the selection and expansion signals are connected, and the sort
// order is applied before its signal is.
TDatabaseWin::TDatabaseWin(QWidget* parent, TDBLevel* start, int mode, bool readOnly)
    : QDialog(parent)
    , Start(start ? start : DatabaseRoot)
    , WinMode(mode)
    , ReadOnly(readOnly)
{
    ui.setupUi(this);
    connect(ui.toolButton_Cancel, &QToolButton::clicked, this, &QDialog::reject);
    // The changing buttons stay unconnected in a browser that only chooses. RunAction refuses
    // these actions again for calls that do not come from a button.
    if (!ReadOnly) {
        connect(ui.toolButton_Add, &QToolButton::clicked, this, &TDatabaseWin::AddButtonClicked);
        connect(ui.toolButton_AddSameLevel, &QToolButton::clicked, this, &TDatabaseWin::AddStationButtonClicked);
        connect(ui.toolButton_Edit, &QToolButton::clicked, this, &TDatabaseWin::EditButtonClicked);
        connect(ui.toolButton_Del, &QToolButton::clicked, this, &TDatabaseWin::DelButtonClicked);
    }
    connect(ui.toolButton_Ok, &QToolButton::clicked, this, &TDatabaseWin::onOkClicked);

    // The current test wins over the current object as the row to open at. This works only when
    // Start is the database root type; a browser over a lower node begins without a target.
    if (auto root = dynamic_cast<TDatabaseLevel*>(Start)) {
        if (root->CurrentTest)
            TargetNode = root->CurrentTest;
        else if (root->CurrentObject)
            TargetNode = root->CurrentObject;
    }

    QTreeView* view = ui.treeViewDB;
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setAnimated(false);
    view->setAllColumnsShowFocus(true);
    view->setAttribute(Qt::WA_AcceptTouchEvents);
    view->viewport()->setAttribute(Qt::WA_AcceptTouchEvents);
    QScroller::grabGesture(view->viewport(), QScroller::LeftMouseButtonGesture);
    view->setExpandsOnDoubleClick(false);

    SourceModel = new TBrowserTreeModel(this, Start, mode);
    ProxyModel = new TDatabaseSortModel(this);
    ProxyModel->setSourceModel(SourceModel);
    view->setModel(ProxyModel);
    // Comes before the connections below, so that this first pass, which selects rows, does not
    // rewrite the trail it is following.
    RestoreView();

    // setModel gives the view a new selection model, so this connection has to be made after it.
    connect(view->selectionModel(), &QItemSelectionModel::currentChanged, this, &TDatabaseWin::onCurrentChanged);
    // The open state is kept in the node, not in the view, which loses it at each model reset.
    // ExpandFromFlags reads it back.
    connect(view, &QTreeView::expanded, this, [this](const QModelIndex& index) {
        if (TDBLevel* node = NodeOfRow(index))
            node->Expanded = true;
    });
    connect(view, &QTreeView::collapsed, this, [this](const QModelIndex& index) {
        if (TDBLevel* node = NodeOfRow(index))
            node->Expanded = false;
    });
    connect(view, &QTreeView::clicked, this, &TDatabaseWin::onTreeSingleClick);
    connect(SourceModel, &QAbstractItemModel::layoutChanged, this, &TDatabaseWin::onLayoutChanged);
    // A rebuild of the tree (an archive restored here, or a remote-control disconnect while the
    // browser is open) deletes every node; the view finds its rows again afterwards.
    connect(SourceModel, &QAbstractItemModel::modelAboutToBeReset, this, &TDatabaseWin::ForgetNodes);
    connect(SourceModel, &QAbstractItemModel::modelReset, this, [this]() {
        // Only the root survives a rebuild.
        if (Start != DatabaseRoot)
            Start = nullptr;
        onLayoutChanged();
    });

    ui.label_Title->setText(ModeTitle(mode));
    setWindowTitle(ui.label_Title->text());
    for (QScrollBar* bar : findChildren<QScrollBar*>())
        bar->setStyleSheet(ScrollBarStyle);

    if (parent) {
        const QRect outer = parent->frameGeometry();
        setGeometry(outer.x(), outer.y(), outer.width(), parent->height());
        setFont(parent->font());
    }
    setWindowModality(Qt::WindowModal);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    showMaximized();

    QHeaderView* header = view->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    header->setSectionResizeMode(1, QHeaderView::Fixed);
    header->resizeSection(1, 200);
    // The chosen row keeps its colour while another window has the focus.
    QPalette palette = view->palette();
    palette.setColor(QPalette::Inactive, QPalette::Highlight, palette.color(QPalette::Active, QPalette::Highlight));
    palette.setColor(
        QPalette::Inactive, QPalette::HighlightedText, palette.color(QPalette::Active, QPalette::HighlightedText));
    view->setPalette(palette);

    view->setSortingEnabled(true);
    view->sortByColumn(0, Qt::AscendingOrder);
    const int sortColumn = UserSettings.SortColumnDB;
    // The stored column is used only when the model has it, here 0 or 1; otherwise the ascending
    // sort by name set just above stays. A stored order other than descending counts as ascending.
    if (sortColumn >= 0 && sortColumn < SourceModel->columnCount())
        view->sortByColumn(
            sortColumn, UserSettings.SortOrderDB == Qt::DescendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder);
    // Connected last, so that the sorting calls above do not write the user settings back to disk.
    connect(header, &QHeaderView::sortIndicatorChanged, this, &TDatabaseWin::onSortIndicatorChanged);

    // A default action replaces the button's icon and tooltip with its own, so both are copied
    // from the button into the action first.
    auto helpAction = new QAction(ui.toolButton_Help->icon(), QString(), this);
    helpAction->setShortcut(QKeySequence::HelpContents);
    helpAction->setToolTip(ui.toolButton_Help->toolTip());
    ui.toolButton_Help->setDefaultAction(helpAction);
    connect(helpAction, &QAction::triggered, this, [this]() { ShowHelp(whatsThis()); });

    connect(ui.toolButton_Archive, &QToolButton::clicked, this, &TDatabaseWin::onArchive);
    if (!ReadOnly)
        connect(ui.toolButton_Extract, &QToolButton::clicked, this, &TDatabaseWin::onExtract);
}

TDatabaseWin::~TDatabaseWin()
{
    // The view must not report a last change of its current row into a half-destroyed dialog.
    if (QItemSelectionModel* selection = ui.treeViewDB->selectionModel())
        disconnect(selection, nullptr, this, nullptr);
}

// Only a TDatabaseLevel keeps a trail. Over a lower node, or once Start is null, the cast gives
// null and callers go without one.
TDatabaseLevel* TDatabaseWin::TrailOwner() const
{
    return dynamic_cast<TDatabaseLevel*>(Start);
}

// Accepts an index in either column, as it moves to column 0 before mapping to the source model.
TDBLevel* TDatabaseWin::NodeOfRow(const QModelIndex& proxyIndex) const
{
    if (!proxyIndex.isValid())
        return nullptr;
    const QModelIndex source = ProxyModel->mapToSource(proxyIndex.siblingAtColumn(0));
    // The check is needed because LevelFromIndex answers an invalid index with Start, which would
    // pass for the node of a row.
    return source.isValid() ? SourceModel->LevelFromIndex(source) : nullptr;
}

// Writes the trail before it looks at the column, so a current date cell is remembered too
// although the result is null. With no current row the trail ends up empty, which is why
// onCurrentChanged does not call this then.
TDBLevel* TDatabaseWin::CurrentLevel()
{
    const QModelIndex current = ui.treeViewDB->currentIndex();
    if (TDatabaseLevel* root = TrailOwner()) {
        root->BrowserTrail.clear();
        // Climbs from the row to the top and prepends, so the list runs from the outermost name to
        // the row itself, the order in which RestoreView walks down.
        for (QModelIndex row = current.siblingAtColumn(0); row.isValid(); row = row.parent())
            root->BrowserTrail.prepend(row.data(Qt::DisplayRole).toString());
    }
    if (!current.isValid() || current.column() != 0)
        return nullptr;
    return SourceModel->LevelFromIndex(ProxyModel->mapToSource(current));
}

bool TDatabaseWin::AddButtonClicked()
{
    return RunAction(TDBLevel::Action_Add);
}

bool TDatabaseWin::AddStationButtonClicked()
{
    return RunAction(TDBLevel::Action_AddSubdivision);
}

bool TDatabaseWin::EditButtonClicked()
{
    return RunAction(TDBLevel::Action_Edit);
}

bool TDatabaseWin::DelButtonClicked()
{
    return RunAction(TDBLevel::Action_Delete);
}

bool TDatabaseWin::ViewButtonClicked()
{
    return RunAction(TDBLevel::Action_View);
}

// Takes a single action bit and returns true only when something was done. The node must offer the
// action in its Actions mask. Deletion is handled here, because the model has to announce the
// vanishing row; other actions go to the node's DoAction.
bool TDatabaseWin::RunAction(unsigned action)
{
    if (action == 0)
        return false;
    // A browser that only chooses (for a window that holds nodes of the tree) changes nothing.
    if (ReadOnly && action != TDBLevel::Action_View && action != TDBLevel::Action_Select)
        return false;
    // Nothing may rebuild the tree while an action's dialogs hold the node.
    TDatabaseTreeLock lock;
    TDBLevel* node = CurrentLevel();
    if (!node || !(node->Actions & action))
        return false;

    if (action == TDBLevel::Action_Delete) {
        if (!AskYesNo(QStringLiteral("Потверждение"), QStringLiteral("Удалить %1 ?").arg(node->GetName()),
                TYesAnswer::LosesData))
            return false;
        // No reset follows: removeRows has told the views exactly which row went, so the rest of
        // the tree stays open as it is.
        return SourceModel->RemoveNode(node);
    }

    const bool done = node->DoAction(action);
    // A refused or cancelled action leaves the view untouched; after a success names, dates or
    // children may differ, so the views read them again.
    if (done)
        SourceModel->AnnounceTreeChange();
    return done;
}

// In the choosing modes OK only closes the dialog as accepted, and the choice is whatever row is
// current. In archive mode the dialog stays open and the node's default action runs; a default of
// 0 is turned away by RunAction.
void TDatabaseWin::onOkClicked()
{
    if (WinMode != DatabaseWinMode_Archive) {
        accept();
        return;
    }
    if (TDBLevel* node = CurrentLevel())
        RunAction(node->DefaultAction());
}

void TDatabaseWin::onCurrentChanged(const QModelIndex& current, const QModelIndex&)
{
    if (!current.isValid()) {
        // No row (a reset, the last row deleted): keep the trail for RestoreView.
        UpdateButtons(Start);
        return;
    }
    // Called for its side effect: it records the trail of the new row. The node for the buttons
    // comes from NodeOfRow, which also works when the date cell is current.
    CurrentLevel();
    UpdateButtons(NodeOfRow(current));
}

void TDatabaseWin::onLayoutChanged()
{
    if (ProxyModel)
        RestoreView();
}

void TDatabaseWin::onSortIndicatorChanged(int logicalIndex, Qt::SortOrder order)
{
    UserSettings.SortColumnDB = logicalIndex;
    UserSettings.SortOrderDB = order;
    if (!UserSettings.Save())
        ShowSaveFailure(UserSettings.FileName);
}

void TDatabaseWin::onArchive()
{
    // Held until the archive is written, so the node cannot be deleted by a rebuild while the file
    // dialog is open or the note handles events.
    TDatabaseTreeLock lock;
    TDBLevel* node = CurrentLevel();
    if (!node || !(node->Actions & TDBLevel::Action_Archive))
        return;
    auto dialog = TDatabaseSeams::FileDialog.Require();
    if (!dialog)
        return;
    QString fileName
        = QStringLiteral("base_%1.zip").arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_hhmmss")));
    // The name goes in as a proposal, made distinct by date and time to the second, and comes back
    // as the path that is then written.
    if (!dialog->GetFileName(this, node->ActionText(TDBLevel::Action_Archive), ArchiveFilter, fileName, true))
        return;
    // Owned here, so the note disappears on return, after the archive call has ended.
    std::unique_ptr<QWidget> note(ShowBusyNote(QStringLiteral("Идет процесс архивирования !")));
    WriteDatabaseArchive(fileName, node);
}

void TDatabaseWin::onExtract()
{
    // Restoring rebuilds the whole tree under the window that opened a read-only browser.
    if (ReadOnly)
        return;
    // Declared outside the block below, so that a note shown during extraction stays up while the
    // tree is read again.
    std::unique_ptr<QWidget> note;
    bool changed = false;
    {
        // The lock covers only the choice of the file and the extraction. It must be gone before
        // ReloadDatabase, because a rebuild asked for while a holder exists is postponed.
        TDatabaseTreeLock lock;
        TDBLevel* node = CurrentLevel();
        if (!node || !(node->Actions & TDBLevel::Action_Restore))
            return;
        auto dialog = TDatabaseSeams::FileDialog.Require();
        if (!dialog)
            return;
        QString fileName;
        if (!dialog->GetFileName(this, node->ActionText(TDBLevel::Action_Restore), ArchiveFilter, fileName, false))
            return;
        ExtractDatabaseArchive(fileName, &changed,
            [this, &note] { note.reset(ShowBusyNote(QStringLiteral("Идет процесс разархивирования !"))); });
    }
    // Whatever was written, also by a restore that failed half-way, is shown.
    if (changed) {
        SourceModel->ReloadDatabase();
        RestoreView();
    }
}

void TDatabaseWin::onTreeSingleClick(const QModelIndex&) { }

// Sets each button from the node's action mask. A null node leaves the buttons as they were.
// ActionText is empty for an action the node lacks, so a disabled button also loses its tooltip.
void TDatabaseWin::UpdateButtons(TDBLevel* node)
{
    if (!node)
        return;
    const unsigned actions = node->Actions;
    if (!ReadOnly) {
        ui.toolButton_Add->setEnabled(actions & TDBLevel::Action_Add);
        ui.toolButton_AddSameLevel->setEnabled(actions & TDBLevel::Action_AddSubdivision);
        ui.toolButton_Edit->setEnabled(actions & TDBLevel::Action_Edit);
        ui.toolButton_Del->setEnabled(actions & TDBLevel::Action_Delete);
    }
    ui.toolButton_Ok->setEnabled(actions & TDBLevel::Action_Select);
    ui.toolButton_Archive->setEnabled(actions & TDBLevel::Action_Archive);
    ui.toolButton_Extract->setEnabled(!ReadOnly && (actions & TDBLevel::Action_Restore));

    ui.toolButton_Add->setToolTip(node->ActionText(TDBLevel::Action_Add));
    ui.toolButton_AddSameLevel->setToolTip(node->ActionText(TDBLevel::Action_AddSubdivision));
    ui.toolButton_Edit->setToolTip(node->ActionText(TDBLevel::Action_Edit));
    ui.toolButton_Del->setToolTip(node->ActionText(TDBLevel::Action_Delete));
    ui.toolButton_Ok->setToolTip(node->ActionText(TDBLevel::Action_Select));
    ui.toolButton_Archive->setToolTip(node->ActionText(TDBLevel::Action_Archive));
    ui.toolButton_Extract->setToolTip(ReadOnly ? QString() : node->ActionText(TDBLevel::Action_Restore));
}

// The buttons are updated here as well as in onCurrentChanged: the signal is not yet connected
// during the constructor's RestoreView, and it is not sent when the row was current already.
void TDatabaseWin::SelectRow(const QModelIndex& proxyIndex)
{
    ui.treeViewDB->selectionModel()->setCurrentIndex(
        proxyIndex, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    UpdateButtons(NodeOfRow(proxyIndex));
}

// Walks the rows depth first but descends only into nodes flagged as expanded, so closed levels
// are not read from disk. The target is therefore found only if the nodes above it carry the flag.
void TDatabaseWin::ExpandFromFlags(const QModelIndex& parent, QModelIndex* selected)
{
    const int rows = ProxyModel->rowCount(parent);
    for (int row = 0; row < rows; ++row) {
        const QModelIndex index = ProxyModel->index(row, 0, parent);
        TDBLevel* node = NodeOfRow(index);
        if (!node)
            continue;
        // The target is opened and selected once and then cleared, so later restores follow the
        // operator's own row instead of jumping back to it.
        if (TargetNode && node == TargetNode) {
            node->Expanded = true;
            SelectRow(index);
            TargetNode = nullptr;
            *selected = index;
        }
        if (node->Expanded) {
            ui.treeViewDB->expand(index);
            ExpandFromFlags(index, selected);
        }
    }
}

// Works in two passes: first the flags reopen nodes and may select the target, then the trail is
// followed from the top. When the trail matches a row, that row replaces the target as the
// selection.
void TDatabaseWin::RestoreView()
{
    if (!ProxyModel)
        return;
    QTreeView* view = ui.treeViewDB;
    view->setUpdatesEnabled(false);
    // Selecting rows below rewrites the trail; follow the one the operator left.
    TDatabaseLevel* root = TrailOwner();
    // A copy is needed: each SelectRow below can fire onCurrentChanged, which rewrites
    // BrowserTrail while this loop still runs over it.
    const QStringList trail = root ? root->BrowserTrail : QStringList();

    QModelIndex selected;
    ExpandFromFlags(QModelIndex(), &selected);

    QModelIndex reached;
    for (const QString& text : trail) {
        // A row is opened only when another name follows it. For a trail of plant, object, test
        // the first two are opened and the test is merely selected.
        if (reached.isValid())
            view->expand(reached);
        const int rows = ProxyModel->rowCount(reached);
        for (int row = 0; row < rows; ++row) {
            const QModelIndex child = ProxyModel->index(row, 0, reached);
            // Compares the full display text, the same text CurrentLevel recorded, so a row whose
            // name or comment has changed is no longer found. Among equal texts the first row
            // wins.
            if (child.data(Qt::DisplayRole).toString() == text) {
                reached = child;
                SelectRow(child);
                selected = child;
                break;
            }
        }
    }
    view->setUpdatesEnabled(true);
    // Without a current row onCurrentChanged may not fire, so the buttons are set for the starting
    // node.
    if (!view->currentIndex().isValid())
        UpdateButtons(Start);

    if (selected.isValid()) {
        // The scroll runs 100 ms later, when the rows may have moved: the constructor, for one,
        // sorts only after this call. A persistent index follows a sort and turns invalid after a
        // reset, which the check below catches. With this as context the timer is dropped if the
        // dialog is destroyed first.
        const QPersistentModelIndex row(selected);
        QTimer::singleShot(100, this, [this, row]() {
            if (row.isValid())
                ui.treeViewDB->scrollTo(row, QAbstractItemView::PositionAtCenter);
        });
    }
}

void TDatabaseWin::ForgetNodes()
{
    // Nodes of the old tree are gone; the target could only match a stranger at its address.
    TargetNode = nullptr;
}

// Returns a note the caller must delete to take it off the screen; callers keep it in a
// unique_ptr. The dialog is its parent and would otherwise delete it only when it closes itself.
QWidget* TDatabaseWin::ShowBusyNote(const QString& text)
{
    auto note = new QFrame(this, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    note->setFrameShape(QFrame::Box);
    note->setWindowModality(Qt::ApplicationModal);
    note->setFont(font());
    auto layout = new QVBoxLayout(note);
    auto label = new QLabel(text, note);
    label->setAlignment(Qt::AlignCenter);
    label->setFont(font());
    layout->addWidget(label);
    note->setFixedSize(400, 60);
    const QRect area = geometry();
    // Half of the fixed 400 by 60 size is taken off, which centres the note on the dialog.
    note->move(area.center() - QPoint(200, 30));
    note->show();
    // The caller goes on with long work that does not return to the event loop, so the note has to
    // be painted now.
    note->repaint();
    QApplication::processEvents();
    return note;
}
