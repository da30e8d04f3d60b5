#include "reportwin.h"

#include "constants.h"
#include "filedialog.h"
#include "messagebox.h"
#include "safesave.h"
#include "templatewin.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QPageSize>
#include <QPixmap>
#include <QPrinter>
#include <QRegularExpression>
#include <QScroller>
#include <QSet>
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

namespace {
enum class TReportFormat { Odf, Pdf, Html, Unknown };

TReportFormat FormatOfFilter(const QString& filter)
{
    if (filter.contains(QStringLiteral("*.odt")))
        return TReportFormat::Odf;
    if (filter.contains(QStringLiteral("*.pdf")))
        return TReportFormat::Pdf;
    if (filter.contains(QStringLiteral("*.html")))
        return TReportFormat::Html;
    return TReportFormat::Unknown;
}

// The format a typed name asks for by its extension: the operator who types "x.pdf" wants a PDF
// whatever filter the dialog had selected.
TReportFormat FormatOfName(const QString& name)
{
    const QString suffix = QFileInfo(name).suffix().toLower();
    if (suffix == QLatin1String("odt"))
        return TReportFormat::Odf;
    if (suffix == QLatin1String("pdf"))
        return TReportFormat::Pdf;
    if (suffix == QLatin1String("html"))
        return TReportFormat::Html;
    return TReportFormat::Unknown;
}

// The extension of a format's files; OpenDocument text for a format not known.
QString ExtensionOf(TReportFormat format)
{
    switch (format) {
    case TReportFormat::Pdf:
        return QStringLiteral(".pdf");
    case TReportFormat::Html:
        return QStringLiteral(".html");
    default:
        return QStringLiteral(".odt");
    }
}
} // namespace

QString TReportWin::DefaultFileName(int testMode, const QString& lastFilter, const QDateTime& when, const QString& dir)
{
    const QString extension = ExtensionOf(FormatOfFilter(lastFilter));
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
    // A refused replace brings the dialog back with the chosen name, for another one or Отмена.
    for (;;) {
        if (!GetFileNameDialog(Frame ? static_cast<QWidget*>(Frame) : this, QStringLiteral("Сохранить отчёт"),
                ReportSaveFilters, name, true))
            return;
        QString target = name;
        TReportFormat format = FormatOfName(name);
        if (format == TReportFormat::Unknown) {
            // The file takes the extension of the format it is written in, so that it is found by
            // its type, here and on another computer; a name with dots (a date) gets it as well.
            format = FormatOfFilter(ReportFileFilter);
            if (format == TReportFormat::Unknown)
                format = TReportFormat::Odf;
            target += ExtensionOf(format);
        }
        // The dialog saw only the name as chosen: a program file is refused by the names written.
        if (RefuseProgramFiles(FilesWritten(target, format == TReportFormat::Html)))
            continue;
        if (!ConfirmReplace(target))
            continue;
        if (format == TReportFormat::Pdf)
            SavePdf(target);
        else if (format == TReportFormat::Html)
            SaveHtml(target);
        else
            SaveOdf(target);
        return;
    }
}

QStringList TReportWin::FilesWritten(const QString& fileName, bool html) const
{
    QStringList files{fileName};
    if (!html)
        return files;
    const QDir dir = QFileInfo(fileName).absoluteDir();
    const QMap<QString, QString> pictures = HtmlPictureFiles(fileName, textBrowser->document()->toHtml());
    for (const QString& picture : pictures)
        files.append(dir.filePath(picture));
    return files;
}

bool TReportWin::ConfirmReplace(const QString& fileName)
{
    // The operator may still choose an existing file. The pictures of an HTML report are named
    // after it and never stand in another report's way.
    const QFileInfo target(fileName);
    if (!target.exists())
        return true;
    QMessageBox box(QMessageBox::Question, QStringLiteral("Подтверждение"),
        QStringLiteral("Уже существует:\n%1\nЗаменить?").arg(target.fileName()), QMessageBox::Yes | QMessageBox::No,
        nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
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

namespace {
// The pictures an HTML report's img tags name, as file names beside it.
QSet<QString> PicturesNamedIn(const QString& htmlFile)
{
    QSet<QString> names;
    QFile file(htmlFile);
    if (!file.open(QIODevice::ReadOnly))
        return names;
    static const QRegularExpression source(
        QStringLiteral("<img\\s[^>]*src=\"([^\"]*)\""), QRegularExpression::CaseInsensitiveOption);
    QRegularExpressionMatchIterator it = source.globalMatch(QString::fromUtf8(file.readAll()));
    while (it.hasNext()) {
        const QString url = QUrl::fromPercentEncoding(it.next().captured(1).toUtf8());
        if (!url.contains(QLatin1Char('/')))
            names.insert(url);
    }
    return names;
}

// How the document writes a picture into HTML: texts have their quotes escaped, so only the
// tags hold this.
QString PictureTagStart(const QString& source)
{
    return QStringLiteral("<img src=\"") + source + QLatin1Char('"');
}
} // namespace

QMap<QString, QString> TReportWin::HtmlPictureFiles(const QString& fileName, const QString& html) const
{
    // Named after the report (its name without the extension), so that a second report in the
    // folder never writes over the first one's. A file of that name that the report being
    // replaced did not show (another report's, by a chance of names) is passed by, too.
    const QFileInfo target(fileName);
    const QDir dir = target.absoluteDir();
    const QString stem = target.completeBaseName();
    const QSet<QString> replaced = target.exists() ? PicturesNamedIn(fileName) : QSet<QString>();
    QMap<QString, QString> files;
    QSet<QString> taken;
    for (const QString& image : ImageNames) {
        // A picture the report does not show is not written at all.
        if (files.contains(image) || !html.contains(PictureTagStart(image.toHtmlEscaped())))
            continue;
        const QFileInfo picture(image);
        const QString base = stem + QLatin1Char('_') + picture.completeBaseName();
        const QString suffix = picture.suffix().isEmpty() ? QString() : QLatin1Char('.') + picture.suffix();
        QString name = base + suffix;
        for (int n = 2; taken.contains(name) || (QFileInfo::exists(dir.filePath(name)) && !replaced.contains(name));
             ++n)
            name = base + QLatin1Char('_') + QString::number(n) + suffix;
        taken.insert(name);
        files.insert(image, name);
    }
    return files;
}

bool TReportWin::SaveHtml(const QString& fileName)
{
    QString html = textBrowser->document()->toHtml();
    const QMap<QString, QString> files = HtmlPictureFiles(fileName, html);
    // The new names go in as URLs, right whatever characters the report's name has.
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        html.replace(PictureTagStart(it.key().toHtmlEscaped()),
            PictureTagStart(QString::fromLatin1(QUrl::toPercentEncoding(it.value()))));
    if (!SafeSaveFile(fileName, html.toUtf8())) {
        ReportWriteFailure(fileName);
        return false;
    }
    const QDir dir = QFileInfo(fileName).absoluteDir();
    QStringList failed;
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        const QVariant resource = textBrowser->document()->resource(QTextDocument::ImageResource, QUrl(it.key()));
        QPixmap picture;
        if (resource.canConvert<QPixmap>())
            picture = resource.value<QPixmap>();
        else if (resource.canConvert<QImage>())
            picture = QPixmap::fromImage(resource.value<QImage>());
        if (picture.isNull())
            continue;
        const QString path = dir.filePath(it.value());
        if (!picture.save(path, "PNG"))
            failed.append(path);
    }
    if (failed.isEmpty())
        return true;
    ShowMessage(QMessageBox::Critical, QStringLiteral("Ошибка"),
        QStringLiteral("Не удалось записать рисунки отчёта:\n") + failed.join(QLatin1Char('\n')), QStringLiteral("OK"));
    return false;
}
