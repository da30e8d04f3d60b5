// The Scheme button of the result windows, as the program opens them for a saved measurement:
// the picture is drawn for the measurement's own settings and its transformer.
#include "constants.h"
#include "databaseenv.h"
#include "databaselevel.h"
#include "dbfixture.h"
#include "measurementlevel.h"
#include "modaldriver.h"
#include "objectlevel.h"
#include "objectparams.h"
#include "showschemewin.h"
#include "templatewin.h"
#include "windowsservices.h"

#include <QJsonObject>
#include <QtTest>

namespace {
// Each level of a display path is preceded by this separator, the first one too, so a path starts
// with it.
const QString Sep = QStringLiteral(" \u00BB ");

// The text carries no zone, so Qt reads it as local time; malformed text gives an invalid
// QDateTime, not an error.
QDateTime At(const char* iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
}

// Three windings: HV star with neutral, MV star with neutral, LV delta.
QJsonObject ThreeWindings()
{
    // The plate goes through the program's own SaveToJSON, so the fixture keeps the format the
    // program writes; only the inner "OBJECT" value is returned, as WriteObject is handed the
    // object's parameters alone.
    TObjectParams plate;
    plate.Windings = 3;
    plate.VectorGroup[0] = WindingConnection_YN;
    plate.VectorGroup[1] = WindingConnection_YN;
    plate.VectorGroup[2] = WindingConnection_D;
    QJsonObject json;
    plate.SaveToJSON(json);
    return json.value(QStringLiteral("OBJECT")).toObject();
}

// The file with these values in its settings ("MEAS"), at the top and in every result.
QJsonObject WithMeas(QJsonObject file, const QJsonObject& values)
{
    // QJsonObject hands out copies of nested objects, so MEAS and SETTINGS are each put back after
    // the change. Keys in values replace those already there, the rest of MEAS stays, and a
    // missing SETTINGS or MEAS is created.
    const auto patch = [&values](QJsonObject json) {
        QJsonObject settings = json.value(QStringLiteral("SETTINGS")).toObject();
        QJsonObject meas = settings.value(QStringLiteral("MEAS")).toObject();
        for (auto it = values.begin(); it != values.end(); ++it)
            meas.insert(it.key(), it.value());
        settings.insert(QStringLiteral("MEAS"), meas);
        json.insert(QStringLiteral("SETTINGS"), settings);
        return json;
    };
    // keys() returns a separate list, so replacing entries of file inside the loop doesn't disturb
    // the iteration.
    for (const QString& key : file.keys())
        if (key.startsWith(QStringLiteral("RESULTS_")) && file.value(key).isObject())
            file.insert(key, patch(file.value(key).toObject()));
    return patch(file);
}
} // namespace

class TestResultWinScheme : public QObject
{
    Q_OBJECT
private slots:
    // Runs once before the first row, so the services are installed before a database is opened or
    // a window shown.
    void initTestCase() { InstallWindowsServices(); }

    void schemeOfASavedMeasurement_data()
    {
        // Mode of the test level that holds the measurement. It can differ from the mode in the
        // measurement's settings, which is the first number of "shown": the user row has 21 here
        // and 258 there.
        QTest::addColumn<int>("testMode");
        QTest::addColumn<QString>("word");
        QTest::addColumn<QJsonObject>("file");
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QList<int>>("shown"); // TestMode, Windings, HVLVTest, Phase
        const QDateTime date = At("2024-05-06T07:08:09");
        // The plate is YN, YN, D. Windings 2 takes the second and third of them, hence "yn/d",
        // while Windings 1 in the user row takes the first two, hence "YN/yn".
        QTest::newRow("turns ratio MV-LV")
            << 1 << "turnsratio" << WithMeas(TDbFixture::MultiResultFile(1, {1.0}, date), {{"Windings", 2}}) << "4x3"
            << "yn/d" << QList<int>{1, 2, 0, 0};
        // With HVLVTest 1 only the LV winding of the pair is captioned, so "yn/d" shrinks to "d";
        // Phase 6 selects b-c.
        QTest::newRow("resistance of LV phases b-c from the LV side")
            << 3 << "windingresistance"
            << WithMeas(TDbFixture::MultiResultFile(3, {1.0}, date), {{"Windings", 2}, {"HVLVTest", 1}, {"Phase", 6}})
            << "0xb"
            << "d" << QList<int>{3, 2, 1, 6};
        QTest::newRow("DRM of LV from the LV side")
            << 8 << "drm" << WithMeas(TDbFixture::MultiResultFile(8, {1.0}, date), {{"Windings", 2}, {"HVLVTest", 1}})
            << "3x3"
            << "d" << QList<int>{8, 2, 1, 0};
        QTest::newRow("user measurement HV-MV")
            << 21 << "user" << WithMeas(TDbFixture::SingleResultFile(258, 1.0, date), {{"Windings", 1}}) << "4x4"
            << "YN/yn" << QList<int>{258, 1, 0, 0};
        // The construction is not among the four numbers of "shown", so this row checks it through
        // the picture's name alone. No winding pair is set, and the caption stays empty although
        // the plate has three windings.
        QTest::newRow("vibration, construction 2")
            << 7 << "vibration" << WithMeas(TDbFixture::VibrationFile(12, 80, date), {{"TransformerConstruction", 2}})
            << "orvix3g"
            << "" << QList<int>{7, 0, 0, 0};
    }
    void schemeOfASavedMeasurement()
    {
        QFETCH(int, testMode);
        QFETCH(QString, word);
        QFETCH(QJsonObject, file);
        QFETCH(QString, scheme);
        QFETCH(QString, caption);
        QFETCH(QList<int>, shown);
        // Each row builds its own database, and everything is written before Open() so that the
        // tree includes it.
        TDatabaseEnv env;
        env.WriteObject("P/T", "T", QString(), ThreeWindings());
        env.WriteTest("P/T/X", "X", testMode);
        env.WriteMeasurement("P/T/X", At("2024-05-06T07:08:09"), word, file);
        QVERIFY(env.Open());
        TDBLevel* test = DatabaseRoot->FindByDisplayPath(Sep + ProductName + Sep + "P" + Sep + "T" + Sep + "X");
        QVERIFY(test);
        QCOMPARE(test->ChildCount(), 1);
        auto* measurement = dynamic_cast<TMeasurementLevel*>(test->Child(0));
        QVERIFY(measurement);

        // The steps only record what they see, since a failed QVERIFY in a lambda would leave just
        // the lambda and the windows would stay open. The checks follow once View() has returned.
        QString picture;
        QString group;
        QList<int> drawn;
        const TObjectParams* drawnFor = nullptr;
        bool offered = false;
        // The first step gets the result window, the second the scheme window that its click
        // opens. The scheme window is closed by the second step before the first one goes on to
        // cancel the result window.
        RunModalSteps({[&](QWidget* frame) {
                           auto* button = frame->findChild<QToolButton*>("toolButton_Scheme");
                           offered = button->isEnabled();
                           button->click();
                           ClickButton("toolButton_Cancel")(frame);
                       },
            [&](QWidget* frame) {
                // If another window comes up instead, drawn stays empty and the comparison with
                // "shown" fails, yet the window is still closed.
                if (auto* window = frame->findChild<TShowSchemeWin*>()) {
                    picture = window->SchemePicture;
                    group = window->GroupCaption;
                    const TMeasurementSettingsStruct& s = window->Settings;
                    drawn = {s.TestMode, s.Windings, s.HVLVTest, s.Phase};
                    drawnFor = window->Object;
                }
                ClickButton("toolButton_Cancel")(frame);
            }});
        measurement->View();
        QVERIFY(offered);
        QCOMPARE(drawn, shown);
        QCOMPARE(picture, scheme);
        QCOMPARE(group, caption);
        auto* object = static_cast<TObjectLevel*>(test->FindParentOfType(typeid(TObjectLevel)));
        QVERIFY(object);
        // Compares addresses, not values: the scheme must use the very transformer above the test
        // in the tree. The cast gives both sides the same base class pointer.
        QCOMPARE(drawnFor, static_cast<const TObjectParams*>(object));
    }
};

QTEST_MAIN(TestResultWinScheme)
#include "tst_resultwin_scheme.moc"
