/*
 * Tests the transformer page of the database both alone in its frame and as the database tree
 * opens it. In the page tests a TObjectParams record goes in through SetParams, buttons and fields
 * are worked as a user would, and the result is read from the widgets, from FormToParams or from
 * the frame's dialog result. The database tests write an object file first, open the tree, run
 * Edit or Add, and then read the stored JSON back. Calls that open a window block until it closes,
 * so the handler that works the window has to be set up before the call.
 */
#include "databaselevel.h"
#include "databaseseams.h"
#include "databasewin.h"
#include "dbtestkit.h"
#include "modaldriver.h"
#include "noloadparamswin.h"
#include "objectlevel.h"
#include "objectparamwin.h"
#include "oltcvoltageswin.h"
#include "plantlevel.h"
#include "seamscope.h"
#include "templatewin.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QJsonArray>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {
// The page inside its own frame, as the database tree shows it.
struct TPage {
    // SetContent gets the page only after both members exist. The page is built on the frame's
    // widgetBase, so it cannot be made without a frame.
    TPage()
        : Frame(std::make_unique<TTemplateWin>())
        , Win(new TObjectParamWin(Frame->ui.widgetBase))
    {
        Frame->SetContent(Win);
    }
    // Finds a widget by object name and type at any depth under the page. A missing name and a
    // widget of another class look the same: a warning and a null pointer.
    template <typename T> T* W(const char* name) const
    {
        T* widget = Win->findChild<T*>(QLatin1String(name));
        if (!widget)
            qWarning("missing widget %s", name);
        return widget;
    }
    void Click(const char* name) const
    {
        if (auto button = W<QAbstractButton>(name))
            button->click();
    }
    // Has to stay above Win: members are built in the order of their declaration, and Win's
    // initializer already reads Frame->ui.widgetBase.
    std::unique_ptr<TTemplateWin> Frame;
    // A plain pointer into the frame's content that TPage itself does not delete. Use it only
    // while Frame lives.
    TObjectParamWin* Win;
};

// The order is the winding index used in the arrays of TObjectParams: 0 is HV, 1 is MV, 2 is LV.
// Tests build widget names from it, so Windings[2] gives "pushButton_SwichVoltageLV" for the
// record's index 2; reordering the list would pair names with the wrong data.
const QStringList Windings = {"HV", "MV", "LV"};
// Bushing widgets use one letter for the winding and one for the phase, so "H" and "A" make
// "lineEdit_BrandHA". The order is again that of the record's first index, as InputIsol[0][0]
// belongs to comboBox_IsolHA.
const QStringList Bushings = {"H", "M", "L"};

// Runs TestAndAccept, which shows its message (if any) before it returns; gives the message shown
// ("" for none) and whether the frame was accepted. A message other than the expected one fails.
QString RunTestAndAccept(TPage& page, bool* accepted, bool messageExpected)
{
    QStringList messages;
    // Clears the outcome of an earlier run, so an Accepted read below can only come from this
    // call.
    page.Frame->setResult(QDialog::Rejected);
    {
        // An empty list means that no window may open at all. The inner block ends the script's
        // life right after the call, before the result is read.
        TModalScript expect(
            messageExpected ? QList<TModalExpectation>{ExpectMessage(&messages)} : QList<TModalExpectation>{});
        // Blocks while its message is shown; the script above, already in place, has to answer it,
        // or the call would not return.
        page.Win->TestAndAccept();
    }
    *accepted = page.Frame->result() == QDialog::Accepted;
    // value(0) gives an empty string when no message was collected, which is what the data rows
    // use for "accepted without a message".
    return messages.value(0);
}
// The keys whose values differ between two stored transformer files, "OBJECT" key by key.
QStringList DifferentKeys(const QJsonObject& before, const QJsonObject& after)
{
    // Collects names instead of stopping at the first difference, so a failing test lists what
    // changed.
    QStringList keys;
    // Works on one level of the file; the prefix tells the levels apart, so a change of the
    // winding count is reported as "OBJECT/Windings" and a change at the top as the bare key.
    const auto compare = [&keys](const QJsonObject& a, const QJsonObject& b, const QString& prefix) {
        // Takes the keys of both sides, so a key that was added or dropped is found as well. Keys
        // present on both sides would appear twice and be reported twice without the next line.
        QStringList names = a.keys() + b.keys();
        names.removeDuplicates();
        for (const QString& name : std::as_const(names)) {
            // "OBJECT" is left to the second call; compared here too, one changed field would be
            // reported both as "OBJECT" and as "OBJECT/" with its name. A key missing on one side
            // reads as an undefined value, which differs from 0 and from null.
            if (name != QLatin1String("OBJECT") && a.value(name) != b.value(name))
                keys << prefix + name;
        }
    };
    compare(before, after, QString());
    // toObject gives an empty object when "OBJECT" is absent, so the keys of the other side are
    // then all reported.
    compare(before.value("OBJECT").toObject(), after.value("OBJECT").toObject(), QStringLiteral("OBJECT/"));
    return keys;
}
} // namespace

// Qt Test calls the private slots one after another, and a slot with a partner ending in _data
// runs once per row of it. The class has no fields: a test builds its own page or database, so the
// order of the slots does not matter.
class TestObjectParamWin : public QObject
{
    Q_OBJECT
private slots:
    // Every widget the page's code reaches, by object name and class.
    void everyWidgetOfThePageExists_data()
    {
        // The row tag repeats the widget name, so a failure names the widget directly. The class
        // is given as text because the test asks the meta-object and not the C++ type.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("className");
        // Nine bushings, three windings by three phases, have four widgets apiece in this table:
        // insulation, capacitance, tangent and brand. Other tests build the same names from parts,
        // so a renamed widget has to be changed there too.
        QTest::newRow("comboBox_IsolHA") << "comboBox_IsolHA"
                                         << "QComboBox";
        QTest::newRow("comboBox_IsolHB") << "comboBox_IsolHB"
                                         << "QComboBox";
        QTest::newRow("comboBox_IsolHC") << "comboBox_IsolHC"
                                         << "QComboBox";
        QTest::newRow("comboBox_IsolLA") << "comboBox_IsolLA"
                                         << "QComboBox";
        QTest::newRow("comboBox_IsolLB") << "comboBox_IsolLB"
                                         << "QComboBox";
        QTest::newRow("comboBox_IsolLC") << "comboBox_IsolLC"
                                         << "QComboBox";
        QTest::newRow("comboBox_IsolMA") << "comboBox_IsolMA"
                                         << "QComboBox";
        QTest::newRow("comboBox_IsolMB") << "comboBox_IsolMB"
                                         << "QComboBox";
        QTest::newRow("comboBox_IsolMC") << "comboBox_IsolMC"
                                         << "QComboBox";
        QTest::newRow("doubleSpinBox_CHA") << "doubleSpinBox_CHA"
                                           << "QDoubleSpinBox";
        QTest::newRow("doubleSpinBox_CHB") << "doubleSpinBox_CHB"
                                           << "QDoubleSpinBox";
        QTest::newRow("doubleSpinBox_CHC") << "doubleSpinBox_CHC"
                                           << "QDoubleSpinBox";
        QTest::newRow("doubleSpinBox_CLA") << "doubleSpinBox_CLA"
                                           << "QDoubleSpinBox";
        QTest::newRow("doubleSpinBox_CLB") << "doubleSpinBox_CLB"
                                           << "QDoubleSpinBox";
        QTest::newRow("doubleSpinBox_CLC") << "doubleSpinBox_CLC"
                                           << "QDoubleSpinBox";
        QTest::newRow("doubleSpinBox_CMA") << "doubleSpinBox_CMA"
                                           << "QDoubleSpinBox";
        QTest::newRow("doubleSpinBox_CMB") << "doubleSpinBox_CMB"
                                           << "QDoubleSpinBox";
        QTest::newRow("doubleSpinBox_CMC") << "doubleSpinBox_CMC"
                                           << "QDoubleSpinBox";
        QTest::newRow("doubleSpinBox_CurrentHV") << "doubleSpinBox_CurrentHV"
                                                 << "QDoubleSpinBox";
        QTest::newRow("doubleSpinBox_CurrentLV") << "doubleSpinBox_CurrentLV"
                                                 << "QDoubleSpinBox";
        QTest::newRow("doubleSpinBox_CurrentMV") << "doubleSpinBox_CurrentMV"
                                                 << "QDoubleSpinBox";
        QTest::newRow("doubleSpinBox_Frequency") << "doubleSpinBox_Frequency"
                                                 << "QDoubleSpinBox";
        QTest::newRow("doubleSpinBox_PoverHV") << "doubleSpinBox_PoverHV"
                                               << "QDoubleSpinBox";
        QTest::newRow("doubleSpinBox_PoverLV") << "doubleSpinBox_PoverLV"
                                               << "QDoubleSpinBox";
        QTest::newRow("doubleSpinBox_PoverMV") << "doubleSpinBox_PoverMV"
                                               << "QDoubleSpinBox";
        QTest::newRow("doubleSpinBox_Power") << "doubleSpinBox_Power"
                                             << "QDoubleSpinBox";
        // Short-circuit voltages belong to a pair of windings, so the field names carry two of
        // them.
        QTest::newRow("doubleSpinBox_ShortCircuitVoltageHVLV") << "doubleSpinBox_ShortCircuitVoltageHVLV"
                                                               << "QDoubleSpinBox";
        QTest::newRow("doubleSpinBox_ShortCircuitVoltageHVMV") << "doubleSpinBox_ShortCircuitVoltageHVMV"
                                                               << "QDoubleSpinBox";
        QTest::newRow("doubleSpinBox_ShortCircuitVoltageMVLV") << "doubleSpinBox_ShortCircuitVoltageMVLV"
                                                               << "QDoubleSpinBox";
        QTest::newRow("doubleSpinBox_VoltageHV") << "doubleSpinBox_VoltageHV"
                                                 << "QDoubleSpinBox";
        QTest::newRow("doubleSpinBox_VoltageLV") << "doubleSpinBox_VoltageLV"
                                                 << "QDoubleSpinBox";
        QTest::newRow("doubleSpinBox_VoltageMV") << "doubleSpinBox_VoltageMV"
                                                 << "QDoubleSpinBox";
        QTest::newRow("doubleSpinBox_tgHA") << "doubleSpinBox_tgHA"
                                            << "QDoubleSpinBox";
        QTest::newRow("doubleSpinBox_tgHB") << "doubleSpinBox_tgHB"
                                            << "QDoubleSpinBox";
        QTest::newRow("doubleSpinBox_tgHC") << "doubleSpinBox_tgHC"
                                            << "QDoubleSpinBox";
        QTest::newRow("doubleSpinBox_tgLA") << "doubleSpinBox_tgLA"
                                            << "QDoubleSpinBox";
        QTest::newRow("doubleSpinBox_tgLB") << "doubleSpinBox_tgLB"
                                            << "QDoubleSpinBox";
        QTest::newRow("doubleSpinBox_tgLC") << "doubleSpinBox_tgLC"
                                            << "QDoubleSpinBox";
        QTest::newRow("doubleSpinBox_tgMA") << "doubleSpinBox_tgMA"
                                            << "QDoubleSpinBox";
        QTest::newRow("doubleSpinBox_tgMB") << "doubleSpinBox_tgMB"
                                            << "QDoubleSpinBox";
        QTest::newRow("doubleSpinBox_tgMC") << "doubleSpinBox_tgMC"
                                            << "QDoubleSpinBox";
        QTest::newRow("frame_pellmar") << "frame_pellmar"
                                       << "QFrame";
        QTest::newRow("frame_quellon") << "frame_quellon"
                                       << "QFrame";
        QTest::newRow("label_HV") << "label_HV"
                                  << "QLabel";
        QTest::newRow("label_HV_tand") << "label_HV_tand"
                                       << "QLabel";
        QTest::newRow("label_LV") << "label_LV"
                                  << "QLabel";
        QTest::newRow("label_LV_tand") << "label_LV_tand"
                                       << "QLabel";
        QTest::newRow("label_MV") << "label_MV"
                                  << "QLabel";
        QTest::newRow("label_MV_tand") << "label_MV_tand"
                                       << "QLabel";
        // These captions are named after one winding but describe a pair. HV stands by the HVLV
        // field, MV by HVMV and LV by MVLV, as the expected captions in enablingRules_data show.
        QTest::newRow("label_ShortCircuitVoltageHV") << "label_ShortCircuitVoltageHV"
                                                     << "QLabel";
        QTest::newRow("label_ShortCircuitVoltageLV") << "label_ShortCircuitVoltageLV"
                                                     << "QLabel";
        QTest::newRow("label_ShortCircuitVoltageMV") << "label_ShortCircuitVoltageMV"
                                                     << "QLabel";
        QTest::newRow("lineEdit_Brand") << "lineEdit_Brand"
                                        << "QLineEdit";
        QTest::newRow("lineEdit_BrandHA") << "lineEdit_BrandHA"
                                          << "QLineEdit";
        QTest::newRow("lineEdit_BrandHB") << "lineEdit_BrandHB"
                                          << "QLineEdit";
        QTest::newRow("lineEdit_BrandHC") << "lineEdit_BrandHC"
                                          << "QLineEdit";
        QTest::newRow("lineEdit_BrandLA") << "lineEdit_BrandLA"
                                          << "QLineEdit";
        QTest::newRow("lineEdit_BrandLB") << "lineEdit_BrandLB"
                                          << "QLineEdit";
        QTest::newRow("lineEdit_BrandLC") << "lineEdit_BrandLC"
                                          << "QLineEdit";
        QTest::newRow("lineEdit_BrandMA") << "lineEdit_BrandMA"
                                          << "QLineEdit";
        QTest::newRow("lineEdit_BrandMB") << "lineEdit_BrandMB"
                                          << "QLineEdit";
        QTest::newRow("lineEdit_BrandMC") << "lineEdit_BrandMC"
                                          << "QLineEdit";
        QTest::newRow("lineEdit_FactoryNumber") << "lineEdit_FactoryNumber"
                                                << "QLineEdit";
        QTest::newRow("lineEdit_Manufacturer") << "lineEdit_Manufacturer"
                                               << "QLineEdit";
        QTest::newRow("lineEdit_ProductionYear") << "lineEdit_ProductionYear"
                                                 << "QLineEdit";
        QTest::newRow("lineEdit_TechnologyIndex") << "lineEdit_TechnologyIndex"
                                                  << "QLineEdit";
        QTest::newRow("plainTextEdit_Comment") << "plainTextEdit_Comment"
                                               << "QPlainTextEdit";
        QTest::newRow("pushButton_NoLoadParams") << "pushButton_NoLoadParams"
                                                 << "QPushButton";
        QTest::newRow("pushButton_SwichVoltageHV") << "pushButton_SwichVoltageHV"
                                                   << "QPushButton";
        QTest::newRow("pushButton_SwichVoltageLV") << "pushButton_SwichVoltageLV"
                                                   << "QPushButton";
        QTest::newRow("pushButton_SwichVoltageMV") << "pushButton_SwichVoltageMV"
                                                   << "QPushButton";
        QTest::newRow("radioButton_1phase") << "radioButton_1phase"
                                            << "QRadioButton";
        QTest::newRow("radioButton_3phases") << "radioButton_3phases"
                                             << "QRadioButton";
        QTest::newRow("radioButton_Aluminum") << "radioButton_Aluminum"
                                              << "QRadioButton";
        QTest::newRow("radioButton_Auto") << "radioButton_Auto"
                                          << "QRadioButton";
        QTest::newRow("radioButton_Copper") << "radioButton_Copper"
                                            << "QRadioButton";
        QTest::newRow("radioButton_DHV") << "radioButton_DHV"
                                         << "QRadioButton";
        QTest::newRow("radioButton_DLV") << "radioButton_DLV"
                                         << "QRadioButton";
        QTest::newRow("radioButton_DMV") << "radioButton_DMV"
                                         << "QRadioButton";
        QTest::newRow("radioButton_IsolGas") << "radioButton_IsolGas"
                                             << "QRadioButton";
        QTest::newRow("radioButton_IsolOil") << "radioButton_IsolOil"
                                             << "QRadioButton";
        QTest::newRow("radioButton_IsolWipe") << "radioButton_IsolWipe"
                                              << "QRadioButton";
        QTest::newRow("radioButton_MarkGOST") << "radioButton_MarkGOST"
                                              << "QRadioButton";
        QTest::newRow("radioButton_MarkIEC") << "radioButton_MarkIEC"
                                             << "QRadioButton";
        QTest::newRow("radioButton_MarkIEEE") << "radioButton_MarkIEEE"
                                              << "QRadioButton";
        QTest::newRow("radioButton_SwitchNLTCHV") << "radioButton_SwitchNLTCHV"
                                                  << "QRadioButton";
        QTest::newRow("radioButton_SwitchNLTCLV") << "radioButton_SwitchNLTCLV"
                                                  << "QRadioButton";
        QTest::newRow("radioButton_SwitchNLTCMV") << "radioButton_SwitchNLTCMV"
                                                  << "QRadioButton";
        QTest::newRow("radioButton_SwitchNoneHV") << "radioButton_SwitchNoneHV"
                                                  << "QRadioButton";
        QTest::newRow("radioButton_SwitchNoneLV") << "radioButton_SwitchNoneLV"
                                                  << "QRadioButton";
        QTest::newRow("radioButton_SwitchNoneMV") << "radioButton_SwitchNoneMV"
                                                  << "QRadioButton";
        QTest::newRow("radioButton_SwitchOLTCHV") << "radioButton_SwitchOLTCHV"
                                                  << "QRadioButton";
        QTest::newRow("radioButton_SwitchOLTCLV") << "radioButton_SwitchOLTCLV"
                                                  << "QRadioButton";
        QTest::newRow("radioButton_SwitchOLTCMV") << "radioButton_SwitchOLTCMV"
                                                  << "QRadioButton";
        QTest::newRow("radioButton_Trans") << "radioButton_Trans"
                                           << "QRadioButton";
        QTest::newRow("radioButton_Windings2") << "radioButton_Windings2"
                                               << "QRadioButton";
        QTest::newRow("radioButton_Windings3") << "radioButton_Windings3"
                                               << "QRadioButton";
        QTest::newRow("radioButton_Windings3R") << "radioButton_Windings3R"
                                                << "QRadioButton";
        QTest::newRow("radioButton_YHV") << "radioButton_YHV"
                                         << "QRadioButton";
        QTest::newRow("radioButton_YLV") << "radioButton_YLV"
                                         << "QRadioButton";
        QTest::newRow("radioButton_YMV") << "radioButton_YMV"
                                         << "QRadioButton";
        QTest::newRow("radioButton_YnHV") << "radioButton_YnHV"
                                          << "QRadioButton";
        QTest::newRow("radioButton_YnLV") << "radioButton_YnLV"
                                          << "QRadioButton";
        QTest::newRow("radioButton_YnMV") << "radioButton_YnMV"
                                          << "QRadioButton";
        QTest::newRow("radioButton_ZLV") << "radioButton_ZLV"
                                         << "QRadioButton";
        // Only MV and LV have a group number field. HV has none, and the round-trip test expects 0
        // for GroupNumber[0].
        QTest::newRow("spinBox_GroupLV") << "spinBox_GroupLV"
                                         << "QSpinBox";
        QTest::newRow("spinBox_GroupMV") << "spinBox_GroupMV"
                                         << "QSpinBox";
        QTest::newRow("spinBox_SwitchCountHV") << "spinBox_SwitchCountHV"
                                               << "QSpinBox";
        QTest::newRow("spinBox_SwitchCountLV") << "spinBox_SwitchCountLV"
                                               << "QSpinBox";
        QTest::newRow("spinBox_SwitchCountMV") << "spinBox_SwitchCountMV"
                                               << "QSpinBox";
        QTest::newRow("spinBox_SwitchDefaultHV") << "spinBox_SwitchDefaultHV"
                                                 << "QSpinBox";
        QTest::newRow("spinBox_SwitchDefaultLV") << "spinBox_SwitchDefaultLV"
                                                 << "QSpinBox";
        QTest::newRow("spinBox_SwitchDefaultMV") << "spinBox_SwitchDefaultMV"
                                                 << "QSpinBox";
        QTest::newRow("toolButton_pellmar") << "toolButton_pellmar"
                                            << "QToolButton";
        QTest::newRow("toolButton_quellon") << "toolButton_quellon"
                                            << "QToolButton";
    }
    void everyWidgetOfThePageExists()
    {
        QFETCH(QString, name);
        QFETCH(QString, className);
        TPage page;
        // findChildren is used instead of findChild because it also reveals a duplicate: with two
        // widgets of one name findChild would return one of them without a sign that the other
        // exists.
        const QList<QWidget*> found = page.Win->findChildren<QWidget*>(name);
        QCOMPARE(found.size(), 1);
        // inherits accepts the class itself and classes derived from it, so a widget may be
        // replaced by a subclass without touching the table. On failure the message gives the
        // class actually found.
        QVERIFY2(found.first()->inherits(qPrintable(className)), found.first()->metaObject()->className());
    }

    void formHasEveryFieldWithItsLimits_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("minimum");
        QTest::addColumn<double>("maximum");
        QTest::addColumn<int>("decimals");
        // A step of 0.0 means that the row makes no demand on the step; the test then skips that
        // comparison.
        QTest::addColumn<double>("step");
        QTest::newRow("power") << "doubleSpinBox_Power" << 0.1 << 10000000.0 << 1 << 0.0;
        QTest::newRow("frequency") << "doubleSpinBox_Frequency" << 15.0 << 600.0 << 1 << 0.0;
        // With the two rows above, this loop gives 9 rows, the pairs 3 and the bushings 18, so the
        // test runs 32 times.
        for (const QString& w : Windings) {
            QTest::newRow(qPrintable("pover" + w)) << "doubleSpinBox_Pover" + w << 0.1 << 10000000.0 << 2 << 0.0;
            QTest::newRow(qPrintable("voltage" + w)) << "doubleSpinBox_Voltage" + w << 0.1 << 9999999.0 << 2 << 0.0;
            QTest::newRow(qPrintable("current" + w)) << "doubleSpinBox_Current" + w << 0.1 << 100000.0 << 2 << 0.0;
        }
        // The lower limit 0.001 is the smallest value three decimals can show above zero, so these
        // fields cannot hold 0.
        for (const char* pair : {"HVLV", "HVMV", "MVLV"})
            QTest::newRow(pair) << QStringLiteral("doubleSpinBox_ShortCircuitVoltage") + pair << 0.001 << 99.999 << 3
                                << 0.0;
        // Unlike the nameplate fields above, tangent and capacitance may be 0.
        for (const QString& w : Bushings) {
            for (const char* phase : {"A", "B", "C"}) {
                QTest::newRow(qPrintable("tg" + w + phase))
                    << "doubleSpinBox_tg" + w + phase << 0.0 << 100.0 << 3 << 0.01;
                QTest::newRow(qPrintable("C" + w + phase))
                    << "doubleSpinBox_C" + w + phase << 0.0 << 99999.9 << 1 << 0.01;
            }
        }
    }
    void formHasEveryFieldWithItsLimits()
    {
        QFETCH(QString, name);
        QFETCH(double, minimum);
        QFETCH(double, maximum);
        QFETCH(int, decimals);
        QFETCH(double, step);
        TPage page;
        auto box = page.Win->findChild<QDoubleSpinBox*>(name);
        // Stops this row with the widget's name before the pointer is used below.
        QVERIFY2(box, qPrintable(name));
        QCOMPARE(box->minimum(), minimum);
        QCOMPARE(box->maximum(), maximum);
        QCOMPARE(box->decimals(), decimals);
        if (step > 0)
            QCOMPARE(box->singleStep(), step);
    }

    void integerFieldsTextFieldsAndChoices()
    {
        TPage page;
        QCOMPARE(page.Win->objectName(), QStringLiteral("TObjectParamWin"));
        // The comparison is exact, so the trailing space belongs to the expected title.
        QCOMPARE(page.Win->windowTitle(), QStringLiteral("Параметры трансформатора "));
        QCOMPARE(page.Win->whatsThis(), QStringLiteral("Добавление нового объекта испытаний в базу данных"));
        // Twelve values, 0 to 11. Both ends are checked because the spin box clamps silently, and
        // a narrower range would alter a stored group number on the way through the form.
        for (const char* name : {"spinBox_GroupMV", "spinBox_GroupLV"}) {
            QCOMPARE(page.W<QSpinBox>(name)->minimum(), 0);
            QCOMPARE(page.W<QSpinBox>(name)->maximum(), 11);
        }
        for (const QString& w : Windings) {
            // Both fields count from 1, so position n is element n - 1 of TapVoltages. The equal
            // ranges do not stop a nominal position above the count; TestAndAccept has to catch
            // that.
            for (const QString& base :
                {QStringLiteral("spinBox_SwitchCount"), QStringLiteral("spinBox_SwitchDefault")}) {
                auto box = page.Win->findChild<QSpinBox*>(base + w);
                QVERIFY(box);
                QCOMPARE(box->minimum(), 1);
                QCOMPARE(box->maximum(), 99);
            }
            QVERIFY(page.Win->findChild<QPushButton*>("pushButton_SwichVoltage" + w));
            QVERIFY(page.Win->findChild<QLabel*>("label_" + w));
            QVERIFY(page.Win->findChild<QLabel*>("label_" + w + "_tand"));
            for (const QString& kind : {QStringLiteral("None"), QStringLiteral("OLTC"), QStringLiteral("NLTC")})
                QVERIFY(page.Win->findChild<QRadioButton*>("radioButton_Switch" + kind + w));
            QVERIFY(page.Win->findChild<QLabel*>("label_ShortCircuitVoltage" + w));
        }
        QVERIFY(page.W<QPushButton>("pushButton_NoLoadParams"));
        QVERIFY(page.W<QToolButton>("toolButton_quellon"));
        QVERIFY(page.W<QToolButton>("toolButton_pellmar"));
        QVERIFY(page.W<QWidget>("frame_quellon"));
        QVERIFY(page.W<QWidget>("frame_pellmar"));
        QVERIFY(page.W<QPlainTextEdit>("plainTextEdit_Comment")->maximumHeight() <= 64);

        // Connections: HV in capitals, the others in small letters, zigzag only on LV.
        const QStringList hv = {"YN", "D", "Y"};
        // Indexed by the same c as kinds below, so the three lists have to keep one order: c = 0
        // finds "radioButton_YnHV" and expects "YN", and for LV it finds "radioButton_YnLV" and
        // expects "yn".
        const QStringList low = {"yn", "d", "y", "zn"};
        for (int w = 0; w < 3; ++w) {
            const QStringList kinds = {"Yn", "D", "Y", "Z"};
            // LV takes the fourth kind and the others stop at three, 3 + 3 + 4 = 10 buttons. Going
            // to 4 for HV would also read past the end of hv, which has three entries.
            for (int c = 0; c < (w == 2 ? 4 : 3); ++c) {
                auto button = page.Win->findChild<QRadioButton*>("radioButton_" + kinds[c] + Windings[w]);
                QVERIFY2(button, qPrintable(kinds[c] + Windings[w]));
                QCOMPARE(button->text(), w == 0 ? hv[c] : low[c]);
            }
        }
        // The loop above merely passes over zigzag on HV; this line is what demands that the
        // button is absent. A record can still hold that connection, a case the row "zigzag on HV"
        // covers further down.
        QVERIFY(!page.Win->findChild<QRadioButton*>("radioButton_ZHV"));

        // Text fields: the general ones stop at 50 characters, bushing types at 100.
        for (const char* name : {"lineEdit_TechnologyIndex", "lineEdit_Brand", "lineEdit_Manufacturer",
                 "lineEdit_ProductionYear", "lineEdit_FactoryNumber"}) {
            auto edit = page.W<QLineEdit>(name);
            QVERIFY(edit);
            // Starts from an empty field, so the 50 characters counted below are all typed ones:
            // of 60 keys the last 10 have to be refused.
            edit->clear();
            QTest::keyClicks(edit, QString(60, QLatin1Char('x')));
            QCOMPARE(edit->text().size(), 50);
        }
        for (const QString& w : Bushings) {
            for (const char* phase : {"A", "B", "C"}) {
                auto edit = page.Win->findChild<QLineEdit*>("lineEdit_Brand" + w + phase);
                QVERIFY(edit);
                QCOMPARE(edit->maxLength(), 100);
                QVERIFY(page.Win->findChild<QComboBox*>("comboBox_Isol" + w + phase));
            }
        }

        // The initial choices of the form.
        for (const char* name :
            {"radioButton_Trans", "radioButton_3phases", "radioButton_Windings2", "radioButton_Copper",
                "radioButton_IsolOil", "radioButton_MarkGOST", "radioButton_YnHV", "radioButton_YnMV",
                "radioButton_YnLV", "radioButton_SwitchNoneHV", "radioButton_SwitchNoneMV", "radioButton_SwitchNoneLV"})
            QVERIFY2(page.W<QRadioButton>(name)->isChecked(), name);
        for (const char* name : {"radioButton_Auto", "radioButton_1phase", "radioButton_Windings3",
                 "radioButton_Windings3R", "radioButton_Aluminum", "radioButton_IsolGas", "radioButton_IsolWipe",
                 "radioButton_MarkIEC", "radioButton_MarkIEEE"})
            QVERIFY2(page.W<QRadioButton>(name), name);

        // The bushing group starts folded; the general one open. The frame offers OK, Cancel,
        // keyboard and the database browser (to copy another transformer).
        QVERIFY(page.Win->ui.frame_pellmar->isHidden());
        // isHidden is asked, not isVisible, because the frame is never shown here: isVisible would
        // be false for the open group as well.
        QVERIFY(!page.Win->ui.frame_quellon->isHidden());
        for (int id : {TemplateButton_Ok, TemplateButton_Cancel, TemplateButton_Keyboard, TemplateButton_Database})
            QVERIFY(page.Frame->Buttons[id]->isEnabled());
    }

    void recordRoundTripsThroughTheForm()
    {
        // The choices differ from those the form starts with, for example one phase against three
        // and aluminium against copper, and array values sit at scattered indices. A field that is
        // not transferred, or lands at a neighbouring index, therefore shows up in the comparison.
        TObjectParams params;
        params.Brand = QStringLiteral("  ТДН   16000 ");
        params.Manufacturer = QStringLiteral("Завод");
        params.ProductionYear = QStringLiteral("1987");
        params.FactoryNumber = QStringLiteral("A 1");
        params.Phases = 1;
        params.Power = 16000;
        params.Frequency = 60;
        params.IsAutotransformer = 1;
        params.Windings = 3;
        params.PhasePower[1] = 8000;
        // The voltage class is in kilovolts while TapVoltages holds volts, so 110 here goes with
        // 130000 further down.
        params.PhaseVoltage[0] = 110;
        params.PhaseVoltage[1] = 35;
        params.PhaseCurrent[2] = 900;
        params.VectorGroup[0] = 0;
        params.VectorGroup[1] = 1;
        // 3 is zigzag, a choice with a button on LV only.
        params.VectorGroup[2] = 3;
        params.GroupNumber[1] = 11;
        params.GroupNumber[2] = 5;
        params.ShortCircuitVoltage[1] = 10.5;
        // OLTC and NLTC hold the index of the winding that has the changer, or -1 for none. Here
        // HV has the one and LV the other.
        params.OLTC = 0;
        params.NLTC = 2;
        params.CountTaps[0] = 19;
        params.NominalTap[0] = 10;
        params.CountTaps[2] = 5;
        params.NominalTap[2] = 3;
        params.TapVoltages[0][0] = 130000;
        // The first index is the winding, the second the position minus one. With CountTaps[2] = 5
        // this is the last position, so a loop that ends one short would lose it.
        params.TapVoltages[2][4] = 10000;
        params.InputBrands[1][2] = QStringLiteral("ГМЛБ");
        params.InputIsol[0][0] = 3;
        params.InputIsol[2][1] = 1;
        params.BaseTg[0][1] = 0.35;
        params.BaseCap[2][2] = 420.5;
        params.WindingMaterial = 2;
        params.WindingIsol = 3;
        params.PhasesMark = 2;
        // No field of the page shows the no-load data; they have a window of their own. The page
        // has to carry them from SetParams to FormToParams unseen.
        params.NoLoadParams.NoLoad_Loses[1] = 12.5;

        TPage page;
        page.Win->SetParams(&params, QStringLiteral("Т-1"), QStringLiteral("remark"));
        TObjectParams out;
        QString index;
        QString comment;
        QVERIFY(page.Win->FormToParams(&out, &index, &comment));
        QCOMPARE(index, QStringLiteral("Т-1"));
        QCOMPARE(comment, QStringLiteral("remark"));
        // The form cleans the spaces: those at the ends go and each inner run becomes one, so "
        // ТДН   16000 " comes back as "ТДН 16000".
        QCOMPARE(out.Brand, QStringLiteral("ТДН 16000"));
        QCOMPARE(out.ProductionYear, QStringLiteral("1987"));
        QCOMPARE(out.Phases, 1);
        QCOMPARE(out.Power, 16000.0);
        QCOMPARE(out.Frequency, 60.0);
        QCOMPARE(out.IsAutotransformer, 1);
        QCOMPARE(out.Windings, 3);
        QCOMPARE(out.PhasePower[1], 8000.0);
        QCOMPARE(out.PhaseVoltage[0], 110.0);
        QCOMPARE(out.PhaseCurrent[2], 900.0);
        QCOMPARE(out.VectorGroup[1], 1);
        QCOMPARE(out.VectorGroup[2], 3);
        // HV has no group field, so this is always expected to be 0.
        QCOMPARE(out.GroupNumber[0], 0);
        QCOMPARE(out.GroupNumber[1], 11);
        QCOMPARE(out.GroupNumber[2], 5);
        QCOMPARE(out.ShortCircuitVoltage[1], 10.5);
        QCOMPARE(out.OLTC, 0);
        QCOMPARE(out.NLTC, 2);
        QCOMPARE(out.CountTaps[0], 19);
        QCOMPARE(out.NominalTap[2], 3);
        QCOMPARE(out.TapVoltages[0][0], 130000.0);
        QCOMPARE(out.TapVoltages[2][4], 10000.0);
        QCOMPARE(out.InputBrands[1][2], QStringLiteral("ГМЛБ"));
        QCOMPARE(out.InputIsol[0][0], 3);
        QCOMPARE(out.InputIsol[2][1], 1);
        // This insulation was not set in the record. 0 stands for no choice and has to come back
        // as 0, not as the first entry of the list.
        QCOMPARE(out.InputIsol[1][1], 0);
        QCOMPARE(out.BaseTg[0][1], 0.35);
        QCOMPARE(out.BaseCap[2][2], 420.5);
        QCOMPARE(out.WindingMaterial, 2);
        QCOMPARE(out.WindingIsol, 3);
        QCOMPARE(out.PhasesMark, 2);
        QCOMPARE(out.NoLoadParams.NoLoad_Loses[1], 12.5);

        // The pointers are optional.
        QVERIFY(page.Win->FormToParams(&out, nullptr, nullptr));
    }

    void emptyIndexShowsTheDefaultNameAndValuesAreClamped()
    {
        TObjectParams params;
        params.Frequency = 0; // a file without the key
        // Twice the field's upper limit of 10000000, as the frequency above lies under its lower
        // limit of 15. One value per end tests both sides of the clamping.
        params.PhasePower[0] = 20000000;
        TPage page;
        page.Win->SetParams(&params, QString(), QString());
        QCOMPARE(page.Win->ui.lineEdit_TechnologyIndex->text(), QStringLiteral("Трансформатор"));
        QCOMPARE(page.Win->ui.doubleSpinBox_Frequency->value(), 15.0);
        TObjectParams out;
        page.Win->FormToParams(&out, nullptr, nullptr);
        // The clamped values are what the form gives back: what a spin box cannot hold is replaced
        // and not kept beside it.
        QCOMPARE(out.Frequency, 15.0);
        QCOMPARE(out.PhasePower[0], 10000000.0);
        QVERIFY(page.Win->ui.plainTextEdit_Comment->toPlainText().isEmpty());
    }

    // Clicks (object names) on a fresh page, then the state of widgets.
    void enablingRules_data()
    {
        QTest::addColumn<QStringList>("clicks");
        QTest::addColumn<QStringList>("checked");
        QTest::addColumn<QStringList>("enabled");
        QTest::addColumn<QStringList>("disabled");
        QTest::addColumn<QStringList>("captions"); // label_HV, label_MV, label_LV, short-circuit HV, MV, LV

        // The MV widgets that two windings switch off. Of the short-circuit fields it holds the
        // two pairs that include MV and leaves out HVLV, and their captions are therefore the MV
        // and LV labels. The bushing widgets are a sample, one of each kind spread over the
        // phases.
        const QStringList mvWidgets = {"label_MV", "doubleSpinBox_PoverMV", "doubleSpinBox_VoltageMV",
            "doubleSpinBox_CurrentMV", "radioButton_YnMV", "radioButton_DMV", "radioButton_YMV", "spinBox_GroupMV",
            "doubleSpinBox_ShortCircuitVoltageHVMV", "doubleSpinBox_ShortCircuitVoltageMVLV",
            "label_ShortCircuitVoltageMV", "label_ShortCircuitVoltageLV", "radioButton_SwitchNoneMV",
            "radioButton_SwitchOLTCMV", "radioButton_SwitchNLTCMV", "label_MV_tand", "lineEdit_BrandMA",
            "comboBox_IsolMB", "doubleSpinBox_tgMC", "doubleSpinBox_CMA"};
        // The captions wanted while the LV winding is not split, in the order that labels has in
        // the test.
        const QStringList standard = {"ВН", "СН", "НН", "ВН-НН", "ВН-СН", "СН-НН"};

        // Goes to three windings first, so that the MV fields are seen to be switched off by the
        // click and not just found in their initial state.
        QTest::newRow("two windings: no MV")
            << QStringList{"radioButton_Windings3", "radioButton_Windings2"} << QStringList{"radioButton_SwitchNoneMV"}
            << QStringList{"doubleSpinBox_PoverHV"} << mvWidgets << standard;
        QTest::newRow("three windings: MV usable")
            << QStringList{"radioButton_Windings3"} << QStringList{} << mvWidgets << QStringList{} << standard;
        // A split winding renames MV to НН1 and LV to НН2, and the pairs follow: HVLV becomes
        // ВН-НН2, HVMV becomes ВН-НН1 and MVLV becomes НН1-НН2.
        QTest::newRow("split LV: captions")
            << QStringList{"radioButton_Windings3R"} << QStringList{} << QStringList{"radioButton_Windings3R"}
            << QStringList{} << QStringList{"ВН", "НН1", "НН2", "ВН-НН2", "ВН-НН1", "НН1-НН2"};
        // The choice is moved to plain three windings and not merely disabled; otherwise the page
        // would keep a checked button that cannot be used. The captions return to the usual ones
        // with it.
        QTest::newRow("autotransformer drops the split LV")
            << QStringList{"radioButton_Windings3R", "radioButton_Auto"} << QStringList{"radioButton_Windings3"}
            << QStringList{} << QStringList{"radioButton_Windings3R"} << standard;
        // Switching back only enables the button again; the test does not ask for the earlier
        // choice to be restored.
        QTest::newRow("transformer again offers it")
            << QStringList{"radioButton_Auto", "radioButton_Trans"} << QStringList{}
            << QStringList{"radioButton_Windings3R"} << QStringList{} << standard;
        // No clicks at all: the state comes from SetParams with a default record, so the rules
        // have to run while the page is filled.
        QTest::newRow("no changer: tap fields off")
            << QStringList{} << QStringList{"radioButton_SwitchNoneHV"} << QStringList{}
            << QStringList{"spinBox_SwitchCountHV", "spinBox_SwitchDefaultHV", "pushButton_SwichVoltageHV",
                   "spinBox_SwitchCountLV", "pushButton_SwichVoltageLV"}
            << standard;
        QTest::newRow("OLTC on HV: its tap fields on")
            << QStringList{"radioButton_SwitchOLTCHV"} << QStringList{"radioButton_SwitchOLTCHV"}
            << QStringList{"spinBox_SwitchCountHV", "spinBox_SwitchDefaultHV", "pushButton_SwichVoltageHV"}
            << QStringList{"spinBox_SwitchCountLV"} << standard;
        // There is one OLTC per transformer, and the first winding keeps it: the click on MV ends
        // at "none" there and leaves HV alone. Three windings are chosen first because the MV
        // buttons are disabled with two.
        QTest::newRow("second OLTC falls back to none")
            << QStringList{"radioButton_Windings3", "radioButton_SwitchOLTCHV", "radioButton_SwitchOLTCMV"}
            << QStringList{"radioButton_SwitchOLTCHV", "radioButton_SwitchNoneMV"}
            << QStringList{"spinBox_SwitchCountHV"}
            << QStringList{"spinBox_SwitchCountMV", "spinBox_SwitchDefaultMV", "pushButton_SwichVoltageMV"} << standard;
        QTest::newRow("second NLTC falls back to none")
            << QStringList{"radioButton_SwitchNLTCHV", "radioButton_SwitchNLTCLV"}
            << QStringList{"radioButton_SwitchNLTCHV", "radioButton_SwitchNoneLV"} << QStringList{}
            << QStringList{"spinBox_SwitchCountLV"} << standard;
        // The limit of one holds for each kind separately. An OLTC and an NLTC on different
        // windings are both kept, and both windings have their tap fields enabled.
        QTest::newRow("OLTC and NLTC on two windings")
            << QStringList{"radioButton_SwitchOLTCLV", "radioButton_SwitchNLTCHV"}
            << QStringList{"radioButton_SwitchOLTCLV", "radioButton_SwitchNLTCHV"}
            << QStringList{"spinBox_SwitchCountHV", "spinBox_SwitchCountLV"} << QStringList{} << standard;
        // The changer has to go with the winding. Left on a disabled MV, it would still be in the
        // record with no way to remove it on the page.
        QTest::newRow("two windings take MV's changer away")
            << QStringList{"radioButton_Windings3", "radioButton_SwitchOLTCMV", "radioButton_Windings2"}
            << QStringList{"radioButton_SwitchNoneMV"} << QStringList{} << QStringList{"radioButton_SwitchOLTCMV"}
            << standard;
    }
    void enablingRules()
    {
        QFETCH(QStringList, clicks);
        QFETCH(QStringList, checked);
        QFETCH(QStringList, enabled);
        QFETCH(QStringList, disabled);
        QFETCH(QStringList, captions);
        TPage page;
        TObjectParams params;
        page.Win->SetParams(&params, QStringLiteral("T"), QString());
        for (const QString& name : clicks) {
            auto button = page.Win->findChild<QAbstractButton*>(name);
            QVERIFY2(button, qPrintable(name));
            // click() does nothing on a disabled button. Without this check a row could pass or
            // fail on a click that never took place.
            QVERIFY2(button->isEnabled(), qPrintable(name));
            button->click();
        }
        for (const QString& name : checked)
            QVERIFY2(page.Win->findChild<QAbstractButton*>(name)->isChecked(), qPrintable(name));
        for (const QString& name : enabled)
            QVERIFY2(page.Win->findChild<QWidget*>(name)->isEnabled(), qPrintable(name));
        for (const QString& name : disabled)
            QVERIFY2(!page.Win->findChild<QWidget*>(name)->isEnabled(), qPrintable(name));
        // The order is that of the captions column; changing one means changing the rows as well.
        const QStringList labels = {"label_HV", "label_MV", "label_LV", "label_ShortCircuitVoltageHV",
            "label_ShortCircuitVoltageMV", "label_ShortCircuitVoltageLV"};
        for (int i = 0; i < labels.size(); ++i)
            QCOMPARE(page.Win->findChild<QLabel*>(labels[i])->text(), captions[i]);
        // The captions in the bushing group repeat the first three, so they have to follow the
        // winding choice too.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(page.Win->findChild<QLabel*>(labels[i] + "_tand")->text(), captions[i]);
    }

    void recordChoicesSetTheEnabling()
    {
        // Filling from a record runs the same rules as the clicks.
        TObjectParams params;
        params.IsAutotransformer = 1;
        params.Windings = 4; // not possible for an autotransformer
        // Puts the changer on LV, so its tap fields have to be enabled and those of HV not.
        params.OLTC = 2;
        TPage page;
        page.Win->SetParams(&params, QStringLiteral("T"), QString());
        // The record asks for 4, the split LV, which an autotransformer rules out. The page falls
        // back to three windings, just as it does after the clicks, and MV stays usable.
        QVERIFY(page.Win->ui.radioButton_Windings3->isChecked());
        QVERIFY(!page.Win->ui.radioButton_Windings3R->isEnabled());
        QVERIFY(page.Win->ui.spinBox_SwitchCountLV->isEnabled());
        QVERIFY(!page.Win->ui.spinBox_SwitchCountHV->isEnabled());
        QVERIFY(page.Win->ui.doubleSpinBox_PoverMV->isEnabled());
    }

    void powerIsCopiedUntilAWindingIsSetByHand()
    {
        TPage page;
        TObjectParams params;
        page.Win->SetParams(&params, QStringLiteral("T"), QString());
        // setValue sends the same change signal as typing, so it stands in for the user here.
        page.Win->ui.doubleSpinBox_Power->setValue(25000);
        for (auto box : {page.Win->ui.doubleSpinBox_PoverHV, page.Win->ui.doubleSpinBox_PoverMV,
                 page.Win->ui.doubleSpinBox_PoverLV})
            QCOMPARE(box->value(), 25000.0);
        // The copying itself changes the three winding fields. Those changes must not count as
        // edits by hand, or only the first change of the power would be copied.
        QVERIFY(!page.Win->PowerEdited);
        page.Win->ui.doubleSpinBox_PoverLV->setValue(12500);
        // After one winding was edited the copying stops for all of them: HV stays at 25000 and
        // does not follow to 40000, though only LV was touched.
        page.Win->ui.doubleSpinBox_Power->setValue(40000);
        QCOMPARE(page.Win->ui.doubleSpinBox_PoverHV->value(), 25000.0);
        QCOMPARE(page.Win->ui.doubleSpinBox_PoverLV->value(), 12500.0);
        // Filling the page again starts over.
        page.Win->ParamsToForm(&params);
        // Filling writes the winding fields as well, so the flag has to be false after the
        // filling, not just before it.
        QVERIFY(!page.Win->PowerEdited);
        page.Win->ui.doubleSpinBox_Power->setValue(630);
        QCOMPARE(page.Win->ui.doubleSpinBox_PoverLV->value(), 630.0);
    }

    void groupsFold()
    {
        TPage page;
        QVERIFY(page.Win->ui.frame_pellmar->isHidden());
        // One click turns the group from its starting state to the other, so the folded group
        // opens here and the open one closes below.
        page.Win->ui.toolButton_pellmar->click();
        QVERIFY(!page.Win->ui.frame_pellmar->isHidden());
        page.Win->ui.toolButton_quellon->click();
        QVERIFY(page.Win->ui.frame_quellon->isHidden());
        page.Win->ui.toolButton_quellon->click();
        QVERIFY(!page.Win->ui.frame_quellon->isHidden());
    }

    // Setup of the tap changer part, then the message TestAndAccept shows ("" for acceptance).
    void testAndAcceptChecks_data()
    {
        QTest::addColumn<QString>("index");
        QTest::addColumn<int>("windings"); // 2, 3, 4
        // Stored as OLTC. With -1 the rest of the row up to the message is not used.
        QTest::addColumn<int>("winding");  // the winding with the OLTC, -1 none
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("nominal");
        QTest::addColumn<double>("classKV");
        QTest::addColumn<double>("entered"); // volts at the nominal position
        QTest::addColumn<QString>("message");
        // %1 takes the winding's caption as the page shows it, so the text depends on the number
        // of windings.
        const QString badTap = QStringLiteral("Неверное номинальное положение на обмотке %1 !");
        const QString badVoltage = QStringLiteral(
            "Напряжение на номинальном положении на обмотке %1\nне соответствует значению Класс напряжения !");
        // Spaces alone count as empty.
        QTest::newRow("blank index") << "   " << 2 << -1 << 19 << 10 << 6.0 << 0.0
                                     << "Технологический индекс не может быть пустым !";
        QTest::newRow("plain transformer") << "T" << 2 << -1 << 19 << 10 << 6.0 << 0.0 << "";
        // One above the count of 19; the next row, with 19 of 19, marks the last allowed value.
        QTest::newRow("nominal beyond the positions") << "T" << 2 << 0 << 19 << 20 << 6.0 << 0.0 << badTap.arg("ВН");
        QTest::newRow("nominal on the last position") << "T" << 2 << 0 << 19 << 19 << 6.0 << 0.0 << "";
        // With four as the winding choice LV is called НН2, and the message has to use that name.
        QTest::newRow("LV of a split winding") << "T" << 4 << 2 << 5 << 6 << 6.0 << 0.0 << badTap.arg("НН2");
        QTest::newRow("MV of three windings") << "T" << 3 << 1 << 5 << 7 << 6.0 << 0.0 << badTap.arg("СН");
        // The class of 6.0 kV is 6000 V, so 6300 V is off by 300 / 6000 = 5 %. In the next row the
        // difference is 20 / 6000, about 0.33 %, which is accepted.
        QTest::newRow("5 % off the class") << "T" << 2 << 0 << 19 << 10 << 6.0 << 6300.0 << badVoltage.arg("ВН");
        QTest::newRow("0.33 % off the class") << "T" << 2 << 0 << 19 << 10 << 6.0 << 6020.0 << "";
        // 50 / 10000 is 0.5 %, the limit itself, and it is still accepted.
        QTest::newRow("0.5 % exactly") << "T" << 2 << 2 << 5 << 3 << 10.0 << 10050.0 << "";
        // 100 V under 10000 V is 1 %. The deviation is checked in both directions, not only above
        // the class.
        QTest::newRow("below the class") << "T" << 2 << 2 << 5 << 3 << 10.0 << 9900.0 << badVoltage.arg("НН");
        // 0 means that no voltage was entered for the position, so there is nothing to compare;
        // treated as a voltage it would be 100 % off.
        QTest::newRow("empty nominal entry") << "T" << 2 << 0 << 19 << 10 << 6.0 << 0.0 << "";
    }
    void testAndAcceptChecks()
    {
        QFETCH(QString, index);
        QFETCH(int, windings);
        QFETCH(int, winding);
        QFETCH(int, count);
        QFETCH(int, nominal);
        QFETCH(double, classKV);
        QFETCH(double, entered);
        QFETCH(QString, message);
        TObjectParams params;
        params.Windings = windings;
        params.OLTC = winding;
        if (winding >= 0) {
            params.CountTaps[winding] = count;
            params.NominalTap[winding] = nominal;
            params.PhaseVoltage[winding] = classKV;
            // Keeps the index inside the array: position n is element n - 1, so a nominal position
            // of 0 or above MaxTaps has no element.
            if (nominal >= 1 && nominal <= TObjectParams::MaxTaps)
                params.TapVoltages[winding][nominal - 1] = entered;
        }
        TPage page;
        page.Win->SetParams(&params, index, QString());
        // Set again because SetParams may replace the index: an empty one is shown as the default
        // name. The check has to see the row's own text.
        page.Win->ui.lineEdit_TechnologyIndex->setText(index);
        bool accepted = false;
        // Whether a window is expected follows from the message column, so a message in a row
        // meant to pass fails, as does silence in a row meant to fail.
        const QString shown = RunTestAndAccept(page, &accepted, !message.isEmpty());
        QCOMPARE(shown, message);
        QCOMPARE(accepted, message.isEmpty());

        // The check changes nothing on the page.
        TObjectParams after;
        // A rejected entry stays for the user to correct: a nominal position of 20 out of 19 is
        // still 20 after the message.
        page.Win->FormToParams(&after, nullptr, nullptr);
        QCOMPARE(after.OLTC, params.OLTC);
        if (winding >= 0)
            QCOMPARE(after.NominalTap[winding], nominal);
    }

    void tapTableOfASinglePositionDoesNotOpen()
    {
        TObjectParams params;
        params.OLTC = 0;
        params.CountTaps[0] = 1;
        params.NominalTap[0] = 1;
        TPage page;
        page.Win->SetParams(&params, QStringLiteral("T"), QString());
        TModalScript noWindow({}); // any window opened here fails the test
        // The changer is there, but with one position there is no table to fill in, so the call
        // returns false without a window.
        QVERIFY(!page.Win->TapVoltagesParams(0));
        QVERIFY(!page.Win->TapVoltagesParams(1)); // no changer
        // Windings are 0 to 2; an index beyond them is refused before it reaches an array.
        QVERIFY(!page.Win->TapVoltagesParams(3));
    }

    void tapTableIsEditedInItsWindow()
    {
        TObjectParams params;
        params.NLTC = 2;
        params.CountTaps[2] = 5;
        params.NominalTap[2] = 3;
        params.PhaseVoltage[2] = 10;
        // Only the first position has a voltage; the other four are 0, that is, not entered.
        params.TapVoltages[2][0] = 10500;
        TPage page;
        page.Win->SetParams(&params, QStringLiteral("T"), QString());

        QString title;
        QStringList cells;
        // Set up before TapVoltagesParams, which returns only after the window has closed. The
        // handler runs inside that call, so capturing locals by reference is sound.
        WhenModal(
            [&](QWidget* modal) {
                auto tap = modal->findChild<TOLTCVoltagesWin*>();
                if (!tap)
                    return;
                title = tap->ui.label_Title->text();
                for (int row = 0; row < tap->ui.tableWidgetVoltages->rowCount(); ++row)
                    cells << tap->ui.tableWidgetVoltages->item(row, 0)->text();
                // Row 4 is position 5. Text in a cell counts only once OK has been clicked, as the
                // cancelled round below shows.
                tap->ui.tableWidgetVoltages->item(4, 0)->setText(QStringLiteral("9500"));
                modal->findChild<QAbstractButton*>("toolButton_Ok")->click();
            },
            5000, page.Frame.get());
        QVERIFY(page.Win->ui.pushButton_SwichVoltageLV->isEnabled());
        QVERIFY(page.Win->TapVoltagesParams(2));
        // The title joins the page's caption of the winding with the kind of changer: ПБВ for
        // NLTC, РПН for OLTC.
        QCOMPARE(title, QStringLiteral("Обмотка НН: Напряжения ПБВ"));
        // Positions never entered start at the voltage class.
        QCOMPARE(cells, (QStringList{"10500", "10000", "10000", "10000", "10000"}));
        // The page keeps the voltages itself, as none of its fields shows them; FormToParams takes
        // them from here.
        QCOMPARE(page.Win->TapVoltages[2][4], 9500.0);
        TObjectParams out;
        page.Win->FormToParams(&out, nullptr, nullptr);
        QCOMPARE(out.TapVoltages[2][4], 9500.0);
        QCOMPARE(out.TapVoltages[2][0], 10500.0);

        // Cancel leaves the table alone.
        WhenModal(
            [](QWidget* modal) {
                if (auto tap = modal->findChild<TOLTCVoltagesWin*>())
                    tap->ui.tableWidgetVoltages->item(4, 0)->setText(QStringLiteral("1"));
                // Closes the window after the cell was changed to 1, so the 9500 checked below
                // proves that the edit was dropped.
                modal->findChild<QAbstractButton*>("toolButton_Cancel")->click();
            },
            5000, page.Frame.get());
        QVERIFY(!page.Win->TapVoltagesParams(2));
        QCOMPARE(page.Win->TapVoltages[2][4], 9500.0);
    }

    // The tap-voltage buttons of the transformer window as the tree's Edit opens it: each opens
    // the table of its own winding, and what is entered there is stored with the transformer.
    void tapVoltageButtonsOfTheEditedTransformer_data()
    {
        QTest::addColumn<int>("winding");
        // Chooses which field of the record gets the winding, OLTC or NLTC, and with it the last
        // word of the title.
        QTest::addColumn<bool>("onLoad");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("entered");
        QTest::newRow("HV") << 0 << true << "Обмотка ВН: Напряжения РПН"
                            << "6300";
        QTest::newRow("MV") << 1 << false << "Обмотка СН: Напряжения ПБВ"
                            << "420";
        QTest::newRow("LV") << 2 << true << "Обмотка НН: Напряжения РПН"
                            << "380";
    }
    void tapVoltageButtonsOfTheEditedTransformer()
    {
        QFETCH(int, winding);
        QFETCH(bool, onLoad);
        QFETCH(QString, title);
        QFETCH(QString, entered);
        TSeamScope seams;
        InstallDatabaseProvisions();
        TObjectParams plate;
        plate.Windings = 3;
        (onLoad ? plate.OLTC : plate.NLTC) = winding;
        plate.CountTaps[winding] = 5;
        plate.NominalTap[winding] = 3;
        // SaveToJSON puts the nameplate under "OBJECT", while WriteObject takes just that inner
        // object.
        QJsonObject json;
        plate.SaveToJSON(json);
        TDatabaseEnv env;
        // Written before Open, so that the tree has the transformer when it is looked up below.
        env.WriteObject("Plant/T", "T", QString(), json.value("OBJECT").toObject());
        QVERIFY(env.Open());
        auto* object = dynamic_cast<TObjectLevel*>(
            DatabaseRoot->FindByDisplayPath(QStringLiteral(" \u00BB Quellon \u00BB Plant \u00BB T")));
        QVERIFY(object);

        const QString button = QStringLiteral("pushButton_SwichVoltage") + Windings[winding];
        QString shownTitle;
        int rows = 0;
        // The steps overlap. The click on the tap button opens the second window and returns only
        // when that is closed, so the second step runs in the middle of the first. OK on the page
        // is clicked after that, when the voltage has already been taken over.
        RunModalSteps({[&](QWidget* frame) {
                           ClickButton(button)(frame);
                           ClickButton("toolButton_Ok")(frame);
                       },
            [&](QWidget* frame) {
                auto* tap = frame->findChild<TOLTCVoltagesWin*>();
                QVERIFY(tap);
                shownTitle = tap->ui.label_Title->text();
                rows = tap->ui.tableWidgetVoltages->rowCount();
                // Position 5 is not the nominal one, which is 3. The check on OK compares only the
                // nominal position with the voltage class, so the value can be chosen freely here.
                tap->ui.tableWidgetVoltages->item(4, 0)->setText(entered);
                ClickButton("toolButton_Ok")(frame);
            }});
        QVERIFY(object->Edit());
        QCOMPARE(shownTitle, title);
        QCOMPARE(rows, 5);
        QCOMPARE(object->TapVoltages[winding][4], entered.toDouble());
        TObjectParams stored;
        // Read from the file and not from the object in the tree, to show that Edit stored the
        // voltage and did not just change it in memory.
        stored.LoadFromJSON(env.ReadJson("Plant/T/object.json"));
        QCOMPARE(stored.TapVoltages[winding][4], entered.toDouble());
    }

    void noLoadDataIsEditedInItsWindow()
    {
        TObjectParams params;
        // The marking chosen on the page decides the names in the no-load window: 1 gives "2U-2V"
        // for the pair AB.
        params.PhasesMark = 1;
        params.NoLoadParams.NoLoad_Loses[0] = 100;
        TPage page;
        page.Win->SetParams(&params, QStringLiteral("T"), QString());
        QString pairLabel;
        WhenModal(
            [&](QWidget* modal) {
                auto noLoad = modal->findChild<TNoLoadParamsWin*>();
                if (!noLoad)
                    return;
                pairLabel = noLoad->ui.label_Loses_AB->text();
                noLoad->ui.doubleSpinBox_LosesBC->setValue(55.5);
                modal->findChild<QAbstractButton*>("toolButton_Ok")->click();
            },
            5000, page.Frame.get());
        // Returns after the window has closed, so pairLabel and the page's data can be checked
        // straight away.
        page.Win->ui.pushButton_NoLoadParams->click();
        QCOMPARE(pairLabel, QStringLiteral("2U-2V"));
        // Index 0 is the pair AB and index 1 is BC. Only BC was edited, so the first value has to
        // survive the OK.
        QCOMPARE(page.Win->NoLoadParams.NoLoad_Loses[0], 100.0);
        QCOMPARE(page.Win->NoLoadParams.NoLoad_Loses[1], 55.5);
        TObjectParams out;
        page.Win->FormToParams(&out, nullptr, nullptr);
        QCOMPARE(out.NoLoadParams.NoLoad_Loses[1], 55.5);
    }

    void copyFromAnotherTransformer()
    {
        TDatabaseEnv env;
        QJsonObject nameplate;
        {
            TObjectParams source;
            source.Brand = QStringLiteral("Source brand");
            // -1 for both kinds: the source has no changer, while the page below starts with one
            // on HV.
            source.OLTC = -1;
            source.NLTC = -1;
            source.PhaseVoltage[0] = 35;
            source.InputIsol[0][0] = 2;
            source.NoLoadParams.NoLoad_Loses[0] = 999;
            source.SaveToJSON(nameplate);
        }
        env.WriteObject(
            QStringLiteral("Plant/Source"), QStringLiteral("Source"), QString(), nameplate.value("OBJECT").toObject());
        QVERIFY(env.Open());

        TObjectParams params;
        // The changer and the loss of 7 differ from the source's none and 999, so the checks can
        // tell which side each value came from.
        params.OLTC = 0;
        params.NoLoadParams.NoLoad_Loses[0] = 7;
        TPage page;
        page.Win->SetParams(&params, QStringLiteral("Mine"), QStringLiteral("my comment"));

        // The copy is made twice, and the second has to leave the page as the first did. Lists
        // filled anew without being emptied would show in the count of the insulation box, which
        // has to stay at 3.
        for (int round = 0; round < 2; ++round) {
            bool readOnly = false;
            int mode = -1;
            WhenModal(
                [&](QWidget* modal) {
                    auto browser = qobject_cast<TDatabaseWin*>(modal);
                    if (!browser)
                        return;
                    readOnly = browser->IsReadOnly();
                    mode = browser->Mode();
                    auto view = browser->ui.treeViewDB;
                    const QModelIndex program = view->model()->index(0, 0);
                    view->expand(program);
                    QModelIndex plant;
                    // Looks for the plant by its name and does not rely on its row. If it is not
                    // found, plant stays invalid and nothing suitable gets selected below.
                    for (int r = 0; r < view->model()->rowCount(program); ++r) {
                        if (view->model()->index(r, 0, program).data().toString() == QStringLiteral("Plant"))
                            plant = view->model()->index(r, 0, program);
                    }
                    // The first row under the plant is the source, the only object written to this
                    // database.
                    view->setCurrentIndex(view->model()->index(0, 0, plant));
                    browser->ui.toolButton_Ok->click();
                },
                5000, page.Frame.get());
            // Opens the browser and returns when the handler above has closed it, so readOnly and
            // mode are set by then.
            page.Frame->ui.toolButton_Database->click();
            QVERIFY(readOnly);
            QCOMPARE(mode, int(DatabaseWinMode_SelectObject));
        }
        QCOMPARE(page.Win->ui.lineEdit_Brand->text(), QStringLiteral("Source brand"));
        QCOMPARE(page.Win->ui.doubleSpinBox_VoltageHV->value(), 35.0);
        QCOMPARE(page.Win->ui.comboBox_IsolHA->count(), 3);
        // The record counts the choices from 1 and the list from 0, so the stored 2 is entry 1.
        QCOMPARE(page.Win->ui.comboBox_IsolHA->currentIndex(), 1);
        // The copied transformer has no tap changer: the page's HV changer goes too.
        QVERIFY(page.Win->ui.radioButton_SwitchNoneHV->isChecked());
        // Index, comment and no-load data stay those of the page.
        QCOMPARE(page.Win->ui.lineEdit_TechnologyIndex->text(), QStringLiteral("Mine"));
        QCOMPARE(page.Win->ui.plainTextEdit_Comment->toPlainText(), QStringLiteral("my comment"));
        QCOMPARE(page.Win->NoLoadParams.NoLoad_Loses[0], 7.0);

        // A cancelled browser changes nothing.
        page.Win->ui.lineEdit_Brand->setText(QStringLiteral("typed"));
        ClickInNextModal(QStringLiteral("toolButton_Cancel"));
        QVERIFY(!page.Win->ShowDatabaseWin());
        QCOMPARE(page.Win->ui.lineEdit_Brand->text(), QStringLiteral("typed"));
    }

    // The transformer page accepted as it was shown leaves the stored file as it was: a choice
    // the record does not give (none of the page's buttons) is shown unchosen and stays as
    // stored, and so do values the page does not show.
    void acceptedUnchangedKeepsTheStoredFile_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value"); // null: the file leaves the key out
        QTest::addColumn<QStringList>("choices");
        // Names of the checked buttons joined by spaces; empty when none of them may be checked.
        QTest::addColumn<QString>("shownChosen");
        const QStringList isolation{"radioButton_IsolOil", "radioButton_IsolGas", "radioButton_IsolWipe"};
        const QStringList material{"radioButton_Copper", "radioButton_Aluminum"};
        const QStringList windings{"radioButton_Windings2", "radioButton_Windings3", "radioButton_Windings3R"};
        const QStringList hv{"radioButton_YnHV", "radioButton_DHV", "radioButton_YHV"};
        QTest::newRow("no insulation given") << "WindingIsol" << QJsonValue() << isolation << "";
        QTest::newRow("insulation 0") << "WindingIsol" << QJsonValue(0) << isolation << "";
        QTest::newRow("dry insulation") << "WindingIsol" << QJsonValue(3) << isolation << "radioButton_IsolWipe";
        QTest::newRow("no material given") << "WindingMaterial" << QJsonValue() << material << "";
        QTest::newRow("aluminium") << "WindingMaterial" << QJsonValue(2) << material << "radioButton_Aluminum";
        QTest::newRow("no winding count given") << "Windings" << QJsonValue() << windings << "";
        // Zigzag is 3, and HV has no button for it. None is checked, and on OK the 3 has to be
        // kept and not replaced by the first choice.
        QTest::newRow("zigzag on HV") << "VectorGroup" << QJsonValue(QJsonArray{3, 1, 0}) << hv << "";
        // The count fields cannot go below 1, so a stored 0 would come back as 1 if it were read
        // from the form. For a winding without a changer the stored count has to be kept. The
        // empty list of choices means that no buttons are looked at.
        QTest::newRow("taps of a winding without a changer")
            << "CountTaps" << QJsonValue(QJsonArray{19, 0, 7}) << QStringList() << "";
    }

    void acceptedUnchangedKeepsTheStoredFile()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QFETCH(QStringList, choices);
        QFETCH(QString, shownChosen);
        TSeamScope seams;
        InstallDatabaseProvisions();
        TDatabaseEnv env;
        QJsonObject record;
        {
            TObjectParams params;
            params.Brand = QStringLiteral("ТМН-6300");
            params.SaveToJSON(record);
        }
        QJsonObject nameplate = record.value("OBJECT").toObject();
        if (value.isNull())
            nameplate.remove(key);
        else
            nameplate.insert(key, value);
        env.WriteObject(QStringLiteral("Plant/T1"), QStringLiteral("T1"), QStringLiteral("remark"), nameplate);
        // Taken from the file after writing, so it also holds what WriteObject stores outside the
        // nameplate, and the comparison covers the whole file.
        const QJsonObject before = env.ReadJson(QStringLiteral("Plant/T1/object.json"));
        QVERIFY(env.Open());
        auto plant = DatabaseRoot->Child(0)->FindChildByName(QStringLiteral("Plant"));
        QVERIFY(plant);
        auto object = dynamic_cast<TObjectLevel*>(plant->FindChildByName(QStringLiteral("T1")));
        QVERIFY(object);

        QStringList chosen;
        RunModalSteps({[&](QWidget* modal) {
            auto page = modal->findChild<TObjectParamWin*>();
            if (!page)
                return;
            for (const QString& name : choices) {
                // Read before OK is clicked, while the page still shows the state it was opened
                // with.
                if (page->findChild<QRadioButton*>(name)->isChecked())
                    chosen << name;
            }
            modal->findChild<QAbstractButton*>("toolButton_Ok")->click();
        }});
        QVERIFY(object->Edit());
        // Comparing the joined names also catches a second checked button, and a failure shows
        // which ones were checked.
        QCOMPARE(chosen.join(QLatin1Char(' ')), shownChosen);
        // Every key is written; one the file left out as it was read, 0.
        QJsonObject expected = before;
        // A missing key is read as 0 and written out as 0. For "WindingIsol" the file before has
        // no such key and the file after has 0, so the expected file is given the 0 first;
        // otherwise this would count as a difference.
        if (value.isNull()) {
            nameplate.insert(key, 0);
            expected.insert(QStringLiteral("OBJECT"), nameplate);
        }
        // The names are joined and compared with an empty string so that a failure prints the keys
        // that changed.
        QCOMPARE(DifferentKeys(expected, env.ReadJson(QStringLiteral("Plant/T1/object.json"))).join(", "), QString());
    }

    void databaseTreeAddsATransformerThroughThePage()
    {
        TSeamScope seams;
        InstallDatabaseProvisions();
        TDatabaseEnv env;
        env.WritePlant(QStringLiteral("Plant"));
        QVERIFY(env.Open());
        auto program = DatabaseRoot->Child(0);
        auto plant = dynamic_cast<TPlantLevel*>(program->FindChildByName(QStringLiteral("Plant")));
        QVERIFY(plant);

        RunModalSteps({[](QWidget* modal) {
            auto page = modal->findChild<TObjectParamWin*>();
            if (!page)
                return;
            // The name is cleaned like the brand: "  New   T " becomes "New T", both as the name
            // in the tree and as the folder that is read below.
            page->ui.lineEdit_TechnologyIndex->setText(QStringLiteral("  New   T "));
            page->ui.lineEdit_Brand->setText(QStringLiteral("ТМ"));
            page->ui.radioButton_Windings3->click();
            page->ui.plainTextEdit_Comment->setPlainText(QStringLiteral("fresh"));
            modal->findChild<QAbstractButton*>("toolButton_Ok")->click();
        }});
        // Shows the page and returns when it is closed, so the step above has to be registered
        // first.
        TDBLevel* added = plant->Add();
        QVERIFY(added);
        auto object = dynamic_cast<TObjectLevel*>(added);
        QVERIFY(object);
        QCOMPARE(object->LevelName, QStringLiteral("New T"));
        QCOMPARE(object->Comment, QStringLiteral("fresh"));
        QCOMPARE(object->Brand, QStringLiteral("ТМ"));
        QCOMPARE(object->Windings, 3);
        const QJsonObject stored = env.ReadJson(QStringLiteral("Plant/New T/object.json"));
        QCOMPARE(stored.value("OBJECT").toObject().value("Windings").toInt(), 3);
        // A new transformer starts with the page's first choices of material and insulation.
        QCOMPARE(stored.value("OBJECT").toObject().value("WindingMaterial").toInt(), 1);
        // 1 is oil, as the 1 above is copper: the choices the form starts with. An existing file
        // without these keys is treated differently and keeps 0.
        QCOMPARE(stored.value("OBJECT").toObject().value("WindingIsol").toInt(), 1);
    }
};

// Builds a main with an application object, which widgets need. The class with Q_OBJECT is
// declared in a .cpp, so its moc code has to be included after it for the slots to be found.
QTEST_MAIN(TestObjectParamWin)
#include "tst_objectparamwin.moc"
