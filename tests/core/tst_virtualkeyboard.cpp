/*
 * Checks the on-screen keyboard from its JSON description to what a tap does. A description comes
 * from a resource file or an inline buffer; the keyboard turns it into one page per layout, and
 * its key layout object answers for names, grids, spans and switching keys. The helpers find keys
 * by object name, so the tests can compare grid cells, tap a key of the shown page and then look
 * at either the page index or the keyPressed signal. The application locale is state shared
 * between tests, so it is put back after each one.
 */
#include "appconfigstruct.h"
#include "virtualkey.h"
#include "virtualkeyboard.h"
#include "virtualkeylayout.h"

#include <QBuffer>
#include <QFile>
#include <QGridLayout>
#include <QSignalSpy>
#include <QtTest>

namespace {

QString KeyAt(QGridLayout* grid, int row, int column)
{
    QLayoutItem* item = grid ? grid->itemAtPosition(row, column) : nullptr;
    return item && item->widget() ? item->widget()->objectName() : QStringLiteral("<none>");
}

// Returns the span of the first item with this name, or -1 when the grid has none. Unlike KeyAt it
// needs a non-null grid in which the items it passes are widgets.
int SpanOf(QGridLayout* grid, const QString& key)
{
    for (int i = 0; i < grid->count(); ++i) {
        if (grid->itemAt(i)->widget()->objectName() == key) {
            int row, column, rowSpan, columnSpan;
            grid->getItemPosition(i, &row, &column, &rowSpan, &columnSpan);
            return columnSpan;
        }
    }
    return -1;
}

// Presses a key of the layout currently shown, as a finger would.
bool Press(TVirtualKeyboard& keyboard, const QString& key)
{
    // The search stays inside the shown page, because the same key name may stand in several
    // layouts. With no layouts there is no current widget, and the press counts as failed.
    auto button = keyboard.currentWidget() ? keyboard.currentWidget()->findChild<TVirtualKey*>(key) : nullptr;
    if (!button)
        return false;
    // The click is delivered before this call returns, so callers can check its effect at once.
    // The true below says only that the key was found, not that it did anything.
    QTest::mouseClick(button, Qt::LeftButton);
    return true;
}

QString ShownLayout(const TVirtualKeyboard& keyboard)
{
    // Page indexes and layout names run in the same order. An index outside the list gives an
    // empty string.
    return keyboard.KeyLayout()->LayoutNames().value(keyboard.currentIndex());
}

} // namespace

class TestVirtualKeyboard : public QObject
{
    Q_OBJECT
private slots:
    // Runs after each test function and each data row, even a failed one, so a locale set by
    // decimalKeyFollowsAppLocale can't reach the next test.
    void cleanup() { ResetAppLocale(); }

    void russianDescriptionHasSixLayouts()
    {
        // The device is passed in unopened, and being declared first it outlives the keyboard.
        QFile description(":/layout_ru.json");
        TVirtualKeyboard keyboard(&description);
        QCOMPARE(keyboard.KeyLayout()->Locale(), QStringLiteral("рус"));
        // The order matters as well as the names: other tests pick pages by bare index, such as 2
        // for "en", 4 for "numerical" and 5 for "number".
        QCOMPARE(keyboard.KeyLayout()->LayoutNames(), QStringList({"рус", "РУС", "en", "EN", "numerical", "number"}));
        QCOMPARE(keyboard.count(), 6);
        QCOMPARE(keyboard.currentIndex(), 0);
        QCOMPARE(keyboard.maximumHeight(), 200);
        QCOMPARE(keyboard.focusPolicy(), Qt::NoFocus);
        // Qt paints with the Inactive group while a window is not the active one, so this group is
        // checked by name.
        QCOMPARE(keyboard.palette().color(QPalette::Inactive, QPalette::Window), QColor(0, 206, 209));
    }

    void russianRowFourPlacesKeysBySpan()
    {
        QFile description(":/layout_ru.json");
        TVirtualKeyboard keyboard(&description);
        QGridLayout* grid = keyboard.KeyLayout()->Grid(0);
        // One entry per column, so spans show as repeats: 2 for "123", 1 for ".", 5 for the space,
        // 1 each for "," and ";", 2 for "en", which makes 12 columns.
        const QStringList expected = {"123", "123", ".", " ", " ", " ", " ", " ", ",", ";", "en", "en"};
        QStringList actual;
        for (int column = 0; column < expected.size(); ++column)
            actual << KeyAt(grid, 3, column);
        QCOMPARE(actual, expected);
        QCOMPARE(SpanOf(grid, " "), 5);
        QCOMPARE(SpanOf(grid, "back"), 2);
        QCOMPARE(SpanOf(grid, "й"), 1);
        // The last key of the first row follows the eleven letters.
        QCOMPARE(KeyAt(grid, 0, 11), QStringLiteral("back"));
    }

    void keysShowIconsOrTheirNames()
    {
        QFile description(":/layout_ru.json");
        TVirtualKeyboard keyboard(&description);
        auto back = keyboard.widget(0)->findChild<TVirtualKey*>("back");
        auto letter = keyboard.widget(0)->findChild<TVirtualKey*>("й");
        // Ends the test when either key is missing, before the pointers are used below.
        QVERIFY(back && letter);
        QVERIFY(!back->icon().isNull());
        QVERIFY(back->text().isEmpty());
        QCOMPARE(letter->text(), QStringLiteral("й"));
        QVERIFY(letter->icon().isNull());
        QCOMPARE(letter->focusPolicy(), Qt::NoFocus);
        QCOMPARE(letter->minimumSize(), QSize(24, 24));
    }

    // A key's name need not be that of the layout it opens: "Caps" leads to "РУС" and "АБВ" to
    // "рус".
    void switchingKeys_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("shown");
        QTest::newRow("Caps") << "рус"
                              << "Caps"
                              << "РУС";
        QTest::newRow("Lowr") << "РУС"
                              << "Lowr"
                              << "рус";
        QTest::newRow("123") << "рус"
                             << "123"
                             << "numerical";
        QTest::newRow("АБВ") << "numerical"
                             << "АБВ"
                             << "рус";
        QTest::newRow("рус of number") << "number"
                                       << "рус"
                                       << "рус";
        QTest::newRow("en") << "рус"
                            << "en"
                            << "en";
        QTest::newRow("CapsEn") << "en"
                                << "CapsEn"
                                << "EN";
        QTest::newRow("LowrEn") << "EN"
                                << "LowrEn"
                                << "en";
        QTest::newRow("РУС of EN") << "EN"
                                   << "РУС"
                                   << "РУС";
    }
    void switchingKeys()
    {
        QFETCH(QString, start);
        QFETCH(QString, key);
        QFETCH(QString, shown);
        QFile description(":/layout_ru.json");
        TVirtualKeyboard keyboard(&description);
        keyboard.show();
        keyboard.setCurrentIndex(keyboard.KeyLayout()->LayoutIndex(start));
        // The spy starts after the page is chosen, so it can hold only what the press emits.
        QSignalSpy reported(&keyboard, &TVirtualKeyboard::keyPressed);
        QVERIFY(Press(keyboard, key));
        QCOMPARE(ShownLayout(keyboard), shown);
        QVERIFY(keyboard.currentWidget()->isVisible());
        // The keyboard handles a switching key itself and does not report it as typed.
        QCOMPARE(reported.count(), 0);
    }

    void ordinaryKeysAreReportedByName_data()
    {
        QTest::addColumn<int>("layout");
        QTest::addColumn<QString>("key");
        QTest::newRow("letter") << 0 << "й";
        QTest::newRow("space") << 0 << " ";
        QTest::newRow("back") << 0 << "back";
        QTest::newRow("return") << 2 << "return";
        QTest::newRow("clear") << 4 << "clear";
        QTest::newRow("digit") << 5 << "7";
    }
    void ordinaryKeysAreReportedByName()
    {
        QFETCH(int, layout);
        QFETCH(QString, key);
        QFile description(":/layout_ru.json");
        TVirtualKeyboard keyboard(&description);
        keyboard.show();
        keyboard.setCurrentIndex(layout);
        QSignalSpy reported(&keyboard, &TVirtualKeyboard::keyPressed);
        QVERIFY(Press(keyboard, key));
        QCOMPARE(reported.count(), 1);
        // The first argument of the first signal is the key's name, not its label: "back" shows an
        // icon and no text, yet is reported as "back".
        QCOMPARE(reported.at(0).at(0).toString(), key);
        QCOMPARE(keyboard.currentIndex(), layout);
    }

    void decimalKeyFollowsAppLocale_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("point");
        QTest::newRow("russian") << "ru_RU"
                                 << ",";
        QTest::newRow("english") << "en_US"
                                 << ".";
    }
    void decimalKeyFollowsAppLocale()
    {
        QFETCH(QString, locale);
        QFETCH(QString, point);
        // Set before the keyboard is built, so the keys are created under this locale.
        AppLocale = QLocale(locale);
        QFile description(":/layout_ru.json");
        TVirtualKeyboard keyboard(&description);
        keyboard.show();
        keyboard.setCurrentIndex(5);
        QGridLayout* grid = keyboard.KeyLayout()->Grid(5);
        QCOMPARE(KeyAt(grid, 0, 5), point);
        // Taken by its cell, since the name of this key changes with the locale.
        auto key = qobject_cast<TVirtualKey*>(grid->itemAtPosition(0, 5)->widget());
        QCOMPARE(key->text(), point);
        QSignalSpy reported(&keyboard, &TVirtualKeyboard::keyPressed);
        QTest::mouseClick(key, Qt::LeftButton);
        QCOMPARE(reported.count(), 1);
        QCOMPARE(reported.at(0).at(0).toString(), point);
    }

    void unusableDescriptionsGiveNoLayouts_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("locale");
        QTest::newRow("empty") << QByteArray() << "";
        QTest::newRow("not json") << QByteArray("{\"layouts\": [") << "";
        // The locale is still read when the layouts are refused, hence "x" here and an empty
        // locale in the other rows.
        QTest::newRow("layouts not an array")
            << QByteArray(R"({"locale": "x", "layouts": {"name": "a", "keys": [["a"]]}})") << "x";
        QTest::newRow("top level is an array") << QByteArray(R"([{"name": "a", "keys": [["a"]]}])") << "";
    }
    void unusableDescriptionsGiveNoLayouts()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, locale);
        // QBuffer works on the byte array it is pointed to, so the array has to live as long as
        // the buffer.
        QBuffer buffer(&json);
        TVirtualKeyboard keyboard(&buffer);
        QCOMPARE(keyboard.count(), 0);
        QCOMPARE(keyboard.KeyLayout()->Grids().size(), 0);
        QCOMPARE(keyboard.KeyLayout()->Locale(), locale);
        keyboard.show(); // an empty area, nothing more
        QCOMPARE(keyboard.currentWidget(), nullptr);
    }

    void missingDescriptionGivesNoLayouts()
    {
        QFile description(":/no_such_layout.json");
        TVirtualKeyboard keyboard(&description);
        QCOMPARE(keyboard.count(), 0);
    }

    void modifiersAreReadBeforeTheGrids()
    {
        // A later entry for the same key wins; modifiers listed after the layouts still apply,
        // and one object may carry several pairs.
        const QString json = R"({
            "layouts": [{"name": "a", "keys": [["x", "y", "z"], ["go"]]}, {"name": "b", "keys": [["x"]]}],
            "modifiers": [{"keyspan": "x", "span": "2"}, {"keyspan": "x", "span": "3"},
                          {"keyspan": "go", "span": "2", "switchkey": "go", "layout": "b"}]
        })";
        QWidget owner;
        TVirtualKeyLayout layout(json, &owner);
        QGridLayout* grid = layout.Grid(0);
        QCOMPARE(KeyAt(grid, 0, 0), QStringLiteral("x"));
        // With the later span of 3, "x" covers columns 0 to 2 and "y" starts at 3; had the span of
        // 2 won, "y" would stand here.
        QCOMPARE(KeyAt(grid, 0, 2), QStringLiteral("x"));
        QCOMPARE(KeyAt(grid, 0, 3), QStringLiteral("y"));
        QCOMPARE(KeyAt(grid, 0, 4), QStringLiteral("z"));
        // A span belongs to the key name, not to one layout, so "x" is as wide in "b" as in "a".
        QCOMPARE(SpanOf(layout.Grid(1), "x"), 3);
        bool isSwitch = false;
        QCOMPARE(layout.SwitchKey("go", &isSwitch), QStringLiteral("b"));
        QVERIFY(isSwitch);
        // The flag is still true from "go", so this shows that the call clears it for an ordinary
        // key.
        layout.SwitchKey("x", &isSwitch);
        QVERIFY(!isSwitch);
        QCOMPARE(SpanOf(grid, "go"), 2);
        QCOMPARE(layout.LayoutIndex("b"), 1);
        QCOMPARE(layout.LayoutIndex("c"), -1);
        QCOMPARE(layout.Grid(2), nullptr);
    }

    void modifiersThatAreNotAnArrayAreIgnored()
    {
        const QByteArray json = R"({"layouts": [{"name": "a", "keys": [["x", "y"]]}],
                                    "modifiers": {"keyspan": "x", "span": "4"}})";
        // QBuffer takes a pointer to a non-const array, so the constant is copied.
        QByteArray data = json;
        QBuffer buffer(&data);
        TVirtualKeyboard keyboard(&buffer);
        QCOMPARE(keyboard.count(), 1);
        // Had the span of 4 been applied, column 1 would still belong to "x".
        QCOMPARE(KeyAt(keyboard.KeyLayout()->Grid(0), 0, 1), QStringLiteral("y"));
    }

    void switchToUnknownLayoutKeepsTheShownOne()
    {
        QByteArray json = R"({"layouts": [{"name": "a", "keys": [["x"]]}, {"name": "b", "keys": [["go"]]}],
                              "modifiers": [{"switchkey": "go", "layout": "nowhere"}]})";
        QBuffer buffer(&json);
        TVirtualKeyboard keyboard(&buffer);
        keyboard.show();
        // Starting from the second page makes a fall back to the first one visible.
        keyboard.setCurrentIndex(1);
        QSignalSpy reported(&keyboard, &TVirtualKeyboard::keyPressed);
        QVERIFY(Press(keyboard, "go"));
        QCOMPARE(keyboard.currentIndex(), 1);
        QVERIFY(keyboard.currentWidget()->isVisible());
        // A key listed as a switch is not reported even when its target layout does not exist.
        QCOMPARE(reported.count(), 0);
    }

    void keyProperties()
    {
        TVirtualKey key("q", QString(), 30, 40);
        QCOMPARE(key.objectName(), QStringLiteral("q"));
        QCOMPARE(key.property("keywidth").toInt(), 30);
        QCOMPARE(key.property("keyheight").toInt(), 40);
        // setProperty returns true only for a property declared in the class, so this also proves
        // the declaration. The width changes alone: 30x40 becomes 50x40, then 50x60 below.
        QVERIFY(key.setProperty("keywidth", 50));
        QCOMPARE(key.size(), QSize(50, 40));
        QVERIFY(key.setProperty("keyheight", 60));
        QCOMPARE(key.size(), QSize(50, 60));
        QCOMPARE(key.property("pressed").toBool(), false);
        QCOMPARE(key.property("current").toBool(), false);
        QVERIFY(key.setProperty("current", true));
        QCOMPARE(key.property("current").toBool(), true);
        QCOMPARE(key.sizePolicy().horizontalPolicy(), QSizePolicy::MinimumExpanding);
        QCOMPARE(key.sizePolicy().verticalPolicy(), QSizePolicy::MinimumExpanding);
    }

    void fontFollowsTheKeySizeHalfAPointAtATime()
    {
        QWidget parent;
        parent.setFont(QFont("Liberation Sans", 12));
        parent.resize(800, 300);
        TVirtualKey key("WWWWWWWW", QString(), 30, 30, &parent);
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));
        // Too small for the text: shrinks by half a point per resize, not in one go.
        const qreal shown = key.font().pointSizeF();
        // Each resize must really change the size, or Qt sends no resize event and the font takes
        // no step. From the starting size the steps go -0.5, -1.0, back to -0.5, then 0.
        key.resize(31, 31);
        QCOMPARE(key.font().pointSizeF(), shown - 0.5);
        key.resize(32, 32);
        QCOMPARE(key.font().pointSizeF(), shown - 1.0);
        // Plenty of room: grows by half a point per resize.
        key.resize(700, 250);
        QCOMPARE(key.font().pointSizeF(), shown - 0.5);
        key.resize(701, 251);
        QCOMPARE(key.font().pointSizeF(), shown);
        // Only the size is the key's own; family and weight stay inherited.
        parent.setFont(QFont("DejaVu Sans", 12, QFont::Bold));
        QCOMPARE(key.font().family(), QStringLiteral("DejaVu Sans"));
        QCOMPARE(key.font().weight(), QFont::Bold);
    }

    void fontStaysWhenOnlyTheCurrentSizeFits()
    {
        QWidget parent;
        parent.resize(400, 400);
        QFont font("Liberation Sans");
        font.setPointSizeF(12);
        parent.setFont(font);
        const int width12 = QFontMetrics(font).boundingRect("WWW").width();
        font.setPointSizeF(12.5);
        const int width125 = QFontMetrics(font).boundingRect("WWW").width();
        // With equal widths no key width could fit one size and not the other, so there would be
        // nothing to test.
        if (width12 == width125)
            QSKIP("this font does not widen between 12 and 12.5 points");
        // At this width 12 pt fits and 12.5 pt does not: the size stays.
        TVirtualKey key("WWW", QString(), width12 + 9, 200, &parent);
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));
        QCOMPARE(key.font().pointSizeF(), 12.0);
        // Only the height changes: a resize event arrives while the width still allows 12 points
        // and no more.
        key.resize(width12 + 9, 201);
        QCOMPARE(key.font().pointSizeF(), 12.0);
    }
};

QTEST_MAIN(TestVirtualKeyboard)
#include "tst_virtualkeyboard.moc"
