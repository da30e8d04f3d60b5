// Checks the program's resources as the program uses them: compiled-in pictures and keyboard
// layouts, the vibration drawings that reports flood-fill, the manual's bookmarks that help topics
// jump to, and the translation files in the program directory.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPdfBookmarkModel>
#include <QPdfDocument>
#include <QPixmap>
#include <QProcess>
#include <QQueue>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTest>
#include <QTranslator>

#include <functional>

namespace {

QString SourceResourcesDir()
{
    // The resource lists are read from the source tree, relative to the test data directory, and
    // not from the compiled-in resources.
    return qEnvironmentVariable("QUELLON_TEST_DATA") + "/../../resources";
}

QString ProgramDir()
{
    return qEnvironmentVariable("QUELLON_PROGRAM_DIR");
}

QStringList ReadLines(const QString& fileName)
{
    // A file that cannot be opened gives the same empty list as an empty file, so a caller that
    // needs lines has to check the size itself.
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QStringList lines;
    // The comment sign counts only in the first column, since it is tested before trimming: "#
    // note" is dropped, " # note" is kept as an entry.
    for (const QString& line : QString::fromUtf8(f.readAll()).split('\n'))
        if (!line.trimmed().isEmpty() && !line.startsWith('#'))
            lines << line.trimmed();
    return lines;
}

QJsonObject ReadJsonResource(const QString& path)
{
    // A missing or malformed file yields an empty object, with a warning for the malformed one.
    // Lookups in it give empty strings and arrays, so the callers' comparisons are what fails.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &error);
    if (error.error != QJsonParseError::NoError)
        qWarning() << path << error.errorString();
    return doc.object();
}

// Key name -> value of one kind of modifier entry ("keyspan"/"span", "icon"/"path", "switchkey"/"layout").
QHash<QString, QString> Modifiers(const QJsonObject& layout, const QString& kind, const QString& value)
{
    // For example, {"keyspan": "en", "span": "2"} gives "en" -> "2". Entries of other kinds are
    // skipped, and a key listed twice keeps its last value. Values must be JSON strings: a bare
    // number would come out as an empty string.
    QHash<QString, QString> table;
    for (const QJsonValue& m : layout.value("modifiers").toArray()) {
        const QJsonObject o = m.toObject();
        if (o.contains(kind))
            table.insert(o.value(kind).toString(), o.value(value).toString());
    }
    return table;
}

// The four-neighbour flood fill through opaque white pixels that the vibration report uses.
QSet<int> WhiteRegion(const QImage& img, QPoint seed)
{
    // Pixels are stored as one number, y * width + x: in a picture 400 pixels wide (21, 29)
    // becomes 29 * 400 + 21 = 11621. Sets are therefore comparable only within one picture.
    QSet<int> region;
    // An empty result means the seed lies outside the picture or is not opaque white; a valid
    // seed's region has at least the seed itself.
    if (!img.rect().contains(seed) || img.pixel(seed) != 0xFFFFFFFFu)
        return region;
    QQueue<QPoint> queue;
    queue.enqueue(seed);
    region.insert(seed.y() * img.width() + seed.x());
    while (!queue.isEmpty()) {
        const QPoint p = queue.dequeue();
        for (const QPoint d : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
            const QPoint n = p + d;
            const int key = n.y() * img.width() + n.x();
            // The bounds check has to come first. A point left of the picture has the key of a
            // real pixel, such as (-1, 5) and (399, 4) at width 400, both 1999, and reading its
            // colour would be out of range.
            if (img.rect().contains(n) && !region.contains(key) && img.pixel(n) == 0xFFFFFFFFu) {
                // Marked when queued, not when taken out, so a pixel enters the queue once and the
                // loop ends.
                region.insert(key);
                queue.enqueue(n);
            }
        }
    }
    return region;
}

using Seeds = QList<QPoint>;

// Seed pixels of the diagnosis pictures, by construction (0 single-phase, 1 three-phase,
// 2 group of single-phase transformers).
const Seeds SteelSeeds0{{21, 29}, {21, 144}, {320, 29}, {320, 144}};
// Coordinates are pixels of the pictures at their stored size, counted from the top left corner; a
// picture that is redrawn or rescaled needs its seeds adjusted.
const Seeds CoilSeeds0{{20, 70}, {20, 110}, {320, 70}, {320, 110}};
const Seeds ElementSeeds0{{12, 40}, {12, 100}, {169, 40}, {169, 100}};
// Twelve seeds in six columns with two heights each, against two columns for single-phase.
const Seeds SteelSeeds1{{21, 29}, {21, 144}, {65, 48}, {65, 163}, {110, 67}, {110, 181}, {230, 67}, {230, 181},
    {275, 48}, {275, 163}, {320, 29}, {320, 144}};
const Seeds CoilSeeds1{{20, 70}, {20, 110}, {70, 90}, {70, 130}, {120, 110}, {120, 150}, {220, 110}, {220, 150},
    {270, 90}, {270, 130}, {320, 70}, {320, 110}};
// The columns are not listed from left to right. Failure messages number the seeds by their place
// in these lists, not by their place in the drawing.
const Seeds ElementSeeds1{{12, 40}, {12, 100}, {190, 40}, {190, 100}, {366, 40}, {366, 100}, {523, 40}, {523, 100},
    {345, 40}, {345, 100}, {169, 40}, {169, 100}};
// Only the steel seeds differ between three-phase and group; the coil and element sets ending in 1
// serve both.
const Seeds SteelSeeds2{{25, 40}, {25, 130}, {70, 60}, {70, 150}, {115, 80}, {115, 170}, {225, 80}, {225, 170},
    {270, 60}, {270, 150}, {315, 40}, {315, 130}};

} // namespace

// Lets a seed list be a column of test data. It stands outside the unnamed namespace because the
// macro specialises a template of the global namespace.
Q_DECLARE_METATYPE(Seeds)

class TestResources : public QObject
{
    Q_OBJECT

private slots:
    void resourcesAreRegisteredWithoutExplicitInit();
    // Qt Test pairs functions by name: the one ending in _data fills the table, and its partner
    // then runs once for each row. Renaming one without the other breaks the pair.
    void picturesLoadAtTheirSize_data();
    void picturesLoadAtTheirSize();
    void updateIconHoldsEverySize();
    void vibrationRegionsAreClosedAndSeparate_data();
    void vibrationRegionsAreClosedAndSeparate();
    void russianKeyboardLayout();
    void keyboardLayoutsAreConsistent_data();
    void keyboardLayoutsAreConsistent();
    void manualBookmarksCoverEveryHelpTopic();
    void manualTextHasEveryTopic();
    void translationsLoad();
};

void TestResources::resourcesAreRegisteredWithoutExplicitInit()
{
    // Nothing in this program calls Q_INIT_RESOURCE: linking quellon_resources must be enough.
    QVERIFY(QFile::exists(":/layout_ru.json"));
    QVERIFY(QFile::exists(":/icons/onebit_34_ok.png"));
}

void TestResources::picturesLoadAtTheirSize_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("size");
    const QStringList lines = ReadLines(SourceResourcesDir() + "/resource_list.txt");
    // Guards against a lost list, which would otherwise leave no pictures to check and nothing to
    // fail.
    QVERIFY2(lines.size() > 100, "resource_list.txt not found or nearly empty");
    for (const QString& line : lines) {
        // Each line is path, width and height separated by blanks, so a path cannot contain one. A
        // size that is not a number turns into 0, which no loaded picture matches.
        const QStringList parts = line.split(QRegularExpression("\\s+"));
        QVERIFY2(parts.size() == 3, qPrintable(line));
        QTest::newRow(qPrintable(parts[0])) << parts[0] << QSize(parts[1].toInt(), parts[2].toInt());
    }
}

void TestResources::picturesLoadAtTheirSize()
{
    QFETCH(QString, path);
    QFETCH(QSize, size);
    const QImage img(path);
    QVERIFY2(!img.isNull(), qPrintable(path + " does not load"));
    QCOMPARE(img.size(), size);
    QVERIFY(!QPixmap(path).isNull());
    // A picture must show something: a good share of its pixels differ from its corner.
    const QRgb corner = img.pixel(0, 0);
    // The threshold below is 2 percent, written as a multiplication to avoid rounding: a 32 x 32
    // icon has 1024 pixels and needs 21 differing ones, since 21 * 50 = 1050 is enough and 20 * 50
    // = 1000 is not.
    qint64 differing = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) != corner)
                ++differing;
    QVERIFY2(differing * 50 >= qint64(img.width()) * img.height(), qPrintable(path + " is (nearly) blank"));
}

void TestResources::updateIconHoldsEverySize()
{
    const QIcon icon(":/icons/system-software-update_9944.ico");
    // The list of stored sizes is checked because asking the icon for a pixmap could hide a gap by
    // scaling another size down.
    const QList<QSize> sizes = icon.availableSizes();
    for (int s : {16, 24, 32, 48})
        QVERIFY2(sizes.contains(QSize(s, s)), qPrintable(QString("missing %1 px").arg(s)));
}

void TestResources::vibrationRegionsAreClosedAndSeparate_data()
{
    QTest::addColumn<QString>("picture");
    QTest::addColumn<Seeds>("seeds");
    // The full picture is painted with the steel seeds first, then the coil seeds, so both sets
    // must lie in regions of their own.
    QTest::newRow("full_1, single-phase") << "full_1" << (SteelSeeds0 + CoilSeeds0);
    // A group uses the single-phase picture with its own steel seeds, but shares the coil seeds
    // with three-phase.
    QTest::newRow("full_1, group") << "full_1" << (SteelSeeds2 + CoilSeeds1);
    QTest::newRow("full_3, three-phase") << "full_3" << (SteelSeeds1 + CoilSeeds1);
    QTest::newRow("steel_1, single-phase") << "steel_1" << SteelSeeds0;
    QTest::newRow("steel_1, group") << "steel_1" << SteelSeeds2;
    QTest::newRow("steel_3, three-phase") << "steel_3" << SteelSeeds1;
    QTest::newRow("coil, single-phase") << "coil" << CoilSeeds0;
    QTest::newRow("coil, three-phase and group") << "coil" << CoilSeeds1;
    QTest::newRow("construction, single-phase") << "construction" << ElementSeeds0;
    QTest::newRow("construction, three-phase and group") << "construction" << ElementSeeds1;
}

void TestResources::vibrationRegionsAreClosedAndSeparate()
{
    QFETCH(QString, picture);
    QFETCH(Seeds, seeds);
    const QImage img = QImage(":/schemes/" + picture + ".png").convertToFormat(QImage::Format_ARGB32);
    QVERIFY(!img.isNull());
    QVERIFY2(img.hasAlphaChannel(), "the drawing must be RGBA");
    QList<QSet<int>> regions;
    for (const QPoint& seed : seeds) {
        // Two things can go wrong with a seed: it sits on a line or a transparent spot, giving an
        // empty region, or the outline around it has a gap, giving a huge one. The limit is a
        // tenth of the picture, so in 400 x 200 pixels a region must stay below 8000.
        const QSet<int> region = WhiteRegion(img, seed);
        QVERIFY2(
            !region.isEmpty(), qPrintable(QString("seed (%1, %2) is not opaque white").arg(seed.x()).arg(seed.y())));
        // A closed cell, not the whole drawing leaking through a gap.
        QVERIFY2(region.size() * 10 < img.width() * img.height(),
            qPrintable(QString("region of (%1, %2) is not closed").arg(seed.x()).arg(seed.y())));
        regions << region;
    }
    // Each pair is compared once. Flood-filled regions that share one pixel are the same region,
    // so an overlap means two seeds in one cell, where painting the second would recolour the
    // first.
    for (int i = 0; i < regions.size(); ++i)
        for (int j = i + 1; j < regions.size(); ++j)
            QVERIFY2(!regions[i].intersects(regions[j]),
                qPrintable(QString("seeds %1 and %2 share a region").arg(i + 1).arg(j + 1)));
}

void TestResources::russianKeyboardLayout()
{
    const QJsonObject doc = ReadJsonResource(":/layout_ru.json");
    QCOMPARE(doc.value("locale").toString(), QString("рус"));
    const QJsonArray layouts = doc.value("layouts").toArray();
    QStringList names;
    for (const QJsonValue& l : layouts)
        names << l.toObject().value("name").toString();
    // The order is part of the check, because layouts are opened by index: 0 must be the letters
    // and 5 the numeric pad.
    QCOMPARE(names, QStringList({"рус", "РУС", "en", "EN", "numerical", "number"}));

    const QJsonArray rows = layouts.at(0).toObject().value("keys").toArray();
    // Also secures the access to row 3 that follows.
    QCOMPARE(rows.size(), 4);
    QStringList row4;
    for (const QJsonValue& k : rows.at(3).toArray())
        row4 << k.toString();
    QCOMPARE(row4, QStringList({"123", ".", " ", ",", ";", "en"}));

    // Grid columns as the keyboard places them: "123" in 0 and 1, "." in 2, the space bar in 3 to 7,
    // "," in 8, ";" in 9, "en" in 10 and 11.
    const auto spans = Modifiers(doc, "keyspan", "span");
    QList<QPair<int, int>> cells;
    int column = 0;
    for (const QString& key : row4) {
        // A key without a keyspan entry takes one cell. The spans 2, 1, 5, 1, 1 and 2 add up to a
        // row of 12 columns.
        const int span = spans.contains(key) ? spans.value(key).toInt() : 1;
        cells << qMakePair(column, span);
        column += span;
    }
    // Pairs of starting column and span; a changed span shifts the start of each key after it, so
    // one wrong value shows in several pairs.
    const QList<QPair<int, int>> expected{{0, 2}, {2, 1}, {3, 5}, {8, 1}, {9, 1}, {10, 2}};
    QCOMPARE(cells, expected);
}

void TestResources::keyboardLayoutsAreConsistent_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QList<int>>("entryLayouts");
    // The frame opens the Russian description at layout 0 (letters) or 5 (numeric pad).
    QTest::newRow("ru") << ":/layout_ru.json"
                        << "рус" << QStringList({"рус", "РУС", "en", "EN", "numerical", "number"})
                        << QList<int>({0, 5});
    // Only layout 0 is an entry here, so the other three have to be reachable through switching
    // keys.
    QTest::newRow("en") << ":/layout_en.json"
                        << "en" << QStringList({"lowercase", "uppercase", "numerical", "symbols"}) << QList<int>({0});
}

void TestResources::keyboardLayoutsAreConsistent()
{
    QFETCH(QString, path);
    QFETCH(QString, locale);
    QFETCH(QStringList, names);
    QFETCH(QList<int>, entryLayouts);
    const QJsonObject doc = ReadJsonResource(path);
    QCOMPARE(doc.value("locale").toString(), locale);
    // Without this check a missing list would give empty tables, and the loops over spans, icons
    // and switches would pass with nothing to look at.
    QVERIFY(doc.value("modifiers").isArray());
    const QJsonArray layouts = doc.value("layouts").toArray();
    QStringList actual;
    for (const QJsonValue& l : layouts)
        actual << l.toObject().value("name").toString();
    QCOMPARE(actual, names);

    for (const auto& [key, span] : Modifiers(doc, "keyspan", "span").asKeyValueRange()) {
        bool ok = false;
        // The conversion runs first and sets ok, which is then read. "0", a negative number, an
        // empty string and a word are all rejected.
        QVERIFY2(span.toInt(&ok) > 0 && ok, qPrintable(key + " has span " + span));
    }
    for (const auto& [key, icon] : Modifiers(doc, "icon", "path").asKeyValueRange())
        QVERIFY2(!QImage(icon).isNull(), qPrintable(key + ": icon " + icon + " does not load"));
    const auto switches = Modifiers(doc, "switchkey", "layout");
    // This also protects the search below: with each target known to be in names, indexOf cannot
    // return -1 there.
    for (const auto& [key, target] : switches.asKeyValueRange())
        QVERIFY2(names.contains(target), qPrintable(key + " switches to unknown layout " + target));

    // Every layout can be reached by switching keys from a layout the frame opens.
    QSet<int> reached(entryLayouts.begin(), entryLayouts.end());
    // Holds layouts that are reached but whose keys have not been looked at. An index is added
    // only when first reached, so keys that switch back and forth do not keep the loop running.
    QList<int> todo = entryLayouts;
    while (!todo.isEmpty()) {
        const int index = todo.takeLast();
        for (const QJsonValue& row : layouts.at(index).toObject().value("keys").toArray())
            for (const QJsonValue& key : row.toArray())
                if (switches.contains(key.toString())) {
                    const int target = names.indexOf(switches.value(key.toString()));
                    if (!reached.contains(target)) {
                        reached.insert(target);
                        todo << target;
                    }
                }
    }
    // Only valid indices get into the set, so equal sizes mean that no layout is left out: the
    // Russian description starts with two and must arrive at six, the English one goes from one to
    // four.
    QCOMPARE(reached.size(), names.size());
}

void TestResources::manualBookmarksCoverEveryHelpTopic()
{
    const QStringList topics = ReadLines(SourceResourcesDir() + "/manual/topics.txt");
    // With no topics the loop at the end would pass without checking a bookmark.
    QVERIFY(!topics.isEmpty());
    QPdfDocument doc;
    QCOMPARE(doc.load(ProgramDir() + "/quellon_manual.pdf"), QPdfDocument::Error::None);
    QPdfBookmarkModel model;
    model.setDocument(&doc);
    // The bookmarks are awaited with the event loop running, so the model may fill after the
    // document is set.
    QTRY_VERIFY(model.rowCount() > 0);

    // Titles in the order the help viewer searches them: depth first, each entry before its children.
    struct Entry {
        QString title;
        int page;
    };
    QList<Entry> entries;
    // Set when some bookmark has children; a flat list of chapters would otherwise go unnoticed,
    // since the search below ignores depth.
    bool nested = false;
    // A std::function and not a plain lambda variable, because the walk calls itself for the
    // children.
    std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
        for (int row = 0; row < model.rowCount(parent); ++row) {
            const QModelIndex index = model.index(row, 0, parent);
            entries.append(
                {index.data(Qt::DisplayRole).toString(), index.data(int(QPdfBookmarkModel::Role::Page)).toInt()});
            if (model.rowCount(index) > 0)
                nested = true;
            walk(index);
        }
    };
    walk(QModelIndex());
    QVERIFY2(nested, "chapters carry no nested sections");

    for (const QString& topic : topics) {
        // The first title containing the topic wins, so a short topic can be caught by a longer
        // title that comes earlier in the walk. The page check then applies to that entry, as the
        // jump would.
        const auto it = std::find_if(
            entries.begin(), entries.end(), [&](const Entry& e) { return e.title.contains(topic, Qt::CaseSensitive); });
        QVERIFY2(it != entries.end(), qPrintable("no bookmark for help topic: " + topic));
        // The jump lands on a page of the manual's body, not on its cover or contents.
        QVERIFY2(it->page >= 2, qPrintable(topic + " points to page " + QString::number(it->page)));
    }
}

void TestResources::manualTextHasEveryTopic()
{
    const QString pdftotext = QStandardPaths::findExecutable("pdftotext");
    // The tool is an optional part of the system, so its absence skips the test and does not fail
    // it.
    if (pdftotext.isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
    QProcess proc;
    // The final "-" sends the text to standard output, and the encoding is fixed to match the
    // fromUtf8 below.
    proc.start(pdftotext, {"-enc", "UTF-8", ProgramDir() + "/quellon_manual.pdf", "-"});
    QVERIFY(proc.waitForFinished(60000));
    QCOMPARE(proc.exitCode(), 0);
    // Headings may wrap in the laid-out text, so compare with runs of blanks folded.
    QString text = QString::fromUtf8(proc.readAllStandardOutput());
    // A heading broken as "a", line end, "b" becomes "a b" and matches its topic. The topics are
    // not folded, so one with a double blank inside would not be found.
    text.replace(QRegularExpression("\\s+"), " ");
    // Checked before the topics: if even this title is absent, the extraction as a whole went
    // wrong and not a single heading.
    QVERIFY(text.contains("Руководство оператора"));
    for (const QString& topic : ReadLines(SourceResourcesDir() + "/manual/topics.txt"))
        QVERIFY2(text.contains(topic), qPrintable("manual text lacks " + topic));
}

void TestResources::translationsLoad()
{
    const QString dir = ProgramDir();
    // As the program loads them at start: the toolkit's catalogue with its dependencies, then its own.
    QTranslator qt;
    // The translators are asked directly and never installed, so the result comes from the loaded
    // catalogue alone.
    QVERIFY2(qt.load("translations/qt_ru", dir), "translations/qt_ru.qm (or a catalogue it needs) does not load");
    QCOMPARE(qt.translate("QPlatformTheme", "Cancel"), QString("Отмена"));

    QTranslator own;
    QVERIFY(own.load("quellon_ru", dir));
    QVERIFY(!own.isEmpty());
    // Source and translation are the same Russian text, yet the check has substance: translate()
    // gives an empty string for an entry the catalogue lacks. The second text also proves that its
    // trailing blank survives.
    QCOMPARE(own.translate("TTemplateWin", "Остановить измерения"), QString("Остановить измерения"));
    QCOMPARE(own.translate("TTemplateWin", "Заблокировать "), QString("Заблокировать "));
}

// Provides the application object that QPixmap and QIcon need; the include after it brings in the
// meta-object code for the class declared in this source file.
QTEST_MAIN(TestResources)
#include "tst_resources.moc"
