// The report window: its frame, and the saved files read back by independent tools.
#include "appconfigstruct.h"
#include "constants.h"
#include "filedialog.h"
#include "filedialogdriver.h"
#include "modaldriver.h"
#include "reportwin.h"
#include "reportwintestkit.h"
#include "templatewin.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {
// The tests look for these very words and numbers in the saved files: the title and "0.823456" in
// the PDF, "Фаза B" and "0.812345" in the OpenDocument text. A change here has to be carried into
// those checks and into FormatOfSavedReport.
const QString ReportHtml = QStringLiteral(
    "<html><body><h1>Протокол испытаний</h1><table border=\"1\"><tr><td>Фаза А</td><td>0.812345</td></tr>"
    "<tr><td>Фаза B</td><td>0.823456</td></tr></table><img src=\"turnsratio1.png\" width = \"630\" height=\"340\" >\n"
    "</body></html>");

// The tag names graph.png because SetHtml files the picture passed with the text under that name,
// as frameButtons checks. A report built from this text therefore shows exactly one picture.
const QString PictureHtml = QStringLiteral("<html><body><p>График</p><img src=\"graph.png\"></body></html>");

// The size matches the width and height in the img tag of ReportHtml, and tests compare loaded
// pictures with 630 by 340. It is a function and not a constant because a QPixmap needs the
// application object, which does not exist yet when namespace constants are initialised.
QPixmap Chart()
{
    QPixmap picture(630, 340);
    // A new QPixmap holds undefined pixels, so it is filled before the line is drawn; otherwise
    // two charts could differ by chance.
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setPen(Qt::red);
    painter.drawLine(0, 0, 630, 340);
    return picture;
}

// Answers the next message box: with the button of the given text, or the first one; keeps its text.
void AnswerMessage(const QString& buttonText, QString* text)
{
    // The handler is set up before the call that opens the box, since that call does not return
    // until the box is answered. The capture copies the pointer and not the string, so the
    // caller's string must still exist when the box appears.
    WhenModalOf<QMessageBox>([=](QMessageBox* box) {
        if (text)
            *text = box->text();
        // An empty buttonText matches the first button at once. If no button bears the given text,
        // nothing is clicked and the box stays open.
        for (QAbstractButton* button : box->buttons()) {
            if (buttonText.isEmpty() || button->text() == buttonText) {
                button->click();
                return;
            }
        }
    });
}

// Draws a coloured square over the plain chart, so that pictures of equal size can be told apart
// by their pixels and a test notices when one report's picture stands in another's place.
QPixmap Chart(const QColor& colour)
{
    QPixmap picture = Chart();
    QPainter painter(&picture);
    painter.fillRect(10, 10, 40, 40, colour);
    return picture;
}

QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened gives a marker and not an empty array, so a comparison with
    // expected contents fails visibly instead of mistaking a missing file for an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The files the img tags of a saved HTML report name, as paths beside it.
QStringList PicturesOfHtml(const QString& htmlPath)
{
    // Paths are gathered in the order of the tags in the text, and callers rely on it when they
    // take the first or second picture.
    QStringList pictures;
    const QString html = QString::fromUtf8(FileBytes(htmlPath));
    // The part before src cannot cross a ">", so a match stays within one tag, and the white space
    // required before src keeps out attributes whose names merely end in it.
    QRegularExpressionMatchIterator it
        = QRegularExpression(QStringLiteral("<img[^>]*\\ssrc=\"([^\"]*)\"")).globalMatch(html);
    while (it.hasNext()) {
        // A link may carry its name percent-encoded, and on disk the plain name is needed:
        // "%231_graph.png" becomes "#1_graph.png". Undecoded, such a picture would be looked for
        // under a name that does not exist.
        const QString source = QUrl::fromPercentEncoding(it.next().captured(1).toUtf8());
        pictures << QFileInfo(htmlPath).absoluteDir().filePath(source);
    }
    return pictures;
}

// The format of a saved report as the tools read it: "pdf" when pdftotext reads the report's
// text out of it, "odt" for a zip package holding the document's text, "html" for a web page.
QString FormatOfSavedReport(const QString& path)
{
    // The leading bytes pick the branch and the extension plays no part, so a PDF saved under an
    // .html name is still reported as "pdf".
    const QByteArray bytes = FileBytes(path);
    bool ok = false;
    if (bytes.startsWith("%PDF")) {
        // The "-" sends the extracted text to standard output, where Run collects it, so no extra
        // file appears in the folder under test.
        const QString text = Run(QStringLiteral("pdftotext"), {path, QStringLiteral("-")}, &ok);
        // A file with a PDF header but without the readable title gets a result of its own, so a
        // failed comparison tells broken contents from a wrong format.
        return ok && text.contains(QStringLiteral("Протокол испытаний")) ? QStringLiteral("pdf")
                                                                         : QStringLiteral("unreadable pdf");
    }
    if (bytes.startsWith("PK")) {
        // With -p unzip prints one entry to standard output; content.xml is where an OpenDocument
        // package keeps the body text. A zip without the expected text is reported as "zip" and so
        // never passes for a report.
        const QString content
            = Run(QStringLiteral("unzip"), {QStringLiteral("-p"), path, QStringLiteral("content.xml")}, &ok);
        return ok && content.contains(QStringLiteral("Фаза B")) ? QStringLiteral("odt") : QStringLiteral("zip");
    }
    // HTML has no signature to test, so the tag is searched for without regard to case. The
    // "<missing>" marker of FileBytes contains no such tag and ends as "unknown".
    if (QString::fromUtf8(bytes).contains(QStringLiteral("<html"), Qt::CaseInsensitive))
        return QStringLiteral("html");
    return QStringLiteral("unknown");
}

// In each of these three filters the pattern is a single "*.ext" before the closing bracket. Two
// tests cut the extension out of the filter by that form, so a filter with two patterns would
// break them.
const QString OdfFilter = QStringLiteral("Текст OpenDocument (*.odt)");
const QString PdfFilter = QStringLiteral("Документ PDF (*.pdf)");
const QString HtmlFilter = QStringLiteral("Веб-страница (*.html)");
} // namespace

// QtTest calls the private slots in turn, and a slot with a _data partner once per row. The
// remembered filter, the program folder and the media root are global and outlive a test, so they
// are reset in init or by scope guards. Modal windows are scripted before the save that opens
// them, because the save waits for the answers.
class TestReportWin : public QObject
{
    Q_OBJECT

private slots:
    // Test mode moves the locations of QStandardPaths to separate test folders, so a run leaves
    // the user's own settings and data alone.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    // A save through the dialog leaves its filter in this global. QtTest calls init before every
    // row too, so no row starts with the format of the previous one.
    void init() { ReportFileFilter.clear(); }

    void frameButtons()
    {
        TShownReport report;
        QCOMPARE(report.Window->objectName(), QStringLiteral("TReportWin"));
        QCOMPARE(report.Window->windowTitle(), QStringLiteral("Отчёт"));
        QVERIFY(report.Window->findChild<QTextBrowser*>(QStringLiteral("textBrowser")));
        QCOMPARE(report.Frame.ui.toolButton_Ok->toolTip(), QStringLiteral("Сохранить отчёт в файл"));
        // An empty window has nothing to save: the button starts disabled and it is SetHtml that
        // enables it, which the check a few lines below confirms.
        QVERIFY(!report.Frame.ui.toolButton_Ok->isEnabled());
        const QPixmap picture = Chart();
        report.Window->SetHtml(ReportHtml, &picture);
        QVERIFY(report.Frame.ui.toolButton_Ok->isEnabled());
        // The picture passed with the text is recorded as graph.png although ReportHtml has no tag
        // of that name; the name comes from SetHtml and not from the text.
        QCOMPARE(report.Window->ImageNames, QStringList{QStringLiteral("graph.png")});
    }

    void picturesOutliveALaterHtml()
    {
        // The reports add their charts and then give the window the whole text once more.
        TShownReport report;
        report.Window->SetHtml(QStringLiteral("<p>section</p>"));
        report.Window->AddImage(QStringLiteral("turnsratio1.png"), Chart());
        // This call passes no picture, so the chart found below can only be the one AddImage gave
        // before the text was replaced.
        report.Window->SetHtml(ReportHtml);
        const QVariant picture = report.Window->textBrowser->document()->resource(
            QTextDocument::ImageResource, QUrl(QStringLiteral("turnsratio1.png")));
        // Validity is checked first because an invalid variant converts to a null pixmap, and the
        // size comparison alone would not say that the resource is gone.
        QVERIFY(picture.isValid());
        QCOMPARE(picture.value<QPixmap>().size(), QSize(630, 340));
    }

    void pdfHasTheReportOnA4()
    {
        RequireTool(QStringLiteral("pdftotext"));
        RequireTool(QStringLiteral("pdfinfo"));
        QTemporaryDir dir;
        TShownReport report;
        report.Window->SetHtml(ReportHtml);
        // The chart arrives after the text that refers to it, the same order in which a report
        // with several charts is filled.
        report.Window->AddImage(QStringLiteral("turnsratio1.png"), Chart());
        const QString file = dir.filePath(QStringLiteral("rep.pdf"));
        QVERIFY(report.Window->SavePdf(file));
        bool ok = false;
        const QString text = Run(QStringLiteral("pdftotext"), {file, QStringLiteral("-")}, &ok);
        QVERIFY(ok);
        QVERIFY2(text.contains(QStringLiteral("Протокол испытаний")), qPrintable(text));
        // The first row's label and the second row's value are both sought, so a table cut off
        // after its first row does not pass.
        QVERIFY(text.contains(QStringLiteral("Фаза А")) && text.contains(QStringLiteral("0.823456")));
        const QString info = Run(QStringLiteral("pdfinfo"), {file}, &ok);
        QVERIFY(ok);
        // pdfinfo adds the paper's name in brackets to the page size when it recognises the
        // dimensions, so the check needs no figures or rounding of its own.
        QVERIFY2(info.contains(QStringLiteral("(A4)")), qPrintable(info));
    }

    void odfHoldsCellsAndPictures()
    {
        RequireTool(QStringLiteral("unzip"));
        QTemporaryDir dir;
        TShownReport report;
        report.Window->SetHtml(ReportHtml);
        report.Window->AddImage(QStringLiteral("turnsratio1.png"), Chart());
        const QString file = dir.filePath(QStringLiteral("rep.odt"));
        QVERIFY(report.Window->SaveOdf(file));
        bool ok = false;
        // With -t unzip reads every entry and compares its checksum. The printed list is dropped,
        // since the success flag alone answers whether the package is whole.
        Run(QStringLiteral("unzip"), {QStringLiteral("-t"), file}, &ok);
        QVERIFY(ok);
        const QString content
            = Run(QStringLiteral("unzip"), {QStringLiteral("-p"), file, QStringLiteral("content.xml")}, &ok);
        QVERIFY(ok);
        QVERIFY(content.contains(QStringLiteral("Фаза B")) && content.contains(QStringLiteral("0.812345")));
        // The body text would look right even if the chart were left out, so the package listing
        // is searched for the folder where embedded images are kept.
        const QString listing = Run(QStringLiteral("unzip"), {QStringLiteral("-l"), file}, &ok);
        QVERIFY(ok);
        QVERIFY2(listing.contains(QStringLiteral("Pictures/")), qPrintable(listing));
    }

    void htmlPutsPicturesBesideIt_data()
    {
        QTest::addColumn<bool>("withPicture");
        QTest::newRow("with a chart") << true;
        QTest::newRow("without pictures") << false;
    }
    void htmlPutsPicturesBesideIt()
    {
        QFETCH(bool, withPicture);
        QTemporaryDir dir;
        TShownReport report;
        // QString(ReportHtml) makes a copy because replace() changes the string it is called on
        // and the constant must stay as it is for the other tests.
        report.Window->SetHtml(QString(ReportHtml).replace("turnsratio1.png", "2_turnsratio1.png"));
        if (withPicture)
            report.Window->AddImage(QStringLiteral("2_turnsratio1.png"), Chart());
        // The name has no extension on purpose: SaveHtml called directly writes to exactly the
        // given path, and the file is opened below as "rep". The extension is added on the way
        // through SaveReport.
        const QString file = dir.filePath(QStringLiteral("rep"));
        QVERIFY(report.Window->SaveHtml(file));
        QFile html(file);
        QVERIFY(html.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(html.readAll()).contains(QStringLiteral("Протокол испытаний")));
        const QStringList pictures = QDir(dir.path()).entryList({QStringLiteral("*.png")}, QDir::Files);
        // The picture gets the report's name as a prefix: "rep" and "2_turnsratio1.png" give
        // "rep_2_turnsratio1.png". In the row without a picture the tag is still in the text, yet
        // no file may be created for it.
        QCOMPARE(pictures, withPicture ? QStringList{QStringLiteral("rep_2_turnsratio1.png")} : QStringList());
        if (withPicture)
            QCOMPARE(QImage(dir.filePath(pictures.first())).size(), QSize(630, 340));
    }

    // The name proposed for a report: the test type's word, the moment and the extension of the
    // filter taken last, never a file that is already in the folder.
    void proposedNameIsFree_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("name");
        // With no filter remembered the proposal falls back to OpenDocument, hence .odt.
        QTest::newRow("nothing chosen yet") << QString() << QStringList() << "rep_drm_20260601_140502.odt";
        QTest::newRow("pdf") << PdfFilter << QStringList() << "rep_drm_20260601_140502.pdf";
        QTest::newRow("html") << HtmlFilter << QStringList() << "rep_drm_20260601_140502.html";
        // A filter that belongs to no report format is treated like an empty one, so a report is
        // never proposed with a .zip ending.
        QTest::newRow("an archive filter")
            << "Архив базы данных (*.zip)" << QStringList() << "rep_drm_20260601_140502.odt";
        // The first free number is 2, so a taken "..._140502.odt" leads to "..._140502_2.odt".
        QTest::newRow("taken") << QString() << QStringList{"rep_drm_20260601_140502.odt"}
                               << "rep_drm_20260601_140502_2.odt";
        // Numbering goes on past names that are taken as well: the plain name and _2 both exist,
        // so _3 is proposed.
        QTest::newRow("taken twice") << PdfFilter
                                     << QStringList{"rep_drm_20260601_140502.pdf", "rep_drm_20260601_140502_2.pdf"}
                                     << "rep_drm_20260601_140502_3.pdf";
        // The whole name with its extension is compared. An .odt of the same second does not take
        // the .pdf name, and no number is added.
        QTest::newRow("another type taken")
            << PdfFilter << QStringList{"rep_drm_20260601_140502.odt"} << "rep_drm_20260601_140502.pdf";
    }
    void proposedNameIsFree()
    {
        QFETCH(QString, filter);
        QFETCH(QStringList, existing);
        QFETCH(QString, name);
        QTemporaryDir dir;
        for (const QString& file : existing) {
            // Opening for writing is enough to create an empty file, since the proposal depends on
            // the name being there and not on the contents.
            QFile taken(dir.filePath(file));
            QVERIFY(taken.open(QIODevice::WriteOnly));
        }
        // The moment is passed in, which makes the name predictable: 1 June 2026, 14:05:02 gives
        // "20260601_140502". Months, hours and seconds below ten show that the zeros are kept.
        const QDateTime when(QDate(2026, 6, 1), QTime(14, 5, 2));
        QCOMPARE(TReportWin::DefaultFileName(8, filter, when, dir.path()), name);
    }

    // Two reports of one type saved one after the other with the proposed names: two files, and
    // no question about replacing the first.
    void secondReportKeepsTheFirst()
    {
        QTemporaryDir media;
        QVERIFY(QDir(media.path()).mkdir(QStringLiteral("stick")));
        // The lambda refers to the local folder, so the global must not keep it after the test.
        // The guard below is declared later than the folder and therefore runs before the folder
        // is destroyed, also when a failed check returns early.
        TFileDialogPlatform::MediaRoot = [&media]() { return media.path(); };
        const auto restore = qScopeGuard([] { TFileDialogPlatform::MediaRoot = []() { return QString(); }; });
        ReportFileFilter = PdfFilter;
        QStringList proposed;
        // Each round has a window of its own, so the second proposal can learn of the first report
        // only from the folder.
        for (int i = 0; i < 2; ++i) {
            TShownReport report;
            report.Window->SetHtml(ReportHtml);
            // The script lists a single file dialog for each save. A question about replacing has
            // no place in it, which is how the test shows that none is asked.
            TModalScript script({ExpectModalOf<QFileDialog>([&proposed](QFileDialog* dialog) {
                // The name is taken before the dialog is accepted. value(0) gives an empty string
                // when nothing is selected, and that then fails against the pattern below instead
                // of reading past the list.
                proposed << QFileInfo(dialog->selectedFiles().value(0)).fileName();
                AcceptUntilClosed(dialog);
            })});
            report.Window->SaveReport(8);
            script.Finish();
        }
        QCOMPARE(proposed.size(), 2);
        QVERIFY(proposed.at(0) != proposed.at(1));
        // The suffix is optional because the clock is real: two saves within one second give
        // "..._140502.pdf" and "..._140502_2.pdf", while saves in different seconds differ by the
        // time itself.
        const QRegularExpression pattern(QStringLiteral("^rep_drm_\\d{8}_\\d{6}(_2)?\\.pdf$"));
        for (const QString& name : proposed) {
            QVERIFY2(pattern.match(name).hasMatch(), qPrintable(name));
            QVERIFY2(QFileInfo(media.filePath(name)).size() > 0, qPrintable(name));
        }
    }

    // A report file in the way is replaced on "Да"; on "Нет" the dialog comes back for another name.
    void saveAsksBeforeReplacing_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("answer");
        // In the rows with "Нет" the old file must survive and the report must land under the
        // second name; in those with "Да" it is the other way round.
        QTest::newRow("odt kept on Нет") << OdfFilter << "Нет";
        QTest::newRow("pdf replaced on Да") << PdfFilter << "Да";
        QTest::newRow("html kept on Нет") << HtmlFilter << "Нет";
        QTest::newRow("html replaced on Да") << HtmlFilter << "Да";
    }
    void saveAsksBeforeReplacing()
    {
        QFETCH(QString, filter);
        QFETCH(QString, answer);
        const bool replace = answer == QStringLiteral("Да");
        QTemporaryDir dir;
        // For "Документ PDF (*.pdf)" the index plus one points at the dot, mid() gives ".pdf)" and
        // chopped(1) removes the bracket, leaving ".pdf".
        const QString extension = filter.mid(filter.indexOf("*.") + 1).chopped(1);
        const QString target = dir.filePath(QStringLiteral("rep_turnsratio") + extension);
        const QString other = dir.filePath(QStringLiteral("rep_other") + extension);
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        // These three bytes are the mark by which the checks below tell whether the file was
        // written over.
        old.write("old");
        old.close();
        TShownReport report;
        const QPixmap picture = Chart();
        report.Window->SetHtml(ReportHtml, &picture);

        QStringList questions;
        // The order of the list is the order in which the windows must appear. The handlers refer
        // to the local paths and the filter, which are declared earlier and so outlive the script.
        QList<TModalExpectation> expected{
            ExpectModalOf<QFileDialog>([&](QFileDialog* dialog) { ChooseFile(dialog, target, filter); }),
            ExpectMessage(&questions, answer)};
        // After "Нет" the save has not ended: the dialog returns and has to be given another name,
        // so the script needs this third step. After "Да" there is no further window.
        if (!replace)
            expected << ExpectModalOf<QFileDialog>([&](QFileDialog* dialog) { ChooseFile(dialog, other, filter); });
        TModalScript script(expected);
        report.Window->SaveReport(1);
        script.Finish();

        // One question covers the whole save; an HTML report with a picture brings no second
        // question about the picture.
        QCOMPARE(questions.size(), 1);
        QVERIFY2(
            questions.first().contains(QStringLiteral("rep_turnsratio") + extension), qPrintable(questions.first()));
        // The filter used for the save is remembered for the next one, also when the first name
        // was turned down.
        QCOMPARE(ReportFileFilter, filter);
        // One comparison serves both answers: after "Да" the contents must differ from "old",
        // after "Нет" they must still equal it.
        QCOMPARE(FileBytes(target) != "old", replace);
        // QFileInfo reports a size of 0 for a file that does not exist, so this also holds when
        // the second name was never used.
        QCOMPARE(QFileInfo(other).size() > 0, !replace);
    }

    // The pictures of an HTML report are named after it: a second report of the same type in the
    // folder asks nothing and leaves the first one's pictures as they were, and every img tag
    // names the report's own picture beside it.
    void htmlPicturesAreNamedAfterTheReport_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::newRow("numbered") << "report1.html"
                                  << "report2.html";
        // A "#" in a link starts the fragment part of a URL, and spaces and Cyrillic letters are
        // not plain URL characters either. The names are chosen so that a tag with an unencoded
        // "#" would lead a browser to the wrong file.
        QTest::newRow("spaces, Cyrillic and a hash") << "акт #1.html"
                                                     << "акт #2.html";
        // The stem runs up to the last dot, so the second report's pictures start with
        // "protocol.v2_". Cut at the first dot, both stems would be "protocol" and the second
        // report would write over the first one's pictures.
        QTest::newRow("without an extension") << "protocol"
                                              << "protocol.v2.html";
    }
    void htmlPicturesAreNamedAfterTheReport()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QTemporaryDir dir;
        // A picture left by a report of the older naming is in nobody's way.
        QFile stale(dir.filePath(QStringLiteral("graph.png")));
        // The name is the bare one from the img tag. A save that did not prefix its pictures would
        // write over this file, and the last check would show it.
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write("an older report's picture");
        stale.close();
        // The order of the two tags matters: the checks below take the first path for
        // turnsratio1.png and the second for graph.png.
        const QString html = QStringLiteral("<p>Отчёт</p><img src=\"turnsratio1.png\"><img src=\"graph.png\">");

        QMap<QString, QByteArray> firstPictures;
        const QList<QColor> colours{Qt::blue, Qt::green};
        const QStringList names{first, second};
        for (int i = 0; i < 2; ++i) {
            TShownReport report;
            // The two rounds use different colours, and within a round the other chart is in a
            // darker shade, so a picture swapped between reports or between tags is noticed.
            const QPixmap graph = Chart(colours[i]);
            report.Window->SetHtml(html, &graph);
            report.Window->AddImage(QStringLiteral("turnsratio1.png"), Chart(colours[i].darker()));
            // The file dialog is the only window: no question about pictures.
            TModalScript script({ExpectModalOf<QFileDialog>(
                [&](QFileDialog* dialog) { ChooseFile(dialog, dir.filePath(names[i]), HtmlFilter); })});
            report.Window->SaveReport(1);
            script.Finish();

            // A name without the extension is saved with it.
            const QString saved = dir.filePath(
                names[i].endsWith(QLatin1String(".html")) ? names[i] : names[i] + QStringLiteral(".html"));
            const QStringList pictures = PicturesOfHtml(saved);
            QCOMPARE(pictures.size(), 2);
            // completeBaseName() drops only the last extension: "акт #1.html" gives "акт #1", and
            // each picture of that report must begin with "акт #1_".
            const QString stem = QFileInfo(saved).completeBaseName();
            for (const QString& picture : pictures) {
                QVERIFY2(QFileInfo(picture).fileName().startsWith(stem + QLatin1Char('_')), qPrintable(picture));
                QVERIFY2(QFileInfo(picture).isFile(), qPrintable(picture));
                // The bytes are kept in the first round only, to be compared once the second
                // report has been written into the same folder.
                if (i == 0)
                    firstPictures.insert(picture, FileBytes(picture));
            }
            // Each tag names this report's own picture.
            QVERIFY(QImage(pictures.at(0)).convertToFormat(QImage::Format_ARGB32)
                == report.Image(QStringLiteral("turnsratio1.png")));
            // Both sides need one pixel format, because QImage treats images of different formats
            // as unequal and a PNG may load in a format other than the one it was saved from.
            QVERIFY(QImage(pictures.at(1)).convertToFormat(QImage::Format_ARGB32)
                == report.Image(QStringLiteral("graph.png")));
        }
        // The comparison waits until both reports are saved, since it is the second save that
        // could have changed the first one's pictures.
        for (auto it = firstPictures.cbegin(); it != firstPictures.cend(); ++it)
            QVERIFY2(FileBytes(it.key()) == it.value(), qPrintable(it.key()));
        QCOMPARE(FileBytes(dir.filePath(QStringLiteral("graph.png"))), QByteArray("an older report's picture"));
    }

    // Replacing an HTML report replaces its pictures under their names; a file that only happens
    // to have such a name, and that the report being replaced did not show, is passed by.
    void htmlPictureNamesOnReplace_data()
    {
        QTest::addColumn<bool>("strangerInTheWay");
        QTest::addColumn<QStringList>("pictures");
        // A picture that the replaced report itself showed is written over in place, so a repeated
        // save does not pile up numbered copies.
        QTest::newRow("the report's own pictures") << false << QStringList{"report1_graph.png"};
        // The name is occupied by a file that the old report does not refer to, so the new picture
        // moves on to "report1_graph_2.png".
        QTest::newRow("a stranger's file of that name")
            << true << QStringList{"report1_graph.png", "report1_graph_2.png"};
    }
    void htmlPictureNamesOnReplace()
    {
        QFETCH(bool, strangerInTheWay);
        QFETCH(QStringList, pictures);
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("report1.html"));
        const QString picture = dir.filePath(QStringLiteral("report1_graph.png"));
        {
            // The first window is destroyed at the end of this block. What the second save knows
            // about the earlier report can come only from the files on disk.
            TShownReport first;
            const QPixmap graph = Chart(Qt::blue);
            first.Window->SetHtml(PictureHtml, &graph);
            QVERIFY(first.Window->SaveHtml(target));
        }
        // Two things change: the picture file gets foreign contents, and the report is rewritten
        // without an img tag. The second is what makes the file a stranger's, since the report
        // being replaced no longer shows it.
        if (strangerInTheWay) {
            QFile stranger(picture);
            QVERIFY(stranger.open(QIODevice::WriteOnly | QIODevice::Truncate));
            stranger.write("not a picture of this report");
            stranger.close();
            // This file object is closed by its destructor at the end of the block, so the text is
            // on disk before the second save reads the old report.
            QFile report(target);
            QVERIFY(report.open(QIODevice::WriteOnly | QIODevice::Truncate));
            report.write("<html><body>no pictures</body></html>");
        }
        TShownReport second;
        const QPixmap graph = Chart(Qt::green);
        second.Window->SetHtml(PictureHtml, &graph);
        QVERIFY(second.Window->SaveHtml(target));

        // The listing is sorted by name, and "." comes before "_", so "report1_graph.png" stands
        // ahead of "report1_graph_2.png", as in the expected list.
        QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("*.png")}, QDir::Files), pictures);
        const QStringList shown = PicturesOfHtml(target);
        // The last expected name is the one the new report must show: the only picture in the
        // first row, the numbered one in the second.
        QCOMPARE(shown, QStringList{dir.filePath(pictures.last())});
        QVERIFY(
            QImage(shown.first()).convertToFormat(QImage::Format_ARGB32) == second.Image(QStringLiteral("graph.png")));
        if (strangerInTheWay)
            QCOMPARE(FileBytes(picture), QByteArray("not a picture of this report"));
    }

    // The report dialog opens among the program's files; a tap on a template and Save is refused
    // and the dialog stays for another name.
    void reportNeverGoesOverAProgramFile()
    {
        QTemporaryDir program;
        QTemporaryDir media;
        SetProgramDir(program.path());
        // The program folder is global. The guard resets it when the test leaves early too, and
        // does so before the temporary folder is removed.
        const auto restore = qScopeGuard([] { SetProgramDir(QString()); });
        const QString templateFile = program.filePath(QStringLiteral("report_turnsratio.html"));
        QFile file(templateFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<html>{TEST}</html>");
        file.close();
        TShownReport report;
        report.Window->SetHtml(ReportHtml);
        report.Window->AddImage(QStringLiteral("turnsratio1.png"), Chart());

        QStringList texts;
        // The windows must come in this order: the dialog with the template chosen, the message
        // refusing it, then the dialog once more, which gets a name in the other folder.
        TModalScript script(
            {ExpectModalOf<QFileDialog>([&](QFileDialog* dialog) { ChooseFileOnce(dialog, templateFile, HtmlFilter); }),
                ExpectMessage(&texts), ExpectModalOf<QFileDialog>([&](QFileDialog* dialog) {
                    ChooseFile(dialog, media.filePath(QStringLiteral("report.html")), HtmlFilter);
                })});
        report.Window->SaveReport(1);
        script.Finish();

        QCOMPARE(FileBytes(templateFile), QByteArray("<html>{TEST}</html>"));
        // The full listing is compared, so a chart or a leftover file written into the program
        // folder before the refusal would also fail the test.
        QCOMPARE(QDir(program.path()).entryList(QDir::Files), QStringList{QStringLiteral("report_turnsratio.html")});
        QVERIFY(FileBytes(media.filePath(QStringLiteral("report.html"))).contains("Протокол испытаний"));
        // value(0) gives an empty string when no message was recorded, so the check fails with a
        // report and does not read past the list.
        QVERIFY2(texts.value(0).contains(QStringLiteral("report_turnsratio.html")), qPrintable(texts.value(0)));
    }

    // A program file is refused by the name the report is written under, with the extension the
    // save adds, and by the pictures an HTML report writes beside it: the dialog's message, no
    // question about replacing, and the dialog again. A new report beside the program still saves.
    void reportRefusesAProgramFileByTheNamesItWrites_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<bool>("inProgramDir");
        QTest::addColumn<QString>("refused");
        QTest::addColumn<QStringList>("written");
        // The typed name matches no file by itself. It becomes a program file only when ".html" is
        // added, so the refusal has to look at the finished name.
        QTest::newRow("a template, HTML selected")
            << "report_windingresistance" << HtmlFilter << true << "report_windingresistance.html" << QStringList();
        QTest::newRow("the manual, PDF selected")
            << "quellon_manual" << PdfFilter << true << "quellon_manual.pdf" << QStringList();
        // An earlier report on the stick shows a picture that is a link to the program's
        // configuration: replacing the report would write the new picture through it.
        QTest::newRow("a picture beside the report that is a program file")
            << "protocol" << HtmlFilter << false << "protocol_graph.png" << QStringList();
        // The folder itself is not closed to reports: a name that belongs to none of the program's
        // files is saved there without a message.
        QTest::newRow("a new PDF report beside the program")
            << "protocol" << PdfFilter << true << QString() << QStringList{"protocol.pdf"};
        // The report comes first and its picture last in the list; the checks below use the two
        // ends to find them.
        QTest::newRow("a new HTML report beside the program")
            << "protocol" << HtmlFilter << true << QString() << QStringList{"protocol.html", "protocol_graph.png"};
    }
    void reportRefusesAProgramFileByTheNamesItWrites()
    {
        QFETCH(QString, typed);
        QFETCH(QString, filter);
        QFETCH(bool, inProgramDir);
        QFETCH(QString, refused);
        QFETCH(QStringList, written);
        RequireTool(QStringLiteral("pdftotext"));
        QTemporaryDir program;
        QTemporaryDir media;
        SetProgramDir(program.path());
        const auto restore = qScopeGuard([] { SetProgramDir(QString()); });
        // The map serves three purposes: it creates the files, gives the contents to compare after
        // the save, and its keys form the expected listing.
        const QMap<QString, QByteArray> programFiles{
            {QStringLiteral("report_windingresistance.html"), "<html>{C} {DEVIATION}</html>"},
            {QStringLiteral("quellon_manual.pdf"), "%PDF-1.4 the manual"},
            {QStringLiteral("config.json"), "{\"the program's\": \"configuration\"}"}};
        for (auto it = programFiles.cbegin(); it != programFiles.cend(); ++it) {
            QFile file(program.filePath(it.key()));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(it.value());
        }
        // The earlier report refers to protocol_graph.png, which makes that name the report's own
        // and one to be written again on replacing. Without the tag the save would step aside to a
        // numbered name and the refusal would not be reached.
        const QByteArray earlierReport = "<html><body><img src=\"protocol_graph.png\"></body></html>";
        {
            QFile file(media.filePath(QStringLiteral("protocol.html")));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(earlierReport);
        }
        // The first argument is the existing file and the second the link's name. Writing to
        // protocol_graph.png would go through the link and change config.json.
        QVERIFY(QFile::link(
            program.filePath(QStringLiteral("config.json")), media.filePath(QStringLiteral("protocol_graph.png"))));
        const QString folder = inProgramDir ? program.path() : media.path();
        const QString extension = filter.mid(filter.indexOf("*.") + 1).chopped(1);
        const QString other = media.filePath(QStringLiteral("another") + extension);

        TShownReport report;
        const QPixmap graph = Chart(Qt::blue);
        report.Window->SetHtml(
            QStringLiteral("<h1>Протокол испытаний</h1><p>C 0,828691</p><img src=\"graph.png\">"), &graph);
        QStringList texts;
        QList<TModalExpectation> expected{ExpectModalOf<QFileDialog>(
            [&](QFileDialog* dialog) { ChooseFile(dialog, QDir(folder).filePath(typed), filter); })};
        // A refusal needs two more steps, the message and a second dialog that is given a free
        // name on the media folder. Rows without a refusal end with the first dialog.
        if (!refused.isEmpty()) {
            // "Да" would replace the file, were it asked about.
            expected << ExpectMessage(&texts, QStringLiteral("Да"))
                     << ExpectModalOf<QFileDialog>([&](QFileDialog* dialog) { ChooseFile(dialog, other, filter); });
        }
        TModalScript script(expected);
        report.Window->SaveReport(2);
        script.Finish();

        // The contents are compared in every row, including those that save successfully beside
        // these files.
        for (auto it = programFiles.cbegin(); it != programFiles.cend(); ++it)
            QCOMPARE(FileBytes(program.filePath(it.key())), it.value());
        // In the row with the link this shows that the refusal comes before anything is written:
        // the page is intact, not replaced and then left without its picture.
        QCOMPARE(FileBytes(media.filePath(QStringLiteral("protocol.html"))), earlierReport);
        // When the report goes to the program folder its new files are added to the original
        // names. In refused rows "written" is empty, so the listing must be unchanged.
        QStringList programDir = programFiles.keys() + (inProgramDir ? written : QStringList());
        programDir.sort();
        QCOMPARE(QDir(program.path()).entryList(QDir::Files), programDir);
        if (refused.isEmpty()) {
            const QString saved = program.filePath(written.first());
            if (filter == PdfFilter) {
                bool ok = false;
                const QString text = Run(QStringLiteral("pdftotext"), {saved, QStringLiteral("-")}, &ok);
                QVERIFY2(ok && text.contains(QStringLiteral("0,828691")), qPrintable(text));
            } else {
                QCOMPARE(PicturesOfHtml(saved), QStringList{program.filePath(written.last())});
                QVERIFY(QImage(program.filePath(written.last())).convertToFormat(QImage::Format_ARGB32)
                    == report.Image(QStringLiteral("graph.png")));
            }
            // The checks below concern the refusal message and the second name, neither of which
            // exists in a row that saves at once.
            return;
        }
        // Exactly one message was shown, so the refusal was not accompanied by a question about
        // replacing.
        QCOMPARE(texts.size(), 1);
        QVERIFY2(texts.first().contains(QStringLiteral("В папке программы нельзя записывать поверх её файлов")),
            qPrintable(texts.first()));
        QVERIFY2(texts.first().contains(refused), qPrintable(texts.first()));
        QVERIFY2(QFileInfo(other).size() > 0, qPrintable(other));
    }

    // With no stick the dialog opens in the program's folder, where a report saved earlier is the
    // operator's own: choosing its name asks "Заменить?", and "Да" writes the new report over it,
    // beside the program's files, which stay as they were.
    void reportSavedBesideTheProgramIsReplaced()
    {
        RequireTool(QStringLiteral("pdftotext"));
        QTemporaryDir program;
        SetProgramDir(program.path());
        const QString workingDir = QDir::currentPath();
        QVERIFY(QDir::setCurrent(program.path()));
        TFileDialogPlatform::MediaRoot = []() { return QString(); };
        // The working folder is captured by value and restored first. The guard runs before the
        // temporary folder's destructor, so the process is no longer inside the folder when it is
        // removed.
        const auto restore = qScopeGuard([workingDir] {
            QDir::setCurrent(workingDir);
            SetProgramDir(QString());
        });
        const QMap<QString, QByteArray> programFiles{
            {QStringLiteral("report_windingresistance.html"), "<html>{C} {DEVIATION}</html>"},
            {QStringLiteral("quellon_manual.pdf"), "%PDF-1.4 the manual"},
            {QStringLiteral("config.json"), "{\"the program's\": \"configuration\"}"}};
        for (auto it = programFiles.cbegin(); it != programFiles.cend(); ++it) {
            QFile file(program.filePath(it.key()));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(it.value());
        }
        const QString earlier = program.filePath(QStringLiteral("Протокол.pdf"));
        {
            // The earlier report is written by SavePdf directly, without a dialog, so it leaves no
            // filter remembered and needs no script.
            TShownReport report;
            report.Window->SetHtml(QStringLiteral("<h1>Протокол испытаний</h1><p>C 0,111111</p>"));
            QVERIFY(report.Window->SavePdf(earlier));
        }
        bool ok = false;
        // The old number is read back before the replacement. If pdftotext could not find it here,
        // its absence after the save would prove nothing.
        QVERIFY(Run(QStringLiteral("pdftotext"), {earlier, QStringLiteral("-")}, &ok).contains("0,111111"));

        TShownReport report;
        report.Window->SetHtml(QStringLiteral("<h1>Протокол испытаний</h1><p>C 0,828691</p>"));
        QString openedIn;
        QStringList questions;
        // The ready action is wrapped below, and the wrapper takes a copy of it before the field
        // is overwritten; calling the field from inside would make the wrapper call itself.
        TModalExpectation replace = ExpectMessage(&questions, QStringLiteral("Да"));
        // A refusal brings the dialog back for another name: it is cancelled, so that the test
        // reports at once.
        replace.Action = [answer = replace.Action, &questions](QWidget* modal) {
            // The original action runs first because it records the text in the list; the next
            // line reads the last entry and would fail on an empty list.
            answer(modal);
            if (!questions.last().endsWith(QStringLiteral("Заменить?")))
                WhenModalOf<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
        };
        // The script receives a copy of the expectation, so the wrapping has to be finished before
        // this line.
        TModalScript script({ExpectModalOf<QFileDialog>([&](QFileDialog* dialog) {
                                 // The folder is noted before a name is chosen, and in canonical
                                 // form, since the temporary path may lead through symbolic links
                                 // and the dialog may spell it differently.
                                 openedIn = dialog->directory().canonicalPath();
                                 // The name is typed without its extension, so the existing
                                 // "Протокол.pdf" can be recognised only after the filter's
                                 // extension has been added.
                                 ChooseFile(dialog, program.filePath(QStringLiteral("Протокол")), PdfFilter);
                             }),
            replace});
        report.Window->SaveReport(2);
        script.Finish();

        QCOMPARE(openedIn, QDir(program.path()).canonicalPath());
        // Comparing the whole list checks the wording and also that this was the one message
        // shown.
        QCOMPARE(questions, QStringList{QStringLiteral("Уже существует:\nПротокол.pdf\nЗаменить?")});
        const QString text = Run(QStringLiteral("pdftotext"), {earlier, QStringLiteral("-")}, &ok);
        // Both halves are needed: the new number shows that the report was written, and the
        // absence of the old one that nothing of the earlier report remains.
        QVERIFY2(ok && text.contains(QStringLiteral("0,828691")) && !text.contains(QStringLiteral("0,111111")),
            qPrintable(text));
        for (auto it = programFiles.cbegin(); it != programFiles.cend(); ++it)
            QCOMPARE(FileBytes(program.filePath(it.key())), it.value());
        QStringList expected = programFiles.keys() << QStringLiteral("Протокол.pdf");
        expected.sort();
        QCOMPARE(QDir(program.path()).entryList(QDir::Files), expected);
    }

    // A typed name ending in the extension of an offered format is written in that format,
    // whatever filter is selected (the one remembered from the last save). A name without one
    // takes the selected filter's format and its extension, so that the report is found by its
    // type here and on another computer; so does a name whose last dot is no format's (a date).
    void typedExtensionChoosesTheFormat_data()
    {
        // The first two columns are what goes in, the typed name and the remembered filter. The
        // last two are what must come out, the single file in the folder and the format its
        // contents prove to have.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("format");
        QTest::newRow("pdf typed, HTML selected") << "x.pdf" << HtmlFilter << "x.pdf"
                                                  << "pdf";
        QTest::newRow("html typed, PDF selected") << "x.html" << PdfFilter << "x.html"
                                                  << "html";
        QTest::newRow("odt typed, HTML selected") << "x.odt" << HtmlFilter << "x.odt"
                                                  << "odt";
        // The extension is recognised whatever its case, and the name is kept as typed: "X.PDF"
        // becomes neither "X.pdf" nor "X.PDF.odt".
        QTest::newRow("PDF in capitals typed, OpenDocument selected") << "X.PDF" << OdfFilter << "X.PDF"
                                                                      << "pdf";
        QTest::newRow("no extension, OpenDocument selected") << "f3_noext" << OdfFilter << "f3_noext.odt"
                                                             << "odt";
        QTest::newRow("no extension, PDF selected") << "f3_noext" << PdfFilter << "f3_noext.pdf"
                                                    << "pdf";
        QTest::newRow("no extension, HTML selected") << "f3_noext" << HtmlFilter << "f3_noext.html"
                                                     << "html";
        // The part after the last dot is "2024", which is no format, so ".pdf" is added to the
        // whole name and the date is not cut.
        QTest::newRow("a date, PDF selected") << "акт 01.05.2024" << PdfFilter << "акт 01.05.2024.pdf"
                                              << "pdf";
        // An extension of no offered format counts as part of the name, so "x.txt" gets ".html"
        // added and not put in its place.
        QTest::newRow("another extension, HTML selected") << "x.txt" << HtmlFilter << "x.txt.html"
                                                          << "html";
    }
    void typedExtensionChoosesTheFormat()
    {
        QFETCH(QString, name);
        QFETCH(QString, filter);
        QFETCH(QString, file);
        QFETCH(QString, format);
        RequireTool(QStringLiteral("pdftotext"));
        RequireTool(QStringLiteral("unzip"));
        QTemporaryDir dir;
        // This plays the part of an earlier save. It has to follow init, which clears the filter,
        // and come before SaveReport opens the dialog.
        ReportFileFilter = filter;
        TShownReport report;
        report.Window->SetHtml(ReportHtml);
        QString selected;
        TModalScript script({ExpectModalOf<QFileDialog>([&](QFileDialog* dialog) {
            // The filter is read before ChooseFile acts on the dialog. ChooseFile is given no
            // filter here, so the save goes by the preselected one.
            selected = dialog->selectedNameFilter();
            ChooseFile(dialog, dir.filePath(name));
        })});
        report.Window->SaveReport(1);
        script.Finish();
        QCOMPARE(selected, filter);
        // The folder must hold this one file. ReportHtml names a chart, but none was added to the
        // window, so the HTML rows write no picture beside the page.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{file});
        QCOMPARE(FormatOfSavedReport(dir.filePath(file)), format);
    }

    void failureNamesTheFile_data()
    {
        QTest::addColumn<QString>("format");
        QTest::newRow("odt") << "odt";
        QTest::newRow("pdf") << "pdf";
        QTest::newRow("html") << "html";
    }
    void failureNamesTheFile()
    {
        QFETCH(QString, format);
        QTemporaryDir dir;
        // An ordinary file stands where the path below needs a folder, so the save cannot open its
        // target. Unlike a folder without write permission, this also fails for a user with full
        // rights.
        QFile plain(dir.filePath(QStringLiteral("plain")));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        const QString file = dir.filePath(QStringLiteral("plain/rep.") + format);
        TShownReport report;
        report.Window->SetHtml(ReportHtml);
        QString message;
        // The answer is arranged before the save, since the error box opens inside it and would
        // otherwise wait for a click. The empty button text takes the first button.
        AnswerMessage(QString(), &message);
        bool saved = true;
        // The three savers are called directly, so the file dialog cannot turn the impossible path
        // away before the write is tried.
        if (format == QStringLiteral("odt"))
            saved = report.Window->SaveOdf(file);
        else if (format == QStringLiteral("pdf"))
            saved = report.Window->SavePdf(file);
        else
            saved = report.Window->SaveHtml(file);
        QVERIFY(!saved);
        // The path is compared in the platform's own spelling, the form in which the message shows
        // it.
        QVERIFY2(message.contains(QDir::toNativeSeparators(file)), qPrintable(message));
    }
};

// In a build with Qt Widgets this macro creates a QApplication, which the windows and pixmaps
// need. The .moc file is included after it because a class with Q_OBJECT defined in a .cpp file
// needs its generated code in the same file.
QTEST_MAIN(TestReportWin)
#include "tst_reportwin.moc"
