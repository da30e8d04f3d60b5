/*
 * Shows the PDF manual in a modal frame, with a bookmark tree, page buttons and jumps to a topic.
 * OpenHelpDialog builds the frame and the viewer on first use and reuses both while they exist.
 * The viewer's constructor wires the controls and loads the document; a topic is looked up in the
 * bookmarks only later, by a timer that runs inside the frame's event loop. Tree clicks and topic
 * jumps end in the same slot, so the page and the marked tree entry move together.
 */
#include "helpdialog.h"

#include "appconfigstruct.h"
#include "constants.h"
#include "frameseams.h"
#include "templatewin.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QPdfBookmarkModel>
#include <QPdfDocument>
#include <QPdfPageNavigator>
#include <QPdfView>
#include <QRegularExpression>
#include <QScrollBar>
#include <QScroller>
#include <QTimer>
#include <QTreeView>
#include <QUrl>

// These pointers turn null when their object is destroyed, which is how OpenHelpDialog notices
// that it must build anew.
QPointer<TTemplateWin> HelpFrame;
QPointer<THelpDialog> HelpDialog;

THelpDialog::THelpDialog(QWidget* parent, const QString& manualPath)
    : QWidget(parent)
{
    PdfDocument = new QPdfDocument(this);
    Bookmarks = new QPdfBookmarkModel(this);
    TopicJump = new QTimer(this);
    // One timer serves all requests: starting it again restarts the delay, so of several quick
    // requests only the last topic is looked up.
    TopicJump->setSingleShot(true);
    TopicJump->setInterval(TopicDelayMs);
    connect(TopicJump, &QTimer::timeout, this,
        [this]() { bookmarkSelected(FindBookmark(Bookmarks, PendingTopic, QModelIndex())); });
    // A negative fraction means that no scroll position is waiting to be restored; real ones run
    // from 0 to 1.
    ScrollFraction = -1;

    ui.setupUi(this);
    // The frame is found through the parent chain, so the viewer must be created inside it. In any
    // other window the cast gives null and the frame's buttons are left alone.
    Frame = qobject_cast<TTemplateWin*>(window());
    if (Frame) {
        connect(Frame->ui.toolButton_Cancel, &QToolButton::clicked, Frame.data(), &QDialog::reject);
        Frame->EnableButtons({TemplateButton_Cancel});
        Frame->DisableButtons({TemplateButton_Database, TemplateButton_Help, TemplateButton_Status});
    }

    // The view always fits the page width, so the zoom buttons have nothing to do.
    ui.toolButton_ZoomIn->hide();
    ui.toolButton_Zoom100->hide();
    ui.toolButton_ZoomOut->hide();
    QPdfPageNavigator* navigator = ui.pdfView_Help->pageNavigator();
    connect(ui.toolButton_NextPage, &QToolButton::clicked, this, &THelpDialog::NextPage);
    connect(ui.toolButton_PrevPage, &QToolButton::clicked, this, &THelpDialog::PrevPage);
    connect(ui.toolButton_Back, &QToolButton::clicked, navigator, &QPdfPageNavigator::back);
    connect(ui.toolButton_Forward, &QToolButton::clicked, navigator, &QPdfPageNavigator::forward);
    connect(ui.toolButton_Bookmarks, &QToolButton::clicked, this, &THelpDialog::ToggleContents);
    connect(navigator, &QPdfPageNavigator::backAvailableChanged, ui.toolButton_Back, &QToolButton::setEnabled);
    connect(navigator, &QPdfPageNavigator::forwardAvailableChanged, ui.toolButton_Forward, &QToolButton::setEnabled);

    Bookmarks->setDocument(PdfDocument);
    // Stays disabled until OpenDocument has loaded a document that has bookmarks.
    ui.toolButton_Bookmarks->setEnabled(false);
    ui.treeView_Bookmarks->hide();
    ui.treeView_Bookmarks->setModel(Bookmarks);
    // The chosen topic stays marked while the finger is on the document.
    QPalette treePalette = ui.treeView_Bookmarks->palette();
    treePalette.setColor(
        QPalette::Inactive, QPalette::Highlight, treePalette.color(QPalette::Active, QPalette::Highlight));
    treePalette.setColor(
        QPalette::Inactive, QPalette::HighlightedText, treePalette.color(QPalette::Active, QPalette::HighlightedText));
    ui.treeView_Bookmarks->setPalette(treePalette);

    QPdfView* view = ui.pdfView_Help;
    view->setAttribute(Qt::WA_AcceptTouchEvents);
    QScroller::grabGesture(view, QScroller::LeftMouseButtonGesture);
    view->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    view->setPageMode(QPdfView::PageMode::MultiPage);
    view->setDocument(PdfDocument);

    // Without a given path this name goes to the loader unchecked, and a missing file shows up as
    // a load error.
    QString fileName = QDir(ProgramDir()).filePath(ManualFileName);
    if (!manualPath.isEmpty()) {
        // Tried in this order: the given path, the manual in the program's directory, then the
        // bare name, which is relative to the current directory.
        const QStringList candidates = {manualPath, fileName, ManualFileName};
        // Cleared so that an empty name after the loop means that no candidate is a file.
        fileName.clear();
        for (const QString& candidate : candidates) {
            if (QFileInfo(candidate).isFile()) {
                fileName = candidate;
                break;
            }
        }
        if (fileName.isEmpty()) {
            qDebug().noquote() << "Файл справки не найден.";
            return;
        }
        qDebug().noquote() << "Найден файл справки:" + fileName;
    }
    OpenDocument(QUrl::fromLocalFile(QFileInfo(fileName).absoluteFilePath()));
    // Installed last, so resizes during construction record no scroll position.
    view->installEventFilter(this);
}

THelpDialog::~THelpDialog()
{
    // The view and the bookmark model still exist here; as children they are deleted only after
    // this body.
    PdfDocument->close();
}

void THelpDialog::OpenDocument(const QUrl& url)
{
    if (!url.isLocalFile()) {
        qDebug().noquote() << QStringLiteral("%1 is not a valid local file").arg(url.toString());
        return;
    }
    const QPdfDocument::Error error = PdfDocument->load(url.toLocalFile());
    if (error != QPdfDocument::Error::None) {
        qDebug() << "error " << error;
        return;
    }
    // The row count is meaningful only after the load, since the model takes its rows from the
    // document.
    ui.toolButton_Bookmarks->setEnabled(Bookmarks->rowCount() > 0);
    // A unique connection keeps a second load from making each click jump twice.
    connect(ui.treeView_Bookmarks, &QTreeView::clicked, this, &THelpDialog::bookmarkSelected, Qt::UniqueConnection);
}

void THelpDialog::pageSelected(int /*page*/) { }

void THelpDialog::bookmarkSelected(const QModelIndex& index)
{
    // A topic that matched no bookmark arrives here as an invalid index, and the view stays where
    // it is.
    if (!index.isValid())
        return;
    const int page = index.data(int(QPdfBookmarkModel::Role::Page)).toInt();
    const QPointF location = index.data(int(QPdfBookmarkModel::Role::Location)).toPointF();
    const qreal zoom = index.data(int(QPdfBookmarkModel::Role::Zoom)).toReal();
    // The navigator records the jump in its history, which is what the Back and Forward buttons
    // walk through.
    ui.pdfView_Help->pageNavigator()->jump(page, location, zoom);
    // Needed for jumps from the timer, where no click has marked the entry.
    ui.treeView_Bookmarks->setCurrentIndex(index);
}

void THelpDialog::NextPage()
{
    QPdfPageNavigator* navigator = ui.pdfView_Help->pageNavigator();
    const int page = navigator->currentPage();
    // Pages count from 0: in a document of 10 the last is 9, so 8 is the last page that can
    // advance. With no document the count is 0 and nothing happens.
    if (page < PdfDocument->pageCount() - 1)
        navigator->jump(page + 1, QPointF(), navigator->currentZoom());
}

void THelpDialog::PrevPage()
{
    QPdfPageNavigator* navigator = ui.pdfView_Help->pageNavigator();
    const int page = navigator->currentPage();
    if (page > 0)
        navigator->jump(page - 1, QPointF(), navigator->currentZoom());
}

void THelpDialog::ToggleContents()
{
    QTreeView* tree = ui.treeView_Bookmarks;
    // Without bookmarks the tree can only be hidden, so an empty panel never takes room from the
    // page.
    if (tree->isHidden() && Bookmarks->rowCount() > 0)
        tree->show();
    else
        tree->hide();
}

void THelpDialog::JumpToTopic(const QString& topic)
{
    // The frame opens meanwhile, so the view has its size when it scrolls.
    PendingTopic = topic;
    TopicJump->start();
}

// Searches depth first, an entry before its children, and returns the first title that contains
// the topic in the same case. A short topic can therefore stop at an earlier, longer title. An
// empty topic would match the first entry; OpenHelpDialog doesn't pass one on.
QModelIndex THelpDialog::FindBookmark(
    const QAbstractItemModel* model, const QString& topic, const QModelIndex& parent) const
{
    if (!model)
        return QModelIndex();
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        if (index.data(Qt::DisplayRole).toString().contains(topic, Qt::CaseSensitive))
            return index;
        const QModelIndex found = FindBookmark(model, topic, index);
        if (found.isValid())
            return found;
    }
    return QModelIndex();
}

bool THelpDialog::eventFilter(QObject* watched, QEvent* event)
{
    // The filter runs before the view handles the resize, so the scroll bar still describes the
    // old layout. At 200 of 1000 the fraction is 0.2; if the new maximum is 1500, the restore
    // scrolls to 300. The event is then passed on, as the view needs it for its layout.
    if (watched == ui.pdfView_Help && event->type() == QEvent::Resize) {
        // Keep the same fraction of the document at the top once the new layout is known.
        if (QScrollBar* bar = ui.pdfView_Help->verticalScrollBar())
            ScrollFraction = bar->maximum() < 1 ? 0.0 : double(bar->value()) / bar->maximum();
        if (ScrollFraction >= 0)
            QTimer::singleShot(10, this, &THelpDialog::restoreScrollAfterResize);
    }
    return QWidget::eventFilter(watched, event);
}

void THelpDialog::restoreScrollAfterResize()
{
    QScrollBar* bar = ui.pdfView_Help->verticalScrollBar();
    if (bar && ScrollFraction >= 0)
        bar->setValue(int(bar->maximum() * ScrollFraction));
    // Several resizes in a row may queue several calls; the first one to run uses up the fraction
    // and the rest do nothing.
    ScrollFraction = -1;
}

// Gathers titles in tree order, parents before children, without their leading numbers. A text
// that starts with a digit loses everything up to its first space: "3.2 Zero setting" becomes
// "Zero setting". One with a digit and no space, such as "12", adds an empty title.
static void CollectTitles(const QAbstractItemModel* model, const QModelIndex& parent, QStringList& titles)
{
    static const QRegularExpression StartsWithText(QStringLiteral("^[^0-9]"));
    static const QRegularExpression AfterNumber(QStringLiteral(" (.+)$"));
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        const QString text = index.data(Qt::DisplayRole).toString();
        if (!text.isEmpty()) {
            QString title;
            if (StartsWithText.match(text).hasMatch()) {
                title = text;
            } else {
                const QRegularExpressionMatch match = AfterNumber.match(text);
                if (match.hasMatch())
                    title = match.captured(1);
            }
            titles.append(title.trimmed());
        }
        CollectTitles(model, index, titles);
    }
}

// Compares the manual's titles with an expected list, which must end with an entry whose Title is
// null, and logs the differences. Expected A, B against a manual with B, C reports A as missing
// and C as unknown.
void THelpDialog::CheckWithMine(const THD_bm_list* expected, THD_bm_mode_check /*mode*/)
{
    CollectTitles(Bookmarks, QModelIndex(), BookmarkTitles);
    qDebug().noquote() << "список закладок:";
    for (const QString& title : qAsConst(BookmarkTitles))
        qDebug().noquote() << title;

    // Each expected title strikes out one occurrence, so a title that the manual has twice and the
    // list once stays behind as unknown.
    QStringList remaining = BookmarkTitles;
    QStringList missing;
    for (const THD_bm_list* entry = expected; entry && entry->Title; ++entry) {
        const QString title = QString::fromUtf8(entry->Title);
        if (!remaining.removeOne(title))
            missing.append(title);
    }
    QString report;
    if (!missing.isEmpty()) {
        report += QStringLiteral("Закладки удаленные(старые):\n");
        for (const QString& title : qAsConst(missing))
            report += title + QLatin1Char('\n');
    }
    if (!remaining.isEmpty()) {
        report += QStringLiteral("Закладки неизвестные(новые):\n");
        for (const QString& title : qAsConst(remaining))
            report += title + QLatin1Char('\n');
    }
    qDebug().noquote() << report;
}

void ShowHelp(const QString& topic)
{
    OpenHelpDialog(topic, QString(), nullptr, THelpDialog::THD_bm_mode_default);
}

// The manual path and the expected list count only when the viewer is created; a later call shows
// the document already loaded. The call returns when the frame is closed, with the result of its
// exec.
int OpenHelpDialog(const QString& topic, const QString& manualPath, const THelpDialog::THD_bm_list* expected,
    THelpDialog::THD_bm_mode_check mode)
{
    if (!HelpFrame || !HelpDialog) {
        delete HelpFrame; // a frame left without its viewer is of no use
        auto source = TFrameSeams::DialogParent.Get();
        QWidget* parent = source ? source->DialogParent() : nullptr;
        HelpFrame = new TTemplateWin(parent);
        // Created on the frame's own widget, so the constructor can already find the frame before
        // SetContent is called.
        HelpDialog = new THelpDialog(HelpFrame->ui.widgetBase, manualPath);
        if (expected)
            HelpDialog->CheckWithMine(expected, mode);
        HelpFrame->SetContent(HelpDialog);
    }
    // Must come before exec, which blocks until the frame closes; the timer started here fires
    // while exec runs.
    if (!topic.isEmpty())
        HelpDialog->JumpToTopic(topic);
    return HelpFrame->exec();
}
