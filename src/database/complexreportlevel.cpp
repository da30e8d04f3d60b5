/*
 * Keeps a choice of measurements both as a tree node and as a JSON file of numbered Test_n/Meas_n
 * pairs. Loading turns each pair into a pointer to a measurement node in Selection, or puts it
 * into MissingEntries when the tree has no such node. Saving writes Selection alone, so missing
 * entries leave the file with the next save; Edit therefore tells the operator of them first. New
 * reports are written to disk before their node is made, and a renamed test directory is followed
 * in the files themselves, then in the loaded nodes.
 */
#include "complexreportlevel.h"

#include "constants.h"
#include "databasetreelock.h"
#include "measurementlevel.h"
#include "messagebox.h"
#include "nodeframe.h"
#include "objectlevel.h"
#include "recordhelpers.h"
#include "safesave.h"
#include "templatewin.h"
#include "testlevel.h"
#include "testtypes.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <vector>

namespace {
// Bounds the search for a free file name: 24 * 3600 = 86400 candidates, one second apart.
const int MaxSecondsAhead = 24 * 3600;

std::vector<int> ReportOrder()
{
    return std::vector<int>(ComplexReportOrder.begin(), ComplexReportOrder.end());
}

// Overwrites only the values the file supplies: a missing key or a non-array leaves them all, and
// an array of 2 for a count of 3 leaves the third. An element that is not a boolean reads as
// false.
void ReadBoolArray(const QJsonObject& json, const QString& key, bool* values, int count)
{
    const QJsonValue value = json.value(key);
    if (!value.isArray())
        return;
    const QJsonArray array = value.toArray();
    const int n = qMin(count, int(array.size()));
    for (int i = 0; i < n; ++i)
        values[i] = array.at(i).isBool() && array.at(i).toBool();
}

QJsonArray BoolArray(const bool* values, int count)
{
    QJsonArray array;
    for (int i = 0; i < count; ++i)
        array.append(values[i]);
    return array;
}

QStringList EntryParts(const QString& measurement)
{
    // Empty parts are dropped, so "a//b" and "/a/b" also give the two parts that callers require.
    return measurement.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

// Null covers three cases alike: no object, an entry that is not exactly "directory/file", and a
// child that is absent or not a test. TellMissingEntries checks the part count itself to tell them
// apart.
TTestLevel* EntryTest(TDBLevel* object, const QStringList& parts)
{
    if (!object || parts.size() != 2)
        return nullptr;
    return dynamic_cast<TTestLevel*>(object->FindChildByPath(object->FilePath(parts.at(0))));
}

// The entry's measurement with the test directory newDir when it is in oldDir.
bool MoveEntry(QString* measurement, const QString& oldDir, const QString& newDir)
{
    // With oldDir "t1" and newDir "t2", "t1/m.json" becomes "t2/m.json"; "t10/m.json" stays,
    // because the whole directory part is compared.
    const QStringList parts = EntryParts(*measurement);
    if (parts.size() != 2 || parts.at(0) != oldDir)
        return false;
    *measurement = newDir + QLatin1Char('/') + parts.at(1);
    return true;
}
} // namespace

TComplexReportLevel::TComplexReportLevel(TDBLevel* parent, const QString& path, const QString& name)
    : TDBLevel(parent, path, name.isEmpty() ? QStringLiteral("Комплексный отчёт") : name)
{
    DeviceVersion = 100;
    IconName = QStringLiteral("tree_report");
    SortGroup = 2;
    Actions = Writable ? 92 : 64;
    // CreateComplexReport passes an empty path for its scratch report, which has no file to read.
    if (!path.isEmpty())
        LoadFromFile(Path);
}

TComplexReportLevel::~TComplexReportLevel() = default;

TObjectLevel* TComplexReportLevel::Object() const
{
    return dynamic_cast<TObjectLevel*>(ParentLevel);
}

void TComplexReportLevel::UpdatePath()
{
    // A report file keeps its name when a directory above it is renamed.
    if (!ParentLevel || Path.isEmpty())
        return;
    // The directory comes from the parent, so the parent's Path must already be the new one.
    Path = JoinPath(ParentLevel->Path, QFileInfo(Path).fileName());
    FileName = Path;
    FollowParentOnDisk();
}

void TComplexReportLevel::ForgetMeasurement(const TMeasurementLevel* measurement)
{
    // The same base directory as in SaveToJSON, so the entry kept here has the form the file uses.
    const QDir objectDir(ParentLevel ? ParentLevel->Path : QString());
    for (auto it = Selection.begin(); it != Selection.end();) {
        if (it.value() == measurement) {
            // The key and the path are taken before erase makes the iterator invalid. The
            // measurement is dereferenced here, so it must still exist when this is called.
            MissingEntries.append({it.key(), objectDir.relativeFilePath(measurement->Path)});
            it = Selection.erase(it);
        } else {
            ++it;
        }
    }
}

void TComplexReportLevel::TellMissingEntries(const QString& consequence) const
{
    if (MissingEntries.isEmpty())
        return;
    QStringList lines;
    for (const TReportEntry& entry : MissingEntries) {
        const QStringList parts = EntryParts(entry.Measurement);
        QString reason;
        if (parts.size() != 2)
            reason = QStringLiteral("запись не указывает измерение");
        else if (const TTestLevel* test = EntryTest(ParentLevel, parts))
            reason = QStringLiteral("в испытании «%1» нет измерения").arg(test->LevelName);
        else
            reason = QStringLiteral("нет испытания «%1»").arg(parts.at(0));
        // A type without a caption is shown by its number, so the line still tells which entry is
        // meant.
        QString type = TestTypeCaption(entry.Type);
        if (type.isEmpty())
            type = QStringLiteral("Испытание %1").arg(entry.Type);
        lines << type + QStringLiteral(", ") + entry.Measurement + QStringLiteral(": ") + reason;
    }
    ShowMessage(QMessageBox::Warning, QStringLiteral("Комплексный отчёт"),
        QStringLiteral("В отчёте «%1» не найдены измерения:\n%2\n%3")
            .arg(LevelName, lines.join(QLatin1Char('\n')), consequence),
        QStringLiteral("OK"));
}

void TComplexReportLevel::LoadFromJSON(const QJsonObject& json)
{
    // Both lists start empty, so loading again replaces the entries instead of doubling them.
    Selection.clear();
    MissingEntries.clear();
    if (ParentLevel)
        ParentLevel->EnsureLoaded();
    // "Count" is only believed as far as the file holds entries: a damaged one cannot make this
    // loop run past them.
    const int count = ReadJsonInt(json, QStringLiteral("Count"));
    // The first gap ends the reading: with Count 5 and no Test_3, only entries 1 and 2 are read,
    // even if Test_4 exists. Without a parent no entry is read.
    for (int n = 1; ParentLevel && n <= count && json.contains(QStringLiteral("Test_%1").arg(n)); ++n) {
        const int type = ReadJsonInt(json, QStringLiteral("Test_%1").arg(n));
        // An entry of type 0 is passed over without being recorded as missing, and the reading
        // goes on with the next number.
        if (type == 0)
            continue;
        const QString entry = ReadJsonString(json, QStringLiteral("Meas_%1").arg(n));
        const QStringList parts = EntryParts(entry);
        TTestLevel* test = EntryTest(ParentLevel, parts);
        auto measurement
            = test ? dynamic_cast<TMeasurementLevel*>(test->FindChildByPath(test->FilePath(parts.at(1)))) : nullptr;
        if (!measurement) {
            MissingEntries.append({type, entry});
            continue;
        }
        // Entries of one type keep the order of the file.
        Selection.insert(Selection.upperBound(type), type, measurement);
    }
    LevelName = ReadJsonString(json, QStringLiteral("ReportName"));
    DateTime = ReadJsonDateTime(json, QStringLiteral("SaveDateTime"));
    Comment = ReadJsonString(json, QStringLiteral("Comment"));
    Winding = ReadJsonInt(json, QStringLiteral("Winding"));
    TransformerConstruction = ReadJsonInt(json, QStringLiteral("TransformerConstruction"));
    ReadBoolArray(json, QStringLiteral("Phase"), Phase, 3);
    ReadBoolArray(json, QStringLiteral("Test"), Test, 5);
}

void TComplexReportLevel::SaveToJSON(QJsonObject& json)
{
    const QDir objectDir(ParentLevel ? ParentLevel->Path : QString());
    int n = 0;
    for (auto it = Selection.cbegin(); it != Selection.cend(); ++it) {
        if (!it.value())
            continue;
        // Counts written entries only, so the numbers have no gap: of three entries with the
        // second null, the third is written as Test_2 and Count is 2. LoadFromJSON depends on
        // this, since it stops at the first missing number.
        ++n;
        json.insert(QStringLiteral("Test_%1").arg(n), it.key());
        json.insert(QStringLiteral("Meas_%1").arg(n), objectDir.relativeFilePath(it.value()->Path));
    }
    json.insert(QStringLiteral("Count"), n);
    json.insert(QStringLiteral("ReportName"), LevelName);
    json.insert(QStringLiteral("SaveDateTime"), DateTime.toString(Qt::ISODate));
    if (!Comment.isEmpty())
        json.insert(QStringLiteral("Comment"), Comment);
    json.insert(QStringLiteral("Winding"), Winding);
    json.insert(QStringLiteral("TransformerConstruction"), TransformerConstruction);
    json.insert(QStringLiteral("Phase"), BoolArray(Phase, 3));
    json.insert(QStringLiteral("Test"), BoolArray(Test, 5));
}

TDBLevel* TComplexReportLevel::Add()
{
    return CreateComplexReport(Object(), this);
}

bool TComplexReportLevel::Edit()
{
    auto reports = TDatabaseSeams::Reports.Require();
    if (!reports)
        return false;
    // Held through the dialog and every retry, until the method returns.
    TDatabaseTreeLock lock;
    TellMissingEntries(QStringLiteral("Если сохранить отчёт, эти записи будут из него удалены."));
    const auto frame = CreateNodeFrame(Root()->ParentWidget());
    TSelectReportPage* page = reports->CreateSelectReportWin(frame->ui.widgetBase);
    if (!page)
        return false;
    frame->SetContent(page->PageWidget());
    page->SetReport(Object(), ReportOrder(), this);
    // What the node holds until its file holds the new choice.
    const QString heldName = LevelName;
    const TReportSelection heldSelection = Selection;
    const QDateTime heldDate = DateTime;
    const auto restore = [&] {
        LevelName = heldName;
        Selection = heldSelection;
        DateTime = heldDate;
    };
    for (;;) {
        if (frame->exec() != QDialog::Accepted)
            return false;
        // The page writes its choice straight into this node, so what was held is put back even
        // when it reports failure.
        if (!page->GetReport(this)) {
            restore();
            return false;
        }
        // Set before saving, because SaveToJSON writes it into the file.
        DateTime = QDateTime::currentDateTime();
        if (SaveToFile(Path)) {
            // Only now does the file no longer hold these entries; after a failed save they
            // remain, as they do in the old file.
            MissingEntries.clear();
            return true;
        }
        // The page stays with the choice made, for another try or a cancel.
        restore();
        // Shown after the restore, so the node matches its file again while the message is open.
        ShowSaveFailure(Path);
    }
}

bool TComplexReportLevel::View()
{
    auto reports = TDatabaseSeams::Reports.Require();
    if (!reports)
        return false;
    TDatabaseTreeLock lock;
    TellMissingEntries(QStringLiteral("Отчёт будет построен без них."));
    reports->BuildComplexReport(ParentWidget(), Object(), Selection);
    return true;
}

// Works in two passes: first every report is read and changed in memory, then the changed ones are
// written. Nothing to move counts as success.
bool MoveReportEntries(TObjectLevel* object, const QString& oldDir, const QString& newDir)
{
    if (!object || object->Path.isEmpty() || oldDir == newDir)
        return true;
    struct TRewrite {
        QString Path;
        QByteArray Before;
        QJsonObject After;
    };
    std::vector<TRewrite> rewrites;
    const QDir dir(object->Path);
    // The directory is listed rather than the tree, so reports are followed even when the object's
    // children are not loaded.
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
        if (!MatchesFilePattern(name, ReportFilePattern))
            continue;
        TRewrite rewrite{dir.filePath(name), QByteArray(), QJsonObject()};
        QFile file(rewrite.Path);
        // A file that cannot be read or parsed names no entry this rewrite could follow.
        if (!file.open(QIODevice::ReadOnly)) {
            qWarning() << "Couldn't read report" << rewrite.Path << file.errorString();
            continue;
        }
        // The exact bytes are kept, so that undoing gives back the file as it was and not a
        // reformatted copy.
        rewrite.Before = file.readAll();
        const QJsonDocument document = QJsonDocument::fromJson(rewrite.Before);
        if (!document.isObject())
            continue;
        rewrite.After = document.object();
        bool moved = false;
        for (auto it = rewrite.After.begin(); it != rewrite.After.end(); ++it) {
            if (!it.key().startsWith(QLatin1String("Meas_")) || !it.value().isString())
                continue;
            QString entry = it.value().toString();
            if (MoveEntry(&entry, oldDir, newDir)) {
                it.value() = entry;
                moved = true;
            }
        }
        // Reports that name no measurement of oldDir are not written at all.
        if (moved)
            rewrites.push_back(std::move(rewrite));
    }
    for (size_t i = 0; i < rewrites.size(); ++i) {
        if (SaveJsonToFile(rewrites[i].Path, rewrites[i].After))
            continue;
        // If the third file fails (i = 2), files 0 and 1 get their old bytes back and later ones
        // were never touched. A failed restore is only logged; the others are still tried.
        for (size_t j = 0; j < i; ++j) {
            if (!SafeSaveFile(rewrites[j].Path, rewrites[j].Before))
                qWarning() << "Couldn't restore report" << rewrites[j].Path;
        }
        return false;
    }
    // Reports in the tree hold their missing entries as the files do.
    if (object->ChildrenLoaded) {
        // Selection needs no change here: it holds pointers, and SaveToJSON derives the entry text
        // from each measurement's current Path.
        for (TDBLevel* child : std::as_const(object->Children)) {
            if (auto report = dynamic_cast<TComplexReportLevel*>(child)) {
                for (TReportEntry& entry : report->MissingEntries)
                    MoveEntry(&entry.Measurement, oldDir, newDir);
            }
        }
    }
    return true;
}

QString MakeReportFileName(const QDateTime& date)
{
    return QStringLiteral("report_") + date.toString(QStringLiteral("yyyyMMdd_hhmmss")) + QStringLiteral(".json");
}

// Names differ only by the second, so two reports made within one would collide: with "..._120000"
// and "..._120001" taken, the result ends in "_120002". The time chosen goes back through date, so
// that the saved time can agree with the name.
QString FreeReportFilePath(const QString& directory, QDateTime* date)
{
    QDateTime candidate = *date;
    for (int step = 0; step < MaxSecondsAhead; ++step) {
        if (!QFileInfo::exists(JoinPath(directory, MakeReportFileName(candidate))))
            break;
        candidate = candidate.addSecs(1);
    }
    *date = candidate;
    return JoinPath(directory, MakeReportFileName(candidate));
}

TComplexReportLevel* CreateComplexReport(TObjectLevel* object, const TComplexReportLevel* pattern)
{
    if (!object)
        return nullptr;
    auto reports = TDatabaseSeams::Reports.Require();
    if (!reports)
        return nullptr;
    TDatabaseTreeLock lock;
    // Takes the page's choice and is written out in place of a real node, so a cancel leaves
    // nothing to remove from the tree.
    TComplexReportLevel scratch(object, QString(), QString());
    const auto frame = CreateNodeFrame(object->ParentWidget());
    TSelectReportPage* page = reports->CreateSelectReportWin(frame->ui.widgetBase);
    if (!page)
        return nullptr;
    frame->SetContent(page->PageWidget());
    page->SetReport(object, ReportOrder(), const_cast<TComplexReportLevel*>(pattern));
    QString path;
    for (;;) {
        if (frame->exec() != QDialog::Accepted || !page->GetReport(&scratch))
            return nullptr;
        // Each try takes the current time and looks for a free name again.
        QDateTime date = QDateTime::currentDateTime();
        path = FreeReportFilePath(object->Path, &date);
        scratch.DateTime = date;
        QJsonObject json;
        // SaveToJSON does not write the version, so it is added here with the same value the
        // constructor sets.
        json.insert(QStringLiteral("DeviceVersion"), 100);
        scratch.SaveToJSON(json);
        if (SaveJsonToFile(path, json))
            break;
        // The page stays with the choice made, for another try or a cancel.
        ShowSaveFailure(path);
    }
    object->EnsureLoaded();
    // Built from the file just written, so the node holds what was saved, not a copy of scratch.
    auto report = new TComplexReportLevel(object, QFileInfo(path).fileName(), scratch.LevelName);
    object->AppendChild(report);
    return report;
}
