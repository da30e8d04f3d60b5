#include "reportwin.h"

#include "constants.h"
#include "filedialog.h"
#include "messagebox.h"
#include "templatewin.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QPageSize>
#include <QPixmap>
#include <QPrinter>
#include <QScroller>
#include <QTextBrowser>
#include <QTextDocumentWriter>
#include <QUrl>

const QString ReportSaveFilters
    = QStringLiteral("Текст OpenDocument (*.odt);;Документ PDF (*.pdf);;Веб-страница (*.html)");

TReportWin::TReportWin(QWidget* parent)
    : QWidget(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("TReportWin"));
    setWindowModality(Qt::WindowModal);
    resize(808, 616);
    setProperty("sizeGripEnabled", false);
    setWindowTitle(QStringLiteral("Отчёт"));

    gridLayout_4 = new QGridLayout(this);
    gridLayout_4->setObjectName(QStringLiteral("gridLayout_4"));
    gridLayout_4->setHorizontalSpacing(6);
    gridLayout_4->setVerticalSpacing(0);
    gridLayout_4->setContentsMargins(0, 0, 0, 0);
    textBrowser = new QTextBrowser(this);
    textBrowser->setObjectName(QStringLiteral("textBrowser"));
    textBrowser->setFrameShape(QFrame::StyledPanel);
    textBrowser->setLineWidth(1);
    textBrowser->setTextInteractionFlags(Qt::NoTextInteraction);
    textBrowser->setOpenLinks(false);
    textBrowser->setOpenExternalLinks(false);
    textBrowser->setWordWrapMode(QTextOption::WordWrap);
    textBrowser->setAttribute(Qt::WA_AcceptTouchEvents, true);
    QScroller::grabGesture(textBrowser->viewport(), QScroller::LeftMouseButtonGesture);
    gridLayout_4->addWidget(textBrowser, 0, 0, 1, 1);

    Frame = qobject_cast<TTemplateWin*>(window());
    if (!Frame)
        return;
    connect(Frame->ui.toolButton_Cancel, &QToolButton::clicked, this, &TReportWin::onCancelClicked);
    Frame->ui.toolButton_Ok->setIcon(QIcon(QStringLiteral(":/icons/onebit_save_file.png")));
    Frame->ui.toolButton_Ok->setToolTip(QStringLiteral("Сохранить отчёт в файл"));
    connect(Frame->ui.toolButton_Ok, &QToolButton::clicked, this, &TReportWin::onSaveClicked);
    Frame->EnableButtons({TemplateButton_Cancel});
    Frame->DisableButtons({TemplateButton_Database, TemplateButton_Scheme});
}

TReportWin::~TReportWin() = default;

void TReportWin::onSaveClicked()
{
    if (Frame)
        Frame->accept();
}

void TReportWin::onCancelClicked()
{
    if (Frame)
        Frame->reject();
}

void TReportWin::SetHtml(const QString& html, const QPixmap* picture)
{
    textBrowser->setHtml(html);
    if (picture)
        AddImage(QStringLiteral("graph.png"), QPixmap(*picture));
    if (Frame)
        Frame->EnableButtons({TemplateButton_Ok});
}

void TReportWin::AddImage(const QString& name, const QPixmap& picture)
{
    textBrowser->document()->addResource(QTextDocument::ImageResource, QUrl(name), QVariant(picture));
    ImageNames.append(name);
}

QString TReportWin::DefaultFileName(int testMode, const QString& lastFilter, const QDateTime& when, const QString& dir)
{
    QString extension = QStringLiteral(".odt");
    if (lastFilter.contains(QStringLiteral("*.pdf")))
        extension = QStringLiteral(".pdf");
    else if (lastFilter.contains(QStringLiteral("*.html")))
        extension = QStringLiteral(".html");
    // A second report of the same test type must not be offered the first one's file.
    const QString base = QStringLiteral("rep_") + TestModeFileWord(testMode) + QLatin1Char('_')
        + when.toString(QStringLiteral("yyyyMMdd_hhmmss"));
    const QDir folder(dir);
    QString name = base + extension;
    for (int n = 2; QFileInfo::exists(folder.filePath(name)); ++n)
        name = base + QLatin1Char('_') + QString::number(n) + extension;
    return name;
}

void TReportWin::SaveReport(int testMode)
{
    QString name = DefaultFileName(testMode, ReportFileFilter, QDateTime::currentDateTime(), FileDialogStartDir());
    if (!GetFileNameDialog(Frame ? static_cast<QWidget*>(Frame) : this, QStringLiteral("Сохранить отчёт"),
            ReportSaveFilters, name, true))
        return;
    const QString filter = ReportFileFilter;
    if (filter.contains(QStringLiteral("*.odt"))) {
        if (ConfirmReplace(name, false))
            SaveOdf(name);
    } else if (filter.contains(QStringLiteral("*.pdf"))) {
        if (ConfirmReplace(name, false))
            SavePdf(name);
    } else if (filter.contains(QStringLiteral("*.html"))) {
        if (ConfirmReplace(name, true))
            SaveHtml(name);
    } else {
        name += QStringLiteral(".odt");
        if (ConfirmReplace(name, false))
            SaveOdf(name);
    }
}

bool TReportWin::ConfirmReplace(const QString& fileName, bool withPictures)
{
    // The operator may still choose an existing file, and the pictures of an HTML report have
    // fixed names.
    QStringList existing;
    const QFileInfo target(fileName);
    if (target.exists())
        existing.append(target.fileName());
    if (withPictures) {
        const QDir dir = target.absoluteDir();
        for (const QString& image : ImageNames) {
            if (QFileInfo::exists(dir.filePath(image)) && !existing.contains(image))
                existing.append(image);
        }
    }
    if (existing.isEmpty())
        return true;
    QMessageBox box(QMessageBox::Question, QStringLiteral("Подтверждение"),
        QStringLiteral("Уже существует:\n%1\nЗаменить?").arg(existing.join(QLatin1Char('\n'))),
        QMessageBox::Yes | QMessageBox::No, nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    box.setObjectName(QStringLiteral("ReplaceReportQuestion"));
    StyleMessageBox(&box);
    StyleMessageBoxButton(
        box.button(QMessageBox::Yes), QStringLiteral("Да"), QStringLiteral(":/icons/onebit_34_ok.png"));
    StyleMessageBoxButton(
        box.button(QMessageBox::No), QStringLiteral("Нет"), QStringLiteral(":/icons/onebit_33_cancel.png"));
    box.setDefaultButton(QMessageBox::No);
    return ExecTrackedMessageBox(&box) == QMessageBox::Yes;
}

void TReportWin::ReportWriteFailure(const QString& fileName)
{
    ShowMessage(QMessageBox::Critical, QStringLiteral("Ошибка"),
        QStringLiteral("Не удалось записать отчёт в файл\n") + QDir::toNativeSeparators(fileName),
        QStringLiteral("OK"));
}

namespace {
// Whether the file can be written at all. The printer says nothing about a file it could not
// open, and the ODF writer gives up without releasing what it had made: both are tried on a
// file known to open.
bool CanWrite(const QString& fileName)
{
    QFile probe(fileName);
    return probe.open(QIODevice::WriteOnly | QIODevice::Truncate);
}
} // namespace

bool TReportWin::SaveOdf(const QString& fileName)
{
    if (!CanWrite(fileName)) {
        ReportWriteFailure(fileName);
        return false;
    }
    QTextDocumentWriter writer(fileName, "ODF");
    if (writer.write(textBrowser->document()))
        return true;
    ReportWriteFailure(fileName);
    return false;
}

bool TReportWin::SavePdf(const QString& fileName)
{
    if (!CanWrite(fileName)) {
        ReportWriteFailure(fileName);
        return false;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setOutputFileName(fileName);
    textBrowser->document()->print(&printer);
    // Nothing written means the printer failed on the way.
    if (QFileInfo(fileName).size() > 0)
        return true;
    ReportWriteFailure(fileName);
    return false;
}

bool TReportWin::SaveHtml(const QString& fileName)
{
    QTextDocumentWriter writer(fileName, "HTML");
    if (!writer.write(textBrowser->document())) {
        ReportWriteFailure(fileName);
        return false;
    }
    const QDir dir = QFileInfo(fileName).absoluteDir();
    QStringList failed;
    for (const QString& name : ImageNames) {
        const QVariant resource = textBrowser->document()->resource(QTextDocument::ImageResource, QUrl(name));
        if (!resource.isValid())
            continue;
        QPixmap picture;
        if (resource.canConvert<QPixmap>())
            picture = resource.value<QPixmap>();
        else if (resource.canConvert<QImage>())
            picture = QPixmap::fromImage(resource.value<QImage>());
        if (picture.isNull())
            continue;
        if (!picture.save(dir.filePath(name), "PNG"))
            failed.append(dir.filePath(name));
    }
    if (failed.isEmpty())
        return true;
    ShowMessage(QMessageBox::Critical, QStringLiteral("Ошибка"),
        QStringLiteral("Не удалось записать рисунки отчёта:\n") + failed.join(QLatin1Char('\n')), QStringLiteral("OK"));
    return false;
}
