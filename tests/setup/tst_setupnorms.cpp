// Norm templates: file names, the two places they are read from, the listings and the editor.
#include "appconfigstruct.h"
#include "constants.h"
#include "dbtestkit.h"
#include "modaldriver.h"
#include "normtemplates.h"
#include "setupnormswin.h"
#include "setuptestkit.h"
#include "templatewin.h"
#include "tempprogramdir.h"

#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QtTest>

#include <memory>

namespace {
// Exercises norm templates, JSON files holding a name, a test type and that type's limits, through
// the editor, the file-name helper and the combo and list fillers. Each test gets a temporary
// program directory and a temporary database with a "base" directory; new templates are saved into
// base, while listings and the check for taken names cover both places. Editor tests create a
// TEditor, call Init on its window with a path and an edit flag, change fields, press OK, then
// compare the message texts, the dialog result and the files on disk.
QJsonObject TemplateJson(int type, const QString& name, double limit0 = 5.0)
{
    QJsonObject norms{{"Name", name}, {"TestMode", type}};
    // The limit argument is used for types 3 and 5 alone; with type 0, for instance, the template
    // has a name and a type but no limits.
    if (type == 3)
        norms.insert("WindingResistance_Phases", limit0);
    if (type == 5) {
        norms.insert("LossesAndNoLoadCurrent_Base", limit0);
        norms.insert("LossesAndNoLoadCurrent_Ratio", 5.0);
    }
    return QJsonObject{{"DeviceVersion", 100}, {"NORMS", norms}};
}

// The editor window inside its frame, with shortcuts to its widgets. Frame must stay declared
// before Win, because members are initialised in declaration order and Win is built on a widget of
// Frame. Init is left to each test, since its arguments decide between a new template and an
// edited one.
struct TEditor {
    std::unique_ptr<TTemplateWin> Frame = std::make_unique<TTemplateWin>();
    TSetupNormsWin* Win = new TSetupNormsWin(Frame->ui.widgetBase);
    TEditor() { Frame->SetContent(Win); }
    QLineEdit* Name() const { return Find<QLineEdit>(Win, "lineEdit_Name"); }
    QComboBox* Type() const { return Find<QComboBox>(Win, "comboBox_NormType"); }
    QDoubleSpinBox* Box(int i) const
    {
        return Find<QDoubleSpinBox>(Win, QStringLiteral("doubleSpinBox_Norms%1").arg(i));
    }
    QLabel* Label(int i) const { return Find<QLabel>(Win, QStringLiteral("label_Norms%1").arg(i)); }
    // Selects by the type number stored as item data, not by row, so the order of the list does
    // not matter. A type that is not in the list gives index -1, which leaves nothing selected.
    void ChooseType(int type) const { Type()->setCurrentIndex(Type()->findData(type)); }
    // Presses OK; the texts of the message boxes it raised.
    QStringList PressOk(bool expectMessage) const
    {
        QStringList texts;
        // The answer has to be arranged before the click, because a modal message box keeps
        // click() from returning until it is closed.
        if (expectMessage)
            WhenModalOf<QMessageBox>([&texts](QMessageBox* box) { AnswerMessage (&texts)(box); });
        Frame->ui.toolButton_Ok->click();
        return texts;
    }
    bool Accepted() const { return Frame->result() == QDialog::Accepted; }
};
} // namespace

class TestSetupNorms : public QObject
{
    Q_OBJECT

    std::unique_ptr<TDatabaseEnv> Db;
    std::unique_ptr<TTempDir> Program;

    // The directory where new templates are saved. The test of an unwritable base replaces it with
    // a plain file.
    QString Base() const { return QDir(Db->DatabaseDir()).filePath("base"); }

private slots:
    void init()
    {
        Db = std::make_unique<TDatabaseEnv>();
        Program = std::make_unique<TTempDir>();
        SetProgramDir(Program->Path());
        QDir().mkpath(Base());
    }

    void cleanup()
    {
        // The program directory setting is reset before the temporary directory is deleted, so it
        // does not keep pointing at a removed path.
        SetProgramDir(QString());
        Program.reset();
        Db.reset();
    }

    // The expected file name is "norms_", a lower-case word for the type, an underscore and the
    // template name. Blanks and slashes in the name become underscores, so "x/y" ends as "x_y",
    // while Cyrillic letters are kept.
    void newTemplateIsWrittenIntoBase_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("file");
        QTest::newRow("blank becomes underscore") << 1 << "A b"
                                                  << "norms_turnsratio_A_b.json";
        QTest::newRow("slash sanitised") << 3 << "x/y"
                                         << "norms_windingresistance_x_y.json";
        QTest::newRow("Cyrillic name") << 5 << "Мои нормы"
                                       << "norms_lossesandnoloadcurrent_Мои_нормы.json";
        QTest::newRow("high-current short circuit") << 12 << "k"
                                                    << "norms_shortcircuitvoltagehighscc_k.json";
    }

    void newTemplateIsWrittenIntoBase()
    {
        QFETCH(int, type);
        QFETCH(QString, name);
        QFETCH(QString, file);
        QCOMPARE(NormsFileName(type, name), file);
        TEditor e;
        e.Win->Init(QString(), false);
        e.ChooseType(type);
        e.Name()->setText(name);
        e.Box(0)->setValue(7.25);
        QCOMPARE(e.PressOk(false), QStringList());
        QVERIFY(e.Accepted());
        QCOMPARE(e.Win->Path, QDir(Base()).absoluteFilePath(file));
        const QJsonObject json = Db->ReadJson(file);
        QCOMPARE(json.value("DeviceVersion").toInt(), 100);
        const QJsonObject norms = json.value("NORMS").toObject();
        // The stored name is the one typed, with its blanks and slashes; only the file name is
        // altered.
        QCOMPARE(norms.value("Name").toString(), name);
        QCOMPARE(norms.value("TestMode").toInt(), type);
        // Name and TestMode plus the limits of this type: a count that differs would reveal a
        // missing limit or one left over from another type.
        QCOMPARE(norms.size(), 2 + TNormsStruct::LimitKeys(type).size());
    }

    void newTemplateRefusals_data()
    {
        QTest::addColumn<QString>("existingIn");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        const QString exists = QStringLiteral("Файл нормы norms_windingresistance_Same.json уже существует!");
        QTest::newRow("empty name") << QString() << QString() << "Наименование нормы не должно быть пустым!";
        // A name is refused even when its file is in the program directory, although the new file
        // itself would go into base.
        QTest::newRow("taken in the program directory") << "program"
                                                        << "Same" << exists;
        QTest::newRow("taken in base") << "base"
                                       << "Same" << exists;
    }

    void newTemplateRefusals()
    {
        QFETCH(QString, existingIn);
        QFETCH(QString, name);
        QFETCH(QString, text);
        // The bytes are kept so that the test can prove that a refused save left the existing file
        // unchanged.
        const QByteArray original = "{\"NORMS\": {\"Name\": \"first\", \"TestMode\": 3}}";
        const QString file = QStringLiteral("norms_windingresistance_Same.json");
        QString existing;
        if (existingIn == QLatin1String("program"))
            existing = Program->Write(file, original);
        else if (existingIn == QLatin1String("base"))
            existing = Db->WriteFile(file, original);
        TEditor e;
        e.Win->Init(QString(), false);
        e.ChooseType(3);
        e.Name()->setText(name);
        QCOMPARE(e.PressOk(true), QStringList{text});
        QVERIFY(!e.Accepted());
        if (!existing.isEmpty()) {
            QFile f(existing);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), original);
        }
        // Base holds one template only in the row that put it there beforehand; in the other rows
        // a refused save must leave it empty.
        QCOMPARE(QDir(Base()).entryList({"norms_*.json"}).size(), existingIn == QLatin1String("base") ? 1 : 0);
    }

    void unwritableBaseIsReported()
    {
        // A "base" that is a file: nothing can be written below it, whoever runs the test.
        QDir(Base()).removeRecursively();
        // Opening for writing creates the file, which is possible only after the directory of the
        // same name has been removed.
        QFile blocker(Base());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        TEditor e;
        e.Win->Init(QString(), false);
        e.ChooseType(3);
        e.Name()->setText(QStringLiteral("n"));
        QCOMPARE(e.PressOk(true), QStringList{"Не могу сохранить файл нормы norms_windingresistance_n.json!"});
        QVERIFY(!e.Accepted());
    }

    void editKeepsFileAndType()
    {
        // This file name does not follow the pattern for new templates, so a save that derived the
        // name again would leave a second file in base. The listing at the end rules that out.
        const QString path = Db->WriteJson("norms_mine.json", TemplateJson(5, "Mine", 3.5));
        TEditor e;
        e.Win->Init(path, true);
        // An edited template offers its own type alone, in a disabled box, so its type cannot
        // change.
        QCOMPARE(e.Type()->count(), 1);
        QVERIFY(!e.Type()->isEnabled());
        QCOMPARE(e.Type()->currentData().toInt(), 5);
        QCOMPARE(e.Name()->text(), QStringLiteral("Mine"));
        QCOMPARE(e.Box(0)->value(), 3.5);
        e.Box(0)->setValue(4.5);
        // Editing accepts an empty name; the file keeps its path.
        e.Name()->clear();
        QCOMPARE(e.PressOk(false), QStringList());
        QVERIFY(e.Accepted());
        const QJsonObject norms = Db->ReadJson("norms_mine.json").value("NORMS").toObject();
        QCOMPARE(norms.value("Name").toString(), QString());
        QCOMPARE(norms.value("TestMode").toInt(), 5);
        QCOMPARE(norms.value("LossesAndNoLoadCurrent_Base").toDouble(), 4.5);
        QCOMPARE(QDir(Base()).entryList({"norms_*.json"}), QStringList{"norms_mine.json"});
    }

    // With the edit flag false, the given path serves as a pattern: type and limits are copied,
    // but the name becomes the type's caption followed by " 1" instead of "Mine".
    void newStartsFromTheSelectedTemplate()
    {
        const QString path = Db->WriteJson("norms_mine.json", TemplateJson(3, "Mine", 3.5));
        TEditor e;
        e.Win->Init(path, false);
        QVERIFY(e.Type()->isEnabled());
        QCOMPARE(e.Type()->count(), 9);
        QCOMPARE(e.Type()->currentData().toInt(), 3);
        QCOMPARE(e.Name()->text(), QStringLiteral("Сопротивление обмоток постоянному току 1"));
        QCOMPARE(e.Box(0)->value(), 3.5);
        // The frame is not shown here, so isVisible() would be false for every box; isHidden()
        // tells whether this one was hidden on its own. Type 3 has a single limit, so the second
        // box is hidden.
        QVERIFY(e.Box(1)->isHidden());
    }

    void newWithoutSelectionStartsWithTurnsRatio()
    {
        TEditor e;
        e.Win->Init(QString(), false);
        QCOMPARE(e.Type()->currentData().toInt(), 1);
        QCOMPARE(e.Name()->text(), QStringLiteral("Коэффициент трансформации 1"));
        QCOMPARE(e.Name()->maxLength(), 50);
        QVERIFY(!e.Box(1)->isHidden());
        QVERIFY(e.Box(2)->isHidden());
    }

    // Boxes is the number of limits the type shows, and the caption belongs to the last of them:
    // DRM shows three, so its text is checked on label 2.
    void typeChangeShowsItsNorms_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("boxes");
        QTest::addColumn<QString>("lastCaption");
        QTest::newRow("DRM") << 8 << 3 << "Скачок динамического сопротивления, не более, %";
        QTest::newRow("vector group") << 2 << 1
                                      << "Допустимое отличие сдвига фаз от соответствующего группе, не более, градусов";
        QTest::newRow("vibration") << 7 << 2 << "Тревожный порог (красный), о.е.";
    }

    void typeChangeShowsItsNorms()
    {
        QFETCH(int, type);
        QFETCH(int, boxes);
        QFETCH(QString, lastCaption);
        TEditor e;
        e.Win->Init(QString(), false);
        // A name typed before the type changes is replaced by the default name of the new type.
        e.Name()->setText(QStringLiteral("typed"));
        e.ChooseType(type);
        QCOMPARE(e.Name()->text(), TestTypeCaption(type) + QStringLiteral(" 1"));
        const QList<QLabel*> labels{e.Label(0), e.Label(1), e.Label(2)};
        const QList<QDoubleSpinBox*> spins{e.Box(0), e.Box(1), e.Box(2)};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(!labels[i]->isHidden(), i < boxes);
            QCOMPARE(!spins[i]->isHidden(), i < boxes);
            // The step is checked for hidden boxes too, so it must not depend on the chosen type.
            QCOMPARE(spins[i]->singleStep(), 0.1);
        }
        QCOMPARE(labels[boxes - 1]->text(), lastCaption);
    }

    void listingsReadBothPlacesProgramFirst()
    {
        Program->WriteJson("norms_x.json", TemplateJson(3, "Same"));
        Program->WriteJson("norms_noload.json", TemplateJson(5, "Noload"));
        // From here to the link, each entry must stay out of the listings for its own reason:
        // unreadable JSON, a file name without the prefix, a place in a subdirectory, a directory
        // named like a template and a link whose target does not exist.
        Program->Write("norms_bad.json", "this is not JSON");
        Program->WriteJson("other.json", TemplateJson(3, "Unmatched"));
        Program->WriteJson("sub/norms_deep.json", TemplateJson(3, "Deep"));
        QVERIFY(QDir(Program->Path()).mkdir("norms_dir.json"));
        QVERIFY(QFile::link(Program->FilePath("missing.json"), Program->FilePath("norms_gone.json")));
        Db->WriteJson("norms_windingresistance_Same.json", TemplateJson(3, "Same"));
        Db->WriteJson("norms_none.json", TemplateJson(0, "No type"));

        // Each call appends to the box, so the order of calls puts the program's templates first.
        // Two templates with the same name both stay and are told apart by the path in their item
        // data. The type 5 template is left out because type 3 was asked for.
        QComboBox combo;
        FillNormsComboBox(NormsProgramDir(), 3, &combo);
        FillNormsComboBox(NormsBaseDir(), 3, &combo);
        QCOMPARE(combo.count(), 2);
        QCOMPARE(combo.itemText(0), QStringLiteral("Same"));
        QCOMPARE(combo.itemData(0).toString(), Program->FilePath("norms_x.json"));
        QCOMPARE(combo.itemText(1), QStringLiteral("Same"));
        QCOMPARE(combo.itemData(1).toString(), QDir(Base()).absoluteFilePath("norms_windingresistance_Same.json"));

        QListWidget list;
        FillNormsListWidget(NormsProgramDir(), &list);
        QStringList names;
        for (int i = 0; i < list.count(); ++i)
            names << list.item(i)->text();
        // Sorted so that the test does not depend on the order in which the directory is read.
        names.sort();
        QCOMPARE(names, QStringList({"Noload", "Same"}));
        FillNormsListWidget(NormsBaseDir(), &list);
        // Two items from the program directory and one from base: the template with type 0 is not
        // listed.
        QCOMPARE(list.count(), 3);
        QCOMPARE(list.item(2)->data(Qt::UserRole).toString(),
            QDir(Base()).absoluteFilePath("norms_windingresistance_Same.json"));
        QVERIFY(!list.item(2)->icon().isNull());

        QVERIFY(NormsFileExists("norms_x.json"));
        // Existence goes by file name in either directory, not by content, so the template that
        // the list left out still counts as taken.
        QVERIFY(NormsFileExists("norms_none.json"));
        QVERIFY(!NormsFileExists("norms_elsewhere.json"));
    }
};

QTEST_MAIN(TestSetupNorms)
#include "tst_setupnorms.moc"
