// End to end, in process and offscreen: the real main menu with every seam installed, on a
// database holding a transformer with a measurement of every reported test type. A complex
// report is composed from the main menu's Report button in the composer the program's factory
// makes, shown and saved as PDF from the composer, and saved; a saved one is opened again from
// the browser for editing, and a composition with picks not saved is closed only after a question.

#include "complexreport.h"
#include "complexreportlevel.h"
#include "constants.h"
#include "databaselevel.h"
#include "databasewin.h"
#include "endtoendkit.h"
#include "mainmenuwin.h"
#include "measurementlevel.h"
#include "modaldriver.h"
#include "objectlevel.h"
#include "reportdemo.h"
#include "reportwin.h"
#include "resultwin_measurement.h"
#include "selectreportwin.h"
#include "templatewin.h"
#include "testlevel.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

namespace {
const QString Sep = QStringLiteral(" \u00BB ");
const QString PlantName = QStringLiteral("Подстанция Южная");
const QString ObjectName = QStringLiteral("Т-3");
const QDateTime First(QDate(2026, 3, 5), QTime(9, 0));
const QString Unsaved = QStringLiteral("Комплексный отчёт не сохранён. Закрыть окно?");

// Method table columns: type, add/remove, chosen measurement, clear, view.
enum { Column_Type = 0, Column_Row = 1, Column_Chosen = 2, Column_Clear = 3, Column_View = 4 };

QJsonObject ReadJson(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
}

// The demonstration transformer, written and selected before the program starts; its directory.
QString WriteSelectedDemoTransformer(const TDbFixture& db)
{
    db.WritePlant(PlantName);
    const QString objectDir = WriteReportDemoObject(db.Path(PlantName), ObjectName, First);
    const QJsonObject settings{{QStringLiteral("DeviceVersion"), 100},
        {QStringLiteral("SelectedObjectPath"), Sep + ProductName + Sep + PlantName + Sep + ObjectName}};
    return db.WriteJson(QStringLiteral("../user_settings.json"), settings).isEmpty() ? QString() : objectDir;
}

// The file of the demonstration measurement of this test type, below the transformer's directory.
QString DemoMeasurementFile(const QString& objectDir, int type)
{
    const QDir object(objectDir);
    for (const QString& test : object.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        for (const QString& name : QDir(object.filePath(test)).entryList({QStringLiteral("measurement_*.json")})) {
            const QString relative = test + QLatin1Char('/') + name;
            const QJsonObject meas = ReadJson(object.filePath(relative))
                                         .value(QStringLiteral("SETTINGS"))
                                         .toObject()
                                         .value(QStringLiteral("MEAS"))
                                         .toObject();
            if (meas.value(QStringLiteral("TestMode")).toInt() == type)
                return relative;
        }
    }
    return QString();
}

TObjectLevel* Transformer()
{
    return DatabaseRoot ? DatabaseRoot->CurrentObject : nullptr;
}

TMeasurementLevel* MeasurementOfType(int type)
{
    TObjectLevel* object = Transformer();
    for (int i = 0; object && i < object->ChildCount(); ++i) {
        auto test = dynamic_cast<TTestLevel*>(object->Child(i));
        for (int j = 0; test && j < test->ChildCount(); ++j) {
            if (auto m = dynamic_cast<TMeasurementLevel*>(test->Child(j)); m && m->TestMode == type)
                return m;
        }
    }
    return nullptr;
}

// The measurement file's path below the transformer's directory, as a report file names it.
QString RelativeToTransformer(const TMeasurementLevel* measurement)
{
    return QDir(Transformer()->Path).relativeFilePath(measurement->Path);
}

QList<TComplexReportLevel*> Reports()
{
    QList<TComplexReportLevel*> reports;
    TObjectLevel* object = Transformer();
    for (int i = 0; object && i < object->ChildCount(); ++i) {
        if (auto report = dynamic_cast<TComplexReportLevel*>(object->Child(i)))
            reports << report;
    }
    return reports;
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The (test type, file) entries of a report file, in its order.
QList<QPair<int, QString>> Entries(const QJsonObject& report)
{
    QList<QPair<int, QString>> entries;
    for (int n = 1; n <= report.value(QStringLiteral("Count")).toInt(); ++n)
        entries << qMakePair(report.value(QStringLiteral("Test_%1").arg(n)).toInt(),
            report.value(QStringLiteral("Meas_%1").arg(n)).toString());
    return entries;
}

// The composer's tables, found by their object names.
struct TComposer {
    explicit TComposer(TSelectReportWin* page)
        : Frame(qobject_cast<TTemplateWin*>(page->window()))
        , Name(Find<QLineEdit>(page, "lineEdit_Name"))
        , Methods(Find<QTableWidget>(page, "tableWidget_Method"))
        , Offered(Find<QTableWidget>(page, "tableWidget_Meas1"))
    { }
    bool IsComplete() const { return Frame && Name && Methods && Offered; }

    int RowOfType(int type, int nth = 0) const
    {
        for (int row = 0; row < Methods->rowCount(); ++row) {
            if (Methods->item(row, Column_Type)->data(Qt::UserRole).toInt() == type && nth-- == 0)
                return row;
        }
        return -1;
    }
    QString Chosen(int row) const { return Methods->item(row, Column_Chosen)->text(); }
    QToolButton* Button(int row, int column) const
    {
        return qobject_cast<QToolButton*>(Methods->cellWidget(row, column));
    }
    // Taps the method row, then the offered measurement of that caption; what the row shows then,
    // or what went wrong.
    QString Pick(int row, const TMeasurementLevel* measurement) const
    {
        if (row < 0)
            return QStringLiteral("no such row");
        Tap(Methods, row, Column_Type);
        if (Methods->currentRow() != row)
            return QStringLiteral("row %1 not current after the tap, %2 is").arg(row).arg(Methods->currentRow());
        QStringList offered;
        for (int n = 0; n < Offered->rowCount(); ++n) {
            offered << Offered->item(n, 1)->text();
            if (offered.last() == MeasurementCaption(measurement)) {
                Tap(Offered, n, 1);
                return Chosen(row);
            }
        }
        return QStringLiteral("not offered: ") + MeasurementCaption(measurement) + QStringLiteral(" among ")
            + offered.join(QStringLiteral(", "));
    }
    static void Tap(QTableWidget* table, int row, int column)
    {
        table->scrollToItem(table->item(row, column));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier,
            table->visualItemRect(table->item(row, column)).center());
    }

    TTemplateWin* Frame;
    QLineEdit* Name;
    QTableWidget* Methods;
    QTableWidget* Offered;
};
// A composer frame not answered before: a frame that is on top again once its question closed is
// no new one.
TModalExpectation NewComposer(QList<QPointer<QWidget>>* answered, std::function<void(TSelectReportWin*)> action)
{
    const auto page = [](QWidget* modal) {
        auto found = modal->findChild<TSelectReportWin*>();
        return found && found->window() == modal ? found : nullptr;
    };
    return {QStringLiteral("TSelectReportWin"),
        [answered, page](QWidget* modal) { return page(modal) && !answered->contains(QPointer<QWidget>(modal)); },
        [answered, page, action](QWidget* modal) {
            answered->append(modal);
            action(page(modal));
        }};
}
// The composer's question, answered by the button of this text; its text is kept. It stands
// above everything, as the result windows' close question does.
TModalExpectation Answer(QStringList* texts, const QString& button)
{
    return ExpectModalOf<QMessageBox>([texts, button](QMessageBox* box) {
        const Qt::WindowFlags flags = box->windowFlags();
        const bool styled = (flags & Qt::WindowType_Mask) == Qt::Tool && flags.testFlag(Qt::WindowStaysOnTopHint)
            && box->windowTitle() == QStringLiteral("Потверждение");
        texts->append(styled ? box->text() : QStringLiteral("not the result windows' question: ") + box->text());
        for (QAbstractButton* candidate : box->buttons()) {
            if (candidate->text() == button)
                candidate->click();
        }
    });
}
} // namespace

class TestEndToEndComplexReport : public QObject
{
    Q_OBJECT

private slots:
    void composedFromTheMainMenuShownAsPdfAndSaved()
    {
        TEndToEndProgram program;
        QVERIFY(!WriteSelectedDemoTransformer(program.Db).isEmpty());
        QVERIFY(program.Start());
        TMeasurementLevel* ratio = MeasurementOfType(1);
        TMeasurementLevel* resistance = MeasurementOfType(3);
        QVERIFY(ratio && resistance);
        QTemporaryDir out;
        const QString pdf = out.filePath(QStringLiteral("complex.pdf"));
        const QString name = QStringLiteral("Отчёт для заказчика");
        int rowsAtStart = 0;
        int viewed = 0;

        TModalScript script({ExpectModalOf<TSelectReportWin>([&](TSelectReportWin* page) {
                                 const TComposer composer(page);
                                 QTRY_VERIFY_WITH_TIMEOUT(page->isVisible(), 30000); // shown by its frame's loop
                                 QVERIFY(composer.IsComplete());
                                 TEndFrameOnFailure endOnFailure(composer.Frame);
                                 QCOMPARE(composer.Name->text(), QStringLiteral("Комплексный отчёт"));
                                 composer.Name->setText(name);
                                 rowsAtStart = composer.Methods->rowCount();
                                 QCOMPARE(composer.Pick(composer.RowOfType(1), ratio), MeasurementCaption(ratio));

                                 // A second turns-ratio row, picked and taken out again.
                                 composer.Button(composer.RowOfType(1), Column_Row)->click();
                                 const int added = composer.RowOfType(1, 1);
                                 QCOMPARE(added, composer.RowOfType(1) + 1);
                                 QCOMPARE(composer.Pick(added, ratio), MeasurementCaption(ratio));
                                 composer.Button(added, Column_Row)->click();
                                 QCOMPARE(composer.Methods->rowCount(), rowsAtStart);
                                 QCOMPARE(composer.RowOfType(1, 1), -1);

                                 QCOMPARE(
                                     composer.Pick(composer.RowOfType(3), resistance), MeasurementCaption(resistance));
                                 // The picked measurement opens read-only and closes again.
                                 composer.Button(composer.RowOfType(1), Column_View)->click();
                                 // So does one of those offered for the current row (winding resistance).
                                 qobject_cast<QToolButton*>(composer.Offered->cellWidget(0, 2))->click();
                                 // The report of what is on the screen, saved as PDF.
                                 composer.Frame->ui.toolButton_Report->click();
                                 composer.Frame->ui.toolButton_Ok->click();
                             }),
            ExpectModalOf<TResultWin_Measurement>([&](TResultWin_Measurement* window) {
                ++viewed;
                qobject_cast<TTemplateWin*>(window->window())->ui.toolButton_Cancel->click();
            }),
            ExpectModalOf<TResultWin_Measurement>([&](TResultWin_Measurement* window) {
                ++viewed;
                qobject_cast<TTemplateWin*>(window->window())->ui.toolButton_Cancel->click();
            }),
            ExpectModalOf<TReportWin>([](TReportWin* report) { report->Frame->ui.toolButton_Ok->click(); }),
            SavePdfAs(pdf)});
        program.Frame->ui.toolButton_Report->click();
        script.Finish();
        QCOMPARE(viewed, 2);

        const QList<TComplexReportLevel*> reports = Reports();
        QCOMPARE(reports.size(), 1);
        QCOMPARE(reports.first()->LevelName, name);
        const QJsonObject saved = ReadJson(reports.first()->Path);
        QCOMPARE(saved.value(QStringLiteral("ReportName")).toString(), name);
        QCOMPARE(Entries(saved),
            (QList<QPair<int, QString>>{{1, RelativeToTransformer(ratio)}, {3, RelativeToTransformer(resistance)}}));

        const QString text = PdfText(pdf);
        QVERIFY2(text.contains(QStringLiteral("Комплексный отчёт по результатам")), qPrintable(text));
        QVERIFY2(
            text.contains(ObjectName) && text.contains(QStringLiteral("Коэффициент трансформации")), qPrintable(text));
        const int ratioAt = text.indexOf(QStringLiteral("КТ"));
        QVERIFY2(ratioAt >= 0 && text.indexOf(QStringLiteral("Сопротивление обмоток")) > ratioAt, qPrintable(text));
    }

    // A saved report opens with its picks; a changed composition closes only after "Да" (from
    // Cancel as from the window's close), an unchanged one at once, and OK saves the change.
    void savedReportEditedAgainFromTheBrowser()
    {
        TEndToEndProgram program;
        const QString objectDir = WriteSelectedDemoTransformer(program.Db);
        QVERIFY(!objectDir.isEmpty());
        // One vibration measurement of the two its section needs.
        const QString objectRelative = PlantName + QLatin1Char('/') + ObjectName;
        const QDateTime vibrationDate = First.addDays(1);
        program.Db.WriteTest(objectRelative + QStringLiteral("/vibration"), QStringLiteral("Вибрация"), 7, First);
        const QString vibrationFile = program.Db.WriteMeasurement(objectRelative + QStringLiteral("/vibration"),
            vibrationDate, QStringLiteral("vibration"), TDbFixture::VibrationFile(12, 80, vibrationDate));
        const QString name = QStringLiteral("Приёмка");
        const QString file = program.Db.WriteReport(objectRelative, First.addDays(5),
            TDbFixture::ReportFile(name,
                {{1, DemoMeasurementFile(objectDir, 1)}, {3, DemoMeasurementFile(objectDir, 3)},
                    {7, QDir(objectDir).relativeFilePath(vibrationFile)}},
                First.addDays(5)));
        QVERIFY(!file.isEmpty());
        QVERIFY(program.Start());
        TMeasurementLevel* ratio = MeasurementOfType(1);
        TMeasurementLevel* resistance = MeasurementOfType(3);
        TMeasurementLevel* drm = MeasurementOfType(8);
        TMeasurementLevel* vibration = MeasurementOfType(7);
        QVERIFY(ratio && resistance && drm && vibration);
        QStringList questions;
        const QByteArray before = ReadFile(file);
        QByteArray afterDiscard;
        TComplexReportLevel* report = nullptr;
        QList<QPointer<QWidget>> answered;

        TModalScript script({ExpectModalOf<TDatabaseWin>([&](TDatabaseWin* browser) {
                                 for (TComplexReportLevel* node : Reports()) {
                                     if (QFileInfo(node->Path).fileName() == QFileInfo(file).fileName())
                                         report = node;
                                 }
                                 QVERIFY(report);
                                 QVERIFY(SelectNode(browser, report));
                                 browser->ui.toolButton_Edit->click();
                                 afterDiscard = ReadFile(file);
                                 browser->ui.toolButton_Edit->click();
                                 browser->ui.toolButton_Edit->click();
                                 browser->reject();
                             }),
            NewComposer(&answered,
                [&](TSelectReportWin* page) {
                    const TComposer composer(page);
                    QTRY_VERIFY_WITH_TIMEOUT(page->isVisible(), 30000); // shown by its frame's loop
                    QVERIFY(composer.IsComplete());
                    TEndFrameOnFailure endOnFailure(composer.Frame);
                    QCOMPARE(composer.Name->text(), name);
                    QCOMPARE(composer.Chosen(composer.RowOfType(1)), MeasurementCaption(ratio));
                    QCOMPARE(composer.Chosen(composer.RowOfType(3)), MeasurementCaption(resistance));
                    // Vibration needs two measurements: its one saved pick, and a row for the second.
                    QCOMPARE(composer.Chosen(composer.RowOfType(7)), MeasurementCaption(vibration));
                    QCOMPARE(composer.Chosen(composer.RowOfType(7, 1)), QString());
                    QCOMPARE(composer.RowOfType(7, 2), -1);
                    QVERIFY(composer.Button(composer.RowOfType(3), Column_Clear)->isEnabled());
                    composer.Button(composer.RowOfType(3), Column_Clear)->click();
                    QCOMPARE(composer.Chosen(composer.RowOfType(3)), QString());
                    // "Нет" keeps the window and the composition.
                    composer.Frame->ui.toolButton_Cancel->click();
                    QVERIFY(composer.Frame->isVisible());
                    QCOMPARE(composer.Chosen(composer.RowOfType(3)), QString());
                    QCOMPARE(composer.Chosen(composer.RowOfType(1)), MeasurementCaption(ratio));
                    composer.Frame->close();
                }),
            Answer(&questions, QStringLiteral("Нет")), Answer(&questions, QStringLiteral("Да")),
            NewComposer(&answered,
                [&](TSelectReportWin* page) {
                    // Nothing changed: no question.
                    const TComposer composer(page);
                    QTRY_VERIFY_WITH_TIMEOUT(page->isVisible(), 30000); // shown by its frame's loop
                    TEndFrameOnFailure endOnFailure(composer.Frame);
                    composer.Frame->ui.toolButton_Cancel->click();
                }),
            NewComposer(&answered, [&](TSelectReportWin* page) {
                const TComposer composer(page);
                QTRY_VERIFY_WITH_TIMEOUT(page->isVisible(), 30000); // shown by its frame's loop
                TEndFrameOnFailure endOnFailure(composer.Frame);
                QCOMPARE(composer.Pick(composer.RowOfType(8), drm), MeasurementCaption(drm));
                // One vibration measurement is no section: it leaves the report.
                composer.Button(composer.RowOfType(7), Column_Clear)->click();
                composer.Frame->ui.toolButton_Ok->click();
            })});
        program.Frame->ui.toolButton_Database->click();
        script.Finish();

        QCOMPARE(questions, QStringList({Unsaved, Unsaved}));
        QCOMPARE(afterDiscard, before);
        QVERIFY(report);
        const QJsonObject saved = ReadJson(file);
        QCOMPARE(saved.value(QStringLiteral("ReportName")).toString(), name);
        QCOMPARE(Entries(saved),
            (QList<QPair<int, QString>>{{1, RelativeToTransformer(ratio)}, {3, RelativeToTransformer(resistance)},
                {8, RelativeToTransformer(drm)}}));
    }
};

QTEST_MAIN(TestEndToEndComplexReport)
#include "tst_endtoend_complexreport.moc"
