// The program's one installation of the seams between its subsystems: after it every seam is
// filled, except those whose subsystem has not been built yet, and only those.
#include "databaseseams.h"
#include "programseams.h"
#include "seam.h"
#include "seamscope.h"

#include <QtTest>

#include <memory>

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
        for (const QString& name : toCome)
            QVERIFY2(names.contains(name), qPrintable(QStringLiteral("no seam named ") + name));
    }

    // The result-window seam gives a window of every kind built so far, and none of the others.
    void resultWindowOfEveryKindBuilt()
    {
        TSeamScope scope;
        scope.EmptyAll();
        InstallProgramSeams();
        const QList<TResultWinKind> toCome = ResultWinsStillToCome();
        const QList<QPair<TResultWinKind, QString>> kinds = {{TResultWinKind::Measurement, "TResultWin_Measurement"},
            {TResultWinKind::Cooling, "TResultWin_Cooling"}, {TResultWinKind::DRM, "TResultWin_DRM"},
            {TResultWinKind::User, "TResultWin_User"}, {TResultWinKind::Vibration, "TResultWin_Vibration"}};
        QWidget host;
        for (const auto& [kind, name] : kinds) {
            const std::unique_ptr<TSeamPage> window(TDatabaseSeams::ResultWins.Get()->CreateResultWin(kind, &host));
            QVERIFY2((window != nullptr) != toCome.contains(kind), qPrintable(name));
            if (window)
                QCOMPARE(window->PageWidget()->objectName(), name);
        }
    }
};

QTEST_MAIN(TestProgramSeams)
#include "tst_programseams.moc"
