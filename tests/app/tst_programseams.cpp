// The program's one installation of the seams between its subsystems: after it every seam is
// filled, except those whose subsystem has not been built yet, and only those.
#include "databaseseams.h"
#include "programseams.h"
#include "seam.h"
#include "seamscope.h"

#include <QWidget>
#include <QtTest>

#include <memory>

// Empties the seams, runs the program's installation and compares the outcome with the list from
// SeamsStillToCome(), in both directions: a seam or window kind off the list must be there, one on
// it must not. The first test walks the registered seams by name; the second asks the installed
// factory for a window of each kind in its table.
class TestProgramSeams : public QObject
{
    Q_OBJECT
private slots:
    void everySeamIsFilledExceptThoseStillToCome()
    {
        TSeamScope scope;
        scope.EmptyAll();
        InstallProgramSeams();
        const QStringList toCome = SeamsStillToCome();
        QStringList names;
        for (const TSeamBase* seam : TSeamBase::All()) {
            const QString name = QString::fromUtf8(seam->Name());
            QVERIFY2(!names.contains(name), qPrintable(QStringLiteral("two seams named ") + name));
            names.append(name);
            if (toCome.contains(name))
                QVERIFY2(!seam->IsFilled(), qPrintable(name + QStringLiteral(" is filled now: take it off the list")));
            else
                QVERIFY2(seam->IsFilled(), qPrintable(name + QStringLiteral(" is left empty")));
        }
        // Window kinds share the list with the seams but have no seam of their own, so their names
        // join only after the loop, past its filled-or-empty check.
        for (TResultWinKind kind : {TResultWinKind::Measurement, TResultWinKind::Cooling, TResultWinKind::DRM,
                 TResultWinKind::User, TResultWinKind::Vibration})
            names.append(ResultWinSeamName(kind));
        // Catches a listed name that matches nothing, which the loop above would never compare.
        for (const QString& name : toCome)
            QVERIFY2(names.contains(name), qPrintable(QStringLiteral("no seam named ") + name));
    }

    // The result-window seam is filled as a whole; each kind of window is made, or listed as
    // still to come.
    void everyResultWindowIsMadeExceptThoseStillToCome_data()
    {
        QTest::addColumn<int>("kind");
        // The rows are written by hand: a new kind needs one here and a place in the first test's
        // list of kinds.
        QTest::newRow("measurement") << int(TResultWinKind::Measurement);
        QTest::newRow("cooling") << int(TResultWinKind::Cooling);
        QTest::newRow("DRM") << int(TResultWinKind::DRM);
        QTest::newRow("user") << int(TResultWinKind::User);
        QTest::newRow("vibration") << int(TResultWinKind::Vibration);
    }

    void everyResultWindowIsMadeExceptThoseStillToCome()
    {
        QFETCH(int, kind);
        TSeamScope scope;
        scope.EmptyAll();
        InstallProgramSeams();
        auto factory = TDatabaseSeams::ResultWins.Get();
        QVERIFY(factory);
        // Owns the page parented to it and deletes it when the row ends.
        QWidget host;
        TResultWindow* window = factory->CreateResultWin(TResultWinKind(kind), &host);
        const QString name = ResultWinSeamName(TResultWinKind(kind));
        if (SeamsStillToCome().contains(name))
            QVERIFY2(!window, qPrintable(name + QStringLiteral(" is made now: take it off the list")));
        else
            QVERIFY2(
                window && window->PageWidget()->parent() == &host, qPrintable(name + QStringLiteral(" is not made")));
    }
};

QTEST_MAIN(TestProgramSeams)
#include "tst_programseams.moc"
