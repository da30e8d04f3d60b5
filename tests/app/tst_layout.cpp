/*
 * Puts a page into a real frame, lets its layouts settle and gathers each geometry problem as a
 * line of text, so one failing case reports its faults together. CheckInFrame is the common path:
 * a maker builds the content in the frame's host, a fill loads data once the frame holds it, and
 * LayoutFaults measures the result, then again for the other enabled tabs. These cases share one
 * database and one unit link, which initTestCase sets up and cleanupTestCase takes down. The main
 * menu case runs a whole program of its own instead and afterwards puts the shared globals back.
 */
#include "appconfigstruct.h"
#include "constants.h"
#include "databaseenv.h"
#include "databaselevel.h"
#include "databasewin.h"
#include "dbfixture.h"
#include "editnamedialog.h"
#include "endtoendkit.h"
#include "gpiomemory.h"
#include "hardwareinterface.h"
#include "mainmenuwin.h"
#include "manualclock.h"
#include "measurementfiles.h"
#include "measurementlevel.h"
#include "measurementsettingsstruct.h"
#include "modaldriver.h"
#include "objectlevel.h"
#include "oltcparamstruct.h"
#include "oltcparamswin.h"
#include "resultwin_cooling.h"
#include "resultwin_drm.h"
#include "resultwin_measurement.h"
#include "resultwin_user.h"
#include "resultwin_vibration.h"
#include "savemeasurementparamswin.h"
#include "savevibrationparamswin.h"
#include "selectreportwin.h"
#include "setupappconfigwin.h"
#include "setupappdevicewin.h"
#include "setupmeasurementwintemplate.h"
#include "setupnormswin.h"
#include "setuppages.h"
#include "setuptestkit.h"
#include "showdevicestatuswin.h"
#include "showschemewin.h"
#include "templatewin.h"
#include "testlevel.h"
#include "testsscheduler.h"
#include "teststep.h"
#include "titlelabel.h"
#include "vibrationpointlist.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>

// Every page and window of the program in its frame on the instrument's 1024 x 600 screen: no page
// grows the frame past the screen or needs a sideways scroll, every wrapping label has the lines
// its text takes, every input box is wide enough to show its value and lies within the visible
// width, and no two input boxes overlap. The main menu and what it opens, on the longest names.

namespace {
// The limits must match the screen the platform plugin is configured with. initTestCase compares
// the two, because a maximized frame takes its size from that screen.
constexpr int ScreenWidth = 1024;
constexpr int ScreenHeight = 600;

// Gives a fault message something to search for even when the widget has no object name: the class
// names are chained upwards until a named ancestor is met. An unnamed QLineEdit in an unnamed
// QWidget inside widgetBase becomes "QLineEdit in QWidget in widgetBase".
QString WidgetName(const QWidget* widget)
{
    if (!widget->objectName().isEmpty())
        return widget->objectName();
    const QWidget* parent = widget->parentWidget();
    return QString::fromLatin1(widget->metaObject()->className()) + QStringLiteral(" in ")
        + (parent ? WidgetName(parent) : QStringLiteral("nothing"));
}

// The boxes an operator reads or sets a value in; the editor inside a spin box or combo box is
// part of its box, and cell editors of a table scroll with their table.
bool IsInputBox(const QWidget* widget)
{
    const QWidget* parent = widget->parentWidget();
    // This test has to come before the one on the accepted classes, because the inner editor is a
    // QLineEdit itself and would be counted there. Counted separately, it would overlap the box it
    // belongs to.
    if (qobject_cast<const QLineEdit*>(widget)
        && (qobject_cast<const QAbstractSpinBox*>(parent) || qobject_cast<const QComboBox*>(parent)))
        return false;
    if (!qobject_cast<const QAbstractSpinBox*>(widget) && !qobject_cast<const QComboBox*>(widget)
        && !qobject_cast<const QLineEdit*>(widget))
        return false;
    // All ancestors are searched and not just the parent, since a cell editor is a child of the
    // table's viewport and not of the table itself.
    for (const QWidget* p = parent; p; p = p->parentWidget())
        if (qobject_cast<const QAbstractItemView*>(p))
            return false;
    return true;
}

// The top widget must be the widget itself or one of its ancestors, as mapTo() requires. With one
// common origin, rectangles of widgets from different parents can be compared directly.
QRect RectIn(const QWidget* widget, const QWidget* top)
{
    return QRect(widget->mapTo(top, QPoint(0, 0)), widget->size());
}

// The part of the widget its parents (and the screen) let through, in the frame's coordinates.
QRect ShownRect(const QWidget* widget, const QWidget* top)
{
    // Each ancestor cuts the rectangle down to its own area. A widget scrolled completely out of
    // view ends up with an empty rectangle, which intersects nothing, so it cannot be reported as
    // covering or overlapping another.
    QRect shown = RectIn(widget, top);
    for (const QWidget* p = widget->parentWidget(); p && p != top; p = p->parentWidget())
        shown &= RectIn(p, top);
    return shown & QRect(0, 0, qMin(top->width(), ScreenWidth), top->height());
}

// The horizontal span its parents and the screen let through.
QPair<int, int> ShownSpan(const QWidget* widget, const QWidget* top)
{
    int left = 0;
    // Both ends are inclusive, as with QRect::right(), hence the -1: a frame 1024 px wide gives
    // 0..1023. The vertical direction is left out because a page may scroll up and down.
    int right = qMin(top->width(), ScreenWidth) - 1;
    for (const QWidget* p = widget->parentWidget(); p && p != top; p = p->parentWidget()) {
        const QRect r = RectIn(p, top);
        left = qMax(left, r.left());
        right = qMin(right, r.right());
    }
    return {left, right};
}

// The widest text a spin box shows: its smallest or largest value with its decimals.
QString WidestValueText(const QAbstractSpinBox* box)
{
    // The text shown now is the first candidate. It keeps the list from being empty, which the
    // dereference of max_element below relies on, and it is the one candidate for a box that is
    // neither a QSpinBox nor a QDoubleSpinBox, such as a date box.
    QStringList texts{box->text()};
    if (auto spin = qobject_cast<const QSpinBox*>(box)) {
        // Both ends of the range are tried because the smaller value can be the longer text: for a
        // range of -1000 to 100 the minimum is the wider one.
        for (int value : {spin->minimum(), spin->maximum()})
            texts << spin->prefix() + spin->locale().toString(value) + spin->suffix();
    } else if (auto spin = qobject_cast<const QDoubleSpinBox*>(box)) {
        // The value is written with the box's own number of decimals, so a range of 0 to 100 with
        // two decimals is measured with two digits after the separator and not as "100".
        for (double value : {spin->minimum(), spin->maximum()})
            texts << spin->prefix() + spin->locale().toString(value, 'f', spin->decimals()) + spin->suffix();
    }
    const QFontMetrics metrics(box->font());
    // The texts are compared by their width in pixels and not by their length, since in a
    // proportional font fewer characters can take more room.
    return *std::max_element(texts.begin(), texts.end(), [&metrics](const QString& a, const QString& b) {
        return metrics.horizontalAdvance(a) < metrics.horizontalAdvance(b);
    });
}

// Lets the frame and its content finish their layouts.
void Settle()
{
    // One pass is not enough: a layout that gives a label its width can change the height the
    // label asks for, which posts a new layout request to its parent. The loop is bounded, so a
    // layout that keeps posting requests cannot hang the test.
    for (int round = 0; round < 5; ++round) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
}

// What is wrong with the frame's layout on the screen, each line naming the widget.
QStringList LayoutFaults(const TTemplateWin* frame)
{
    // The frame must be shown and settled before this is called. Invisible widgets are skipped,
    // and sizes read too early would be those from before the last layout. An empty list means
    // that nothing was found.
    QStringList faults;
    if (frame->width() > ScreenWidth)
        faults << QStringLiteral("the frame is %1 px wide").arg(frame->width());
    if (frame->height() > ScreenHeight)
        faults << QStringLiteral("the frame is %1 px tall").arg(frame->height());
    // The window manager grows the frame to its minimum, whatever the screen.
    if (frame->minimumHeight() > ScreenHeight || frame->minimumWidth() > ScreenWidth)
        faults << QStringLiteral("the frame needs at least %1 x %2 px")
                      .arg(frame->minimumWidth())
                      .arg(frame->minimumHeight());
    // The page checks below cover the content area. The buttons in the frame's bars are left to
    // OffScreenFaults.
    const QWidget* content = frame->ui.widgetBase;
    for (const QScrollArea* area : content->findChildren<QScrollArea*>()) {
        // A scroll bar with a maximum of 0 has nowhere to go, so the content fits the width. The
        // vertical bar is not looked at, since long pages may scroll down.
        if (area->isVisible() && area->horizontalScrollBar()->maximum() > 0)
            faults << QStringLiteral("%1 scrolls sideways by %2 px")
                          .arg(WidgetName(area))
                          .arg(area->horizontalScrollBar()->maximum());
    }
    // A grid shows each column caption in full (scrolling sideways where it must).
    for (const QTableView* grid : content->findChildren<QTableView*>()) {
        const QHeaderView* header = grid->horizontalHeader();
        if (!grid->isVisible() || !header->isVisible())
            continue;
        // The margin is counted on both sides of the caption: with a margin of 4 px, a caption 70
        // px wide needs a column of 78 px.
        const int margin = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
        for (int column = 0; column < header->count(); ++column) {
            const QString caption = grid->model()->headerData(column, Qt::Horizontal).toString();
            if (header->isSectionHidden(column) || caption.isEmpty())
                continue;
            // QFontMetrics::size() treats line breaks as such and gives the width of the widest
            // line. Measuring the caption as one string would ask too much of a caption set in two
            // lines.
            const int needed = QFontMetrics(header->font()).size(0, caption).width() + margin;
            if (header->sectionSize(column) < needed)
                faults << QStringLiteral("%1 shows %2 px of its caption \"%3\", needs %4")
                              .arg(WidgetName(grid))
                              .arg(header->sectionSize(column))
                              .arg(caption)
                              .arg(needed);
            // The results grid keeps every phase in view beside the names: a phase partly
            // scrolled out shows a cut caption however wide its column is.
            const int right = header->sectionViewportPosition(column) + header->sectionSize(column);
            // The section's position is relative to the viewport and moves with scrolling. A
            // column starting at 600 and 150 px wide ends at 750, which is a fault in a viewport
            // of 700.
            if (grid->objectName() == QLatin1String("tableWidget_Results") && right > grid->viewport()->width())
                faults << QStringLiteral("%1 shows its caption \"%2\" up to x %3 of %4")
                              .arg(WidgetName(grid))
                              .arg(caption)
                              .arg(right)
                              .arg(grid->viewport()->width());
        }
    }
    // The visible input boxes are collected during this pass and used again below, against the
    // labels and against each other.
    QList<const QWidget*> boxes;
    for (const QWidget* widget : content->findChildren<QWidget*>()) {
        if (!widget->isVisible() || !IsInputBox(widget))
            continue;
        boxes << widget;
        // The minimum size hint comes from the widget and its style, so the requirement follows
        // the font and the style sheet in use and is not a fixed number.
        const int needed = widget->minimumSizeHint().width();
        if (widget->width() < needed)
            faults << QStringLiteral("%1 is %2 px wide, needs %3")
                          .arg(WidgetName(widget))
                          .arg(widget->width())
                          .arg(needed);
        if (auto box = qobject_cast<const QAbstractSpinBox*>(widget)) {
            // The value field between the buttons, not only the box, must hold the value.
            const QLineEdit* field = box->findChild<QLineEdit*>();
            const QString text = WidestValueText(box);
            // The text is measured with the field's own font, and 6 px are added: a text of 50 px
            // needs a field of 56 px. A box without an inner line edit gives 0, and the comparison
            // is skipped.
            const int textWidth = field ? field->fontMetrics().horizontalAdvance(text) + 6 : 0;
            if (field && field->width() < textWidth)
                faults << QStringLiteral("%1 has %2 px for \"%3\", needs %4")
                              .arg(WidgetName(widget))
                              .arg(field->width())
                              .arg(text)
                              .arg(textWidth);
        }
        const QRect r = RectIn(widget, frame);
        const auto span = ShownSpan(widget, frame);
        // The full rectangle is compared here and not the one from ShownRect. That one is already
        // cut to the visible area and would lie inside it however far the box sticks out.
        if (r.left() < span.first || r.right() > span.second)
            faults << QStringLiteral("%1 spans x %2..%3, outside the visible %4..%5")
                          .arg(WidgetName(widget))
                          .arg(r.left())
                          .arg(r.right())
                          .arg(span.first)
                          .arg(span.second);
    }
    // A wrapping label has the height its text takes at the width it was given: no line is cut.
    for (const QLabel* label : content->findChildren<QLabel*>()) {
        // A title that gives way to the page (no height for its width) is checked on its own.
        if (!label->isVisible() || !label->wordWrap() || !label->hasHeightForWidth() || label->text().isEmpty())
            continue;
        // The height is asked for at the width the layout really gave. A narrower label breaks its
        // text into more lines, so its size hint alone would not tell whether the last line is
        // cut.
        const int needed = label->heightForWidth(label->width());
        if (label->height() < needed)
            faults << QStringLiteral("%1 is %2 px tall for \"%3\", needs %4")
                          .arg(WidgetName(label))
                          .arg(label->height())
                          .arg(label->text())
                          .arg(needed);
    }
    // No box hides a caption or a picture.
    for (const QLabel* label : content->findChildren<QLabel*>()) {
        // A label with neither text nor picture shows nothing that a box could hide, so plain
        // spacers do not count.
        if (!label->isVisible() || (label->text().isEmpty() && label->pixmap().isNull()))
            continue;
        // Both sides are reduced to what is visible, so a label and a box whose meeting parts are
        // scrolled or clipped away are not reported.
        const QRect shown = ShownRect(label, frame);
        for (const QWidget* box : boxes)
            if (ShownRect(box, frame).intersects(shown))
                faults << QStringLiteral("%1 covers %2").arg(WidgetName(box), WidgetName(label));
    }
    for (int i = 0; i < boxes.size(); ++i) {
        const QRect a = ShownRect(boxes[i], frame);
        // Starting at i + 1 compares each pair once and no box with itself: four boxes make six
        // comparisons, and an overlap gives one message and not two.
        for (int j = i + 1; j < boxes.size(); ++j) {
            if (a.intersects(ShownRect(boxes[j], frame)))
                faults << QStringLiteral("%1 overlaps %2").arg(WidgetName(boxes[i]), WidgetName(boxes[j]));
        }
    }
    return faults;
}

// What of a window lies off the instrument's screen: the window itself when it is larger, and
// each of its bar buttons (the frame's lamps, run buttons, lock and exit; a browser's "Отмена")
// that the screen does not hold whole.
QStringList OffScreenFaults(const QWidget* window)
{
    // Works for windows that are not a TTemplateWin too, such as the database browser, and so
    // relies on nothing but the QWidget interface.
    QStringList faults;
    if (window->width() > ScreenWidth || window->height() > ScreenHeight)
        faults << QStringLiteral("%1 is %2 x %3 px").arg(WidgetName(window)).arg(window->width()).arg(window->height());
    // The window manager grows a window to its minimum, whatever the screen.
    const QSize least = window->minimumSize();
    if (least.width() > ScreenWidth || least.height() > ScreenHeight)
        faults << QStringLiteral("%1 needs at least %2 x %3 px")
                      .arg(WidgetName(window))
                      .arg(least.width())
                      .arg(least.height());
    const QRect screen(0, 0, ScreenWidth, ScreenHeight);
    for (const QWidget* button : window->findChildren<QToolButton*>()) {
        // findChildren() also reaches the buttons of dialogs that have this window as their
        // parent. Those belong to another window and have their own place on the screen.
        if (!button->isVisible() || button->window() != window)
            continue;
        bool inView = false;
        // A button inside a scroll area can be scrolled into view, so its present position proves
        // nothing. The walk over the ancestors only looks for such an area.
        for (const QWidget* p = button->parentWidget(); p && p != window; p = p->parentWidget())
            inView = inView || qobject_cast<const QAbstractScrollArea*>(p);
        // Adding the window's own position turns window coordinates into screen coordinates. A
        // button 60 px wide at x 980 in a window placed at x 10 covers 990 to 1049 and leaves the
        // screen, which ends at 1023.
        const QRect shown(button->mapTo(window, QPoint(0, 0)) + window->geometry().topLeft(), button->size());
        if (!inView && !screen.contains(shown))
            faults << QStringLiteral("%1 lies at %2,%3 %4 x %5, off the screen")
                          .arg(WidgetName(button))
                          .arg(shown.x())
                          .arg(shown.y())
                          .arg(shown.width())
                          .arg(shown.height());
    }
    return faults;
}

// The text carries no offset, so it is read as local time. A malformed text gives an invalid
// QDateTime and no error.
QDateTime At(const char* iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
}

// A measurement file whose every result has values on all three channels of both sides, so that
// the result grids show their widest form.
QJsonObject WithAllChannels(QJsonObject file)
{
    // The file is taken by value, so the changes are made in a copy and the caller's object stays
    // as it was.
    for (auto it = file.begin(); it != file.end(); ++it) {
        // "RESULTS_COUNT" shares the prefix and stays the number it is.
        if (!it.key().startsWith(QStringLiteral("RESULTS_")) || !it.value().isObject())
            continue;
        // toObject() returns a copy, so the changed results have to be inserted into the step and
        // the step assigned back through the iterator. Without both, the edits would be lost.
        QJsonObject step = it.value().toObject();
        QJsonObject results = step.value(QStringLiteral("RESULTS")).toObject();
        // A channel's first value sits under "<side * 1000 + 100 * channel>".
        const QJsonValue entry = results.value(QStringLiteral("SIDEHV"))
                                     .toObject()
                                     .value(QStringLiteral("CH1"))
                                     .toObject()
                                     .value(QStringLiteral("0"));
        for (int side = 0; side < 2; ++side) {
            QJsonObject channels;
            // The keys run 0, 100, 200 for the first side and 1000, 1100, 1200 for the second,
            // each holding the same entry taken from the first channel.
            for (int channel = 0; channel < 3; ++channel)
                channels.insert(QStringLiteral("CH%1").arg(channel + 1),
                    QJsonObject{{QString::number(side * 1000 + 100 * channel), entry}});
            results.insert(side == 0 ? QStringLiteral("SIDEHV") : QStringLiteral("SIDELV"), channels);
        }
        // The counts have to agree with the channels inserted above: three per side, with one
        // value in each.
        for (const char* key : {"HVCH", "LVCH"})
            results.insert(QLatin1String(key), 3);
        for (const char* key : {"HVVALUES", "LVVALUES"})
            results.insert(QLatin1String(key), 1);
        step.insert(QStringLiteral("RESULTS"), results);
        it.value() = step;
    }
    return file;
}

// The two transformers every page is laid out for.
TObjectParams ThreeWindingWithTapChangers()
{
    TObjectParams plate = Nameplate(3, 0, 0, 1, 0, 0, 0);
    plate.NLTC = 1;
    plate.CountTaps[1] = 5;
    plate.NominalTap[1] = 3;
    // The names are refreshed last, after the tap changer fields have been set on the plate that
    // Nameplate() returned.
    plate.UpdateTerminalNames();
    return plate;
}

TObjectParams SinglePhaseTwoWinding()
{
    return Nameplate(2, 0, 0, 1, 0, 1, -1);
}

// The list drives both the content of the database and the set-up page cases, so a type added here
// gets a test, a measurement and a page for each transformer. resultWindows_data() has a shorter
// list of its own, without the vector group and the high-SCC type.
const QList<int>& PageTypes()
{
    static const QList<int> types = {TDevice::Test_TurnsRatio, TDevice::Test_VectorGroup,
        TDevice::Test_WindingResistance, TDevice::Test_ShortCircuitVoltage, TDevice::Test_LossesAndNoLoadCurrent,
        TDevice::Test_Vibration, TDevice::Test_DRM, TDevice::Test_FRSL, TDevice::Test_Demagnetization,
        TDevice::Test_Cooling, TDevice::Test_ShortCircuitVoltageHighSCC, TDevice::Test_User};
    return types;
}

// WriteTransformer names the tests with this, and Test() looks them up with it. The type number
// keeps the names distinct without relying on the captions.
QString TestName(int type)
{
    return QStringLiteral("type %1").arg(type);
}

// A window's content made in the frame's host, and what fills it once the frame holds it.
using TContentMaker = std::function<QWidget*(QWidget* host)>;
using TContentFill = std::function<void(QWidget* content)>;
} // namespace

// QTest::addColumn and QFETCH need the types known to the meta-type system. The macro specializes
// a Qt template and therefore has to stand at global scope, outside the unnamed namespace that
// holds the aliases.
Q_DECLARE_METATYPE(TContentMaker)
Q_DECLARE_METATYPE(TContentFill)

class TestLayout : public QObject
{
    Q_OBJECT

    TManualClock Clock;
    // The link is given a function of Clock, so Clock stands before it: members are destroyed in
    // reverse order, and the clock outlives the link. The global HardwareInterface is a plain
    // pointer to this object and does not own it.
    std::unique_ptr<THardwareInterface> Link;
    std::unique_ptr<TDatabaseEnv> Env;

    // The cast gives null both when the path leads nowhere and when it leads to a node of another
    // kind, so callers check one thing.
    static TObjectLevel* Transformer(const QString& name)
    {
        return dynamic_cast<TObjectLevel*>(DbNode({QStringLiteral("P"), name}));
    }

    static TTestLevel* Test(const QString& transformer, int type)
    {
        return dynamic_cast<TTestLevel*>(DbNode({QStringLiteral("P"), transformer, TestName(type)}));
    }

    // The children must be loaded before they are searched. For a vibration test, which has two
    // measurements, this gives whichever comes first among the children, and it gives null for a
    // test without any.
    static TMeasurementLevel* FirstMeasurement(TTestLevel* test)
    {
        test->EnsureLoaded();
        for (TDBLevel* child : test->Children)
            if (auto measurement = dynamic_cast<TMeasurementLevel*>(child))
                return measurement;
        return nullptr;
    }

    // Writes a transformer with a test of every type, each with one measurement.
    void WriteTransformer(const QString& name, const TObjectParams& plate) const
    {
        // The folder name and the displayed name are the same here, so that the lookup by names in
        // Transformer() and Test() can be read straight from this path.
        const QString object = QStringLiteral("P/") + name;
        // The set-up kit's writer; the end-to-end kit has one of the same name.
        QJsonObject (*const nameplateJson)(const TObjectParams&) = NameplateJson;
        // The type of the pointer selects the overload that takes a single const TObjectParams&,
        // which a call by name would leave to overload resolution.
        Env->WriteObject(object, name, QString(), nameplateJson(plate));
        const QDateTime date = At("2026-03-02T09:05:07");
        for (int type : PageTypes()) {
            const QString test = object + QLatin1Char('/') + TestName(type);
            Env->WriteTest(test, TestName(type), type, date);
            const QString word = TestModeFileWord(type);
            // The test types need differently shaped files: vibration has its points, DRM refers
            // to waveform files, the user-defined type has a single result, and the remaining
            // types share the multi-result form.
            if (type == TDevice::Test_Vibration) {
                // Two, for the comparison of one with the other.
                Env->WriteMeasurement(test, date, word, TDbFixture::VibrationFile(12, 80, date));
                // The second measurement is dated a day later, which keeps the two apart.
                // vibrationCompared() relies on finding exactly two.
                const QDateTime later = date.addDays(1);
                Env->WriteMeasurement(test, later, word, TDbFixture::VibrationFile(12, 0, later));
            } else if (type == TDevice::Test_DRM) {
                // The results refer to their graphs by file name. The names are built from the
                // same date and the numbers 1 and 2 with which the two graph files are written
                // next, so a change to one side has to be made on the other.
                Env->WriteMeasurement(test, date, word,
                    TDbFixture::MultiResultFile(type, {5.0, 6.0}, date, QString(),
                        {TDbFixture::GraphFileName(date, 1), TDbFixture::GraphFileName(date, 2)}));
                Env->WriteGraphFile(test, date, 1, TDbFixture::WaveformBytes(3, 64, 1));
                Env->WriteGraphFile(test, date, 2, TDbFixture::WaveformBytes(3, 64, 2));
            } else if (type == TDevice::Test_User) {
                Env->WriteMeasurement(test, date, word, TDbFixture::SingleResultFile(type, 7.5, date));
            } else {
                Env->WriteMeasurement(
                    test, date, word, WithAllChannels(TDbFixture::MultiResultFile(type, {1234.567, 2.0}, date)));
            }
        }
    }

    // Shows the content in a frame on the screen and checks its layout.
    static void CheckInFrame(const TContentMaker& make, const TContentFill& fill = {})
    {
        // The order of the steps matters: the content is created inside the frame's host, handed
        // to the frame, filled, resized and only then measured. The frame lives until the end of
        // this method, so anything the page refers to must be owned by the caller and outlast the
        // call.
        auto frame = std::make_unique<TTemplateWin>(nullptr);
        QWidget* content = make(frame->ui.widgetBase);
        QVERIFY(content);
        frame->SetContent(content);
        // An empty std::function tests false, so a window that needs no data is passed without a
        // fill.
        if (fill)
            fill(content);
        // The size is adjusted after the fill, because names, values and hidden rows change what
        // the page asks for.
        content->adjustSize();
        Settle();
        // LayoutFaults skips invisible widgets, so a frame that was not shown would pass with
        // hardly anything checked.
        QVERIFY(frame->isVisible());
        QStringList faults = LayoutFaults(frame.get());
        // Every tab in turn, each as the operator brings it up.
        for (QTabWidget* tabs : content->findChildren<QTabWidget*>()) {
            // Pages of the other tabs are invisible during the first pass and would go unchecked
            // without this loop. A tab widget that is itself hidden is left alone.
            if (!tabs->isVisible())
                continue;
            const int shown = tabs->currentIndex();
            for (int i = 0; i < tabs->count(); ++i) {
                // The current tab has already been measured by the first pass, and the operator
                // cannot open a disabled one.
                if (i == shown || !tabs->isTabEnabled(i))
                    continue;
                tabs->setCurrentIndex(i);
                Settle();
                for (const QString& fault : LayoutFaults(frame.get()))
                    faults << QStringLiteral("tab \"%1\": %2").arg(tabs->tabText(i), fault);
            }
            // The original tab is brought back so that the next tab widget is checked with the
            // page in the state it was filled in.
            tabs->setCurrentIndex(shown);
        }
        // QFAIL returns from this method and not from the slot that called it. The slots therefore
        // make this call their last step.
        if (!faults.isEmpty())
            QFAIL(qPrintable(content->objectName() + QStringLiteral(": ") + faults.join(QStringLiteral("; "))));
    }

private slots:
    void initTestCase()
    {
        // This is a static shared by the measurement windows, so it is set before the first of
        // them is created. cleanupTestCase() puts the default interval back.
        TResultWin_Measurement::SchedulerTickMs = 0;
        AppConfig.EmulateHardware = 0;
        Link = std::make_unique<THardwareInterface>(nullptr, std::make_unique<TGpioMemory>(), 0, Clock.Function());
        // The global is set before the database is opened and before any page is built, so that
        // code looking for the unit finds this link.
        HardwareInterface = Link.get();
        Env = std::make_unique<TDatabaseEnv>();
        WriteTransformer(QStringLiteral("Three"), ThreeWindingWithTapChangers());
        WriteTransformer(QStringLiteral("Single"), SinglePhaseTwoWinding());
        // Both transformers are on the disk before the database is opened, so the tree read here
        // contains them.
        QVERIFY(Env->Open());
        QVERIFY(Transformer(QStringLiteral("Three")));
        QVERIFY(Transformer(QStringLiteral("Single")));
        // The frame is maximized on the instrument's screen.
        QCOMPARE(QGuiApplication::primaryScreen()->geometry().size(), QSize(ScreenWidth, 600));
    }

    void cleanupTestCase()
    {
        Env.reset();
        // The global pointer is cleared before the link is destroyed, so that it does not point to
        // a deleted object at any moment.
        HardwareInterface = nullptr;
        Link.reset();
        TResultWin_Measurement::SchedulerTickMs = TTestsScheduler::DefaultTickIntervalMs;
    }

    void setupPages_data()
    {
        QTest::addColumn<QString>("transformer");
        QTest::addColumn<int>("type");
        // Two transformers and twelve types make 24 cases, each with its own row name, so a fault
        // is reported against one page on one nameplate.
        for (const QString& transformer : {QStringLiteral("Three"), QStringLiteral("Single")})
            for (int type : PageTypes())
                QTest::addRow("%s %s", qPrintable(transformer), qPrintable(TestTypeCaption(type)))
                    << transformer << type;
    }

    void setupPages()
    {
        QFETCH(QString, transformer);
        QFETCH(int, type);
        TTestLevel* test = Test(transformer, type);
        QVERIFY(test);
        CheckInFrame([type](QWidget* host) -> QWidget* { return CreateSetupPage(type, host); },
            [test](QWidget* page) {
                // The page is filled from the stored test, with its transformer, name and comment,
                // which is the state of a page opened for an existing test.
                static_cast<TSetupMeasurementWinTemplate*>(page)->InitSetupWin(
                    test->Object(), test, test->LevelName, test->Comment);
            });
    }

    void resultWindows_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("viewed");
        // Ten types are listed, each as a live window and as a saved measurement, which makes 20
        // rows.
        for (int type : {TDevice::Test_TurnsRatio, TDevice::Test_WindingResistance, TDevice::Test_ShortCircuitVoltage,
                 TDevice::Test_FRSL, TDevice::Test_LossesAndNoLoadCurrent, TDevice::Test_Demagnetization,
                 TDevice::Test_Vibration, TDevice::Test_DRM, TDevice::Test_Cooling, TDevice::Test_User}) {
            QTest::addRow("%s live", qPrintable(TestTypeCaption(type))) << type << false;
            QTest::addRow("%s viewed", qPrintable(TestTypeCaption(type))) << type << true;
        }
    }

    void resultWindows()
    {
        QFETCH(int, type);
        QFETCH(bool, viewed);
        TTestLevel* test = Test(QStringLiteral("Three"), type);
        QVERIFY(test);
        TMeasurementLevel* measurement = FirstMeasurement(test);
        QVERIFY(measurement);
        const TTestTypeInfo* info = FindTestType(type);
        // HasResultWin is checked before the ResultWin field is used to pick a window class. A
        // type without a result window would fail here with a clear message.
        QVERIFY(info && info->HasResultWin);
        const TResultWinKind kind = info->ResultWin;
        // The points are declared outside the call because the window is given their address. They
        // have to exist until CheckInFrame() has destroyed the frame.
        TVibrationPointList points;
        if (kind == TResultWinKind::Vibration)
            QVERIFY(LoadVibrationMeasurementFile(measurement, measurement, &points, nullptr, nullptr));
        // The maker stores the window here and the fill uses it, since the content passed to the
        // fill is just the page widget. After CheckInFrame() returns, the object has gone with its
        // frame and the pointer must not be used.
        TResultWindow* window = nullptr;
        CheckInFrame(
            [kind, &window](QWidget* host) -> QWidget* {
                switch (kind) {
                case TResultWinKind::Cooling:
                    window = new TResultWin_Cooling(host);
                    break;
                case TResultWinKind::DRM:
                    window = new TResultWin_DRM(host);
                    break;
                case TResultWinKind::Vibration:
                    window = new TResultWin_Vibration(host);
                    break;
                case TResultWinKind::User:
                    window = new TResultWin_User(host);
                    break;
                // The types without a window class of their own, such as turns ratio and winding
                // resistance, share TResultWin_Measurement.
                default:
                    window = new TResultWin_Measurement(host);
                    break;
                }
                return window->PageWidget();
            },
            [&](QWidget* content) {
                // Only the vibration window gets the separately loaded point list; the others are
                // passed null. A live window receives its test and no measurement, which is the
                // state before a run.
                if (viewed)
                    window->LoadMeasurement(measurement, kind == TResultWinKind::Vibration ? &points : nullptr);
                else
                    window->SetTest(test);
                // A saved measurement of two steps is laid out with its step list and the chart
                // over the steps (for an FRSL table the frequency chart takes that place).
                if (!viewed || !dynamic_cast<TResultWin_Measurement*>(window))
                    return;
                const auto* steps = content->findChild<QWidget*>(QStringLiteral("tableWidget_LTC"));
                const auto* tabs = content->findChild<QTabWidget*>(QStringLiteral("tabWidget_Data"));
                QVERIFY(steps && tabs);
                // isHidden() tells whether the list was hidden on purpose. isVisible() would also
                // be false merely because some parent has not been shown yet.
                QVERIFY(!steps->isHidden());
                // indexOf() gives -1 when the tab is not there, which is why the FRSL index is
                // tested before it is used.
                const int graph = tabs->indexOf(content->findChild<QWidget*>(QStringLiteral("tab_Graph")));
                const int frsl = tabs->indexOf(content->findChild<QWidget*>(QStringLiteral("tab_FRSL")));
                QVERIFY(tabs->isTabVisible(graph) || (frsl >= 0 && tabs->isTabVisible(frsl)));
            });
    }

    // The vibration window comparing two measurements, with both rows of boxes on the scheme.
    void vibrationCompared()
    {
        TTestLevel* test = Test(QStringLiteral("Three"), TDevice::Test_Vibration);
        QVERIFY(test);
        test->EnsureLoaded();
        QList<TMeasurementLevel*> measurements;
        for (TDBLevel* child : test->Children)
            if (auto measurement = dynamic_cast<TMeasurementLevel*>(child))
                measurements << measurement;
        // This confirms that the database holds the pair before elements 0 and 1 are used.
        QCOMPARE(measurements.size(), 2);
        TVibrationPointList points;
        QVERIFY(LoadVibrationMeasurementFile(measurements[0], measurements[0], &points, nullptr, nullptr));
        TResultWin_Vibration* window = nullptr;
        CheckInFrame(
            [&window](QWidget* host) -> QWidget* {
                window = new TResultWin_Vibration(host);
                return window;
            },
            [&](QWidget*) {
                window->LoadMeasurement(measurements[0], &points);
                // The second measurement is loaded on top of the first, and the mode check
                // confirms that the window really switched. Otherwise the layout of a single
                // measurement would be checked under this name.
                window->LoadSecondMeasurement(measurements[1]);
                QCOMPARE(window->Mode, int(TResultWin_Vibration::VibrationMode_Compare));
            });
    }

    void saveMeasurementDialog()
    {
        TTestsScheduler program(nullptr, nullptr, 0);
        // The list is emptied first, so that the dialog sees just the three measured steps and the
        // final stop added here.
        program.ClearSteps();
        for (int tap = 1; tap <= 3; ++tap) {
            TTestStep* step = program.AddStep(TTestStep::StepKind_Measured);
            step->TestMode = TDevice::Test_WindingResistance;
            step->Results().Averages = 1;
            // The steps are a minute apart: taps 1, 2 and 3 get 09:06:07, 09:07:07 and 09:08:07,
            // so no two rows of the dialog are alike.
            step->Add_DateTime = At("2026-03-02T09:05:07").addSecs(60 * tap);
            step->Add_LTC_Pos = tap;
        }
        program.AddStep(TTestStep::StepKind_FinalStop);
        TMeasurementSettingsStruct settings;
        settings.TestMode = TDevice::Test_WindingResistance;
        // With LTCChange set, the settings agree with the steps above, which differ in their tap
        // position.
        settings.LTCChange = 1;
        CheckInFrame([](QWidget* host) -> QWidget* { return new TSaveMeasurementParamsWin(host); },
            [&](QWidget* page) {
                static_cast<TSaveMeasurementParamsWin*>(page)->SetSteps(&program, QString(), &settings, nullptr);
            });
    }

    void saveVibrationDialog()
    {
        TVibrationPointList points;
        // A load other than 0 gives the dialog a two-digit value to show. The list is a local of
        // the slot and so outlasts the page it is passed to.
        points.LoadPercent = 80;
        CheckInFrame([](QWidget* host) -> QWidget* { return new TSaveVibrationParamsWin(host); },
            [&](QWidget* page) { static_cast<TSaveVibrationParamsWin*>(page)->SetParams(&points, QString()); });
    }

    void otherWindows_data()
    {
        QTest::addColumn<TContentMaker>("make");
        QTest::addColumn<TContentFill>("fill");
        // A named empty fill is needed because each row must supply a value of the column's exact
        // type. CheckInFrame() then skips the step.
        const TContentFill nothing;
        // The lambda is wrapped in TContentMaker because a row stores a value under the type it is
        // streamed with, and that must be the type of the column. The window itself is created
        // when the row runs, not while the table is built.
        QTest::newRow("instrument settings")
            << TContentMaker([](QWidget* host) -> QWidget* { return new TSetupAppConfigWin(host, 1234); }) << nothing;
        QTest::newRow("device page") << TContentMaker([](QWidget* host) -> QWidget* {
            return new TSetupAppDeviceWin(host);
        }) << nothing;
        QTest::newRow("device status") << TContentMaker([](QWidget* host) -> QWidget* {
            return new TShowDeviceStatusWin(host);
        }) << nothing;
        for (const QString& transformer : {QStringLiteral("Three"), QStringLiteral("Single")}) {
            // The name is captured by value, since the fill runs long after this loop has ended.
            // The test is also looked up at that moment and not stored here.
            QTest::addRow("scheme %s", qPrintable(transformer))
                << TContentMaker([](QWidget* host) -> QWidget* { return new TShowSchemeWin(host); })
                << TContentFill([transformer](QWidget* page) {
                       TTestLevel* test = Test(transformer, TDevice::Test_WindingResistance);
                       static_cast<TShowSchemeWin*>(page)->SetupScheme(test->Object(), test);
                   });
        }
        QTest::newRow("report selection") << TContentMaker([](QWidget* host) -> QWidget* {
            return new TSelectReportWin(host);
        }) << TContentFill([](QWidget* page) {
            const std::vector<int> order(ComplexReportOrder.begin(), ComplexReportOrder.end());
            static_cast<TSelectReportWin*>(page)->SetReport(Transformer(QStringLiteral("Three")), order, nullptr);
        });
        QTest::newRow("norm template") << TContentMaker([](QWidget* host) -> QWidget* {
            return new TSetupNormsWin(host);
        }) << TContentFill([](QWidget* page) { static_cast<TSetupNormsWin*>(page)->Init(QString(), false); });
        QTest::newRow("tap changer") << TContentMaker([](QWidget* host) -> QWidget* {
            return new TOLTCParamsWin(host);
        }) << TContentFill([](QWidget* page) {
            TOLTCParamStruct params;
            static_cast<TOLTCParamsWin*>(page)->SetParams(&params);
        });
        // The dialog is laid out in both of its modes, with the name check on and off.
        for (bool checkName : {false, true}) {
            QTest::addRow("name %s", checkName ? "checked" : "free")
                << TContentMaker(
                       [checkName](QWidget* host) -> QWidget* { return new TEditNameDialog(host, checkName); })
                << TContentFill([](QWidget* page) {
                       static_cast<TEditNameDialog*>(page)->SetValues(
                           QStringLiteral("Испытание после ремонта"), QStringLiteral("замечаний нет"));
                   });
        }
    }

    void otherWindows()
    {
        QFETCH(TContentMaker, make);
        QFETCH(TContentFill, fill);
        CheckInFrame(make, fill);
    }

    // The main menu on names as long as the operator may give them (a name dialog takes 50
    // characters), and the pages opened from it: all stay on the screen, bars and exit included.
    void mainMenuOnLongNames_data()
    {
        QTest::addColumn<QStringList>("plants");
        QTest::addColumn<QString>("transformer");
        QTest::addColumn<QString>("test");
        QTest::addColumn<int>("type");
        // Each row also says what to expect of the titles: true means that none may be cut short,
        // false that at least one must be, so that the shortening itself is exercised.
        QTest::addColumn<bool>("whole"); // the titles have room for every line
        // This name and the one made of short words below are exactly 50 characters long, the
        // longest a name dialog takes.
        const QString substation = QStringLiteral("Подстанция 110-35-10 кВ Северная промышленная зона");
        QTest::newRow("demonstration, user-defined measurement")
            << QStringList{QStringLiteral("Демонстрация")} << QStringLiteral("Т-1 отчёты")
            << QStringLiteral("Измерение по параметрам пользователя") << int(TDevice::Test_User) << true;
        QTest::newRow("substation, resistance after repair")
            << QStringList{substation} << QStringLiteral("Т-1")
            << QStringLiteral("Измерение сопротивления обмоток постоянному току после ремонта РПН")
            << int(TDevice::Test_WindingResistance) << true;
        const QString words = QStringLiteral("Шкаф Щит Шина Жила Шлейф Шунт Щуп Шов Шум Жгут Шар");
        QTest::newRow("longest names in words")
            << QStringList{words} << words << words << int(TDevice::Test_TurnsRatio) << true;
        // One word of the widest letters cannot wrap at a space.
        const QString word(50, QChar(0x0428));
        QTest::newRow("longest names in one word")
            << QStringList{word} << word << word << int(TDevice::Test_TurnsRatio) << true;
        // Plants within plants: more lines than the menu has room for.
        QTest::newRow("nested plants") << QStringList{substation, words, word} << word << words
                                       << int(TDevice::Test_TurnsRatio) << false;
    }

    void mainMenuOnLongNames()
    {
        QFETCH(QStringList, plants);
        QFETCH(QString, transformer);
        QFETCH(QString, test);
        QFETCH(int, type);
        QFETCH(bool, whole);
        {
            // The program lives in a block of its own, so that it is destroyed before the shared
            // globals are set again below it.
            TEndToEndProgram program;
            // Each level of nesting is written as a plant of its own, from the outside in: for the
            // plants A, B and C the paths are A, A/B and A/B/C.
            for (int level = 1; level <= plants.size(); ++level)
                program.Db.WritePlant(plants.mid(0, level).join(QLatin1Char('/')));
            const QString object = plants.join(QLatin1Char('/')) + QLatin1Char('/') + transformer;
            // The set-up kit's writer; the end-to-end kit has one of the same name.
            QJsonObject (*const nameplateJson)(const TObjectParams&) = NameplateJson;
            program.Db.WriteObject(object, transformer, QString(), nameplateJson(ThreeWindingWithTapChangers()));
            // The folder gets the short file word of the type, while the long name under test is
            // passed separately as the displayed name.
            const QString testDir = object + QLatin1Char('/') + TestModeFileWord(type);
            const QDateTime date = At("2026-03-05T09:00:00");
            program.Db.WriteTest(testDir, test, type, date);
            program.Db.WriteMeasurement(testDir, date, TestModeFileWord(type),
                type == TDevice::Test_User ? TDbFixture::SingleResultFile(type, 7.5, date)
                                           : TDbFixture::MultiResultFile(type, {1.5, 2.0}, date));
            // The operator's last choice: the transformer and its test.
            const QString sep = QStringLiteral(" \u00BB ");
            // The stored path starts with the separator and goes through the product name, so for
            // one plant it reads " » product » plant » transformer". The test is stored apart from
            // it, by its name alone.
            const QString path = sep + ProductName + sep + plants.join(sep) + sep + transformer;
            QFile settings(QDir(program.Db.DatabaseDir()).filePath(QStringLiteral("user_settings.json")));
            QVERIFY(settings.open(QIODevice::WriteOnly));
            settings.write(QJsonDocument(
                QJsonObject{{QStringLiteral("DeviceVersion"), 100}, {QStringLiteral("SelectedObjectPath"), path},
                    {QStringLiteral("SelectedTestPath"),
                        test}}).toJson());
            // Closing writes out what is still buffered. The program reads its settings during
            // Start(), so the file has to be complete before that.
            settings.close();
            QVERIFY(program.Start());
            Settle();
            auto* title = program.Menu->findChild<QLabel*>(QStringLiteral("label_Test"));
            QVERIFY(title);
            // This shows that the stored selection was taken up. With nothing selected, the titles
            // would be short and the layout checks would pass for the wrong reason.
            QCOMPARE(title->text(), test);
            QStringList faults = OffScreenFaults(program.Frame) + LayoutFaults(program.Frame);
            // A title wraps into its room; cut short, it ends in "…" and its tool tip is the whole.
            bool anyCut = false;
            for (TTitleLabel* title : program.Menu->findChildren<TTitleLabel*>()) {
                title->grab(); // painted, as the operator sees it
                const QStringList lines = title->ShownLines();
                // The sign looked for is the single ellipsis character at the end of the last
                // line, not three full stops.
                const bool cut = !lines.isEmpty() && lines.last().endsWith(QChar(0x2026));
                anyCut = anyCut || cut;
                if (cut && whole)
                    faults
                        << QStringLiteral("%1 is cut short: %2").arg(WidgetName(title), lines.join(QLatin1Char('|')));
                // The lines a title says it shows must also fit its height: three lines at 20 px
                // take 60 px and would be a fault in a room of 55.
                if (int(lines.size()) * title->fontMetrics().lineSpacing() > title->contentsRect().height())
                    faults << QStringLiteral("%1 shows %2 lines in %3 px")
                                  .arg(WidgetName(title))
                                  .arg(lines.size())
                                  .arg(title->contentsRect().height());
                // The tool tip is checked in both directions: the full text when the title is cut
                // and an empty one when it is not.
                if (title->toolTip() != (cut ? title->text() : QString()))
                    faults << QStringLiteral("%1 is %2 with the tool tip \"%3\"")
                                  .arg(WidgetName(title), cut ? QStringLiteral("cut") : QStringLiteral("whole"),
                                      title->toolTip());
            }
            // Without this, the row with nested plants would pass even if its names happened to
            // fit and no title was shortened.
            if (!whole && !anyCut)
                faults << QStringLiteral("no title is cut short on names the menu has no room for");

            // The conditional covers a root that does not exist, so the case fails at the check
            // below and does not dereference null.
            TTestLevel* selected = DatabaseRoot ? DatabaseRoot->CurrentTest : nullptr;
            QVERIFY(selected);
            TMeasurementLevel* measurement = FirstMeasurement(selected);
            QVERIFY(measurement);
            // Each page as the operator opens it from the menu, looked at and given up.
            QWidget* menuFrame = program.Frame;
            // Makes the expectation for one page: measure it, note its faults and close it. The
            // page name is captured by value because the handler runs after this call has
            // returned, while the fault list is shared by reference and collects the results of
            // all pages.
            const auto look = [&faults, menuFrame](const QString& page) {
                TModalExpectation expected = ExpectModal(
                    [&faults, page](QWidget* window) {
                        Settle();
                        for (const QString& fault : OffScreenFaults(window))
                            faults << page + QStringLiteral(": ") + fault;
                        // Not all windows opened from the menu are frames. One that is not gets
                        // the screen check alone and is closed by reject().
                        auto* frame = qobject_cast<TTemplateWin*>(window);
                        if (frame)
                            for (const QString& fault : LayoutFaults(frame))
                                faults << page + QStringLiteral(": ") + fault;
                        // A result window closes through its frame's button, which it answers itself.
                        if (frame && frame->ui.toolButton_Cancel->isEnabled())
                            frame->ui.toolButton_Cancel->click();
                        else
                            qobject_cast<QDialog*>(window)->reject();
                    },
                    page);
                // The menu's own frame comes back to the front between the pages.
                expected.Match = [menuFrame](QWidget* window) { return window != menuFrame; };
                return expected;
            };
            const QList<QPair<QToolButton*, QString>> buttons = {
                {program.Frame->ui.toolButton_Database, QStringLiteral("browser")},
                {program.Frame->ui.toolButton_TestConfig, QStringLiteral("set-up page")},
                {program.Frame->ui.toolButton_TestList, QStringLiteral("test types")},
                {program.Frame->ui.toolButton_Scheme, QStringLiteral("scheme")},
            };
            // Each button has a script of its own, set up before the click and finished after it,
            // so a page that does not open is tied to its button.
            for (const auto& button : buttons) {
                TModalScript script({look(button.second)});
                button.first->click();
                script.Finish();
            }
            program.ViewMeasurement(measurement, {look(QStringLiteral("saved measurement"))});
            // The faults of the menu and of the pages are reported together at the end, so a
            // single run shows how far one long name affects the program.
            if (!faults.isEmpty())
                QFAIL(qPrintable(faults.join(QStringLiteral("; "))));
        }
        // The menu took the unit link and the database with it; the other cases keep theirs.
        AppConfig.EmulateHardware = 0;
        // These three settings are in place before the database is reopened below, so that it
        // opens the shared one and not the folder the finished program used.
        AppConfig.IsRemoteDB = true;
        AppConfig.DBPath = Env->DatabaseDir();
        HardwareInterface = Link.get();
        QVERIFY(Env->Open());
    }
};

// The instrument's screen: the frame opens maximized on it.
int main(int argc, char** argv)
{
    // The variable has to be set before the QApplication is constructed, because the constructor
    // loads the platform plugin. The file named here describes the virtual screen, whose size
    // initTestCase() then compares with the constants.
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen:configfile=") + QByteArray(LAYOUT_SCREEN_CONFIG));
    QApplication app(argc, argv);
    TestLayout test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_layout.moc"
