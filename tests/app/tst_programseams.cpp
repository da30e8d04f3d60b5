// The program's one installation of the seams between its subsystems: after it every seam is
// filled, except those whose subsystem has not been built yet, and only those.
#include "complexreport.h"
#include "databaseseams.h"
#include "programseams.h"
#include "seam.h"
#include "seamscope.h"
#include "templatewin.h"
#include "windowsservices.h"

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
        const QString resultWins = QString::fromUtf8(TDatabaseSeams::ResultWins.Name());
        for (const QString& name : toCome)
            QVERIFY2(names.contains(name) || name.startsWith(resultWins + QLatin1Char('/')),
                qPrintable(QStringLiteral("no seam named ") + name));
    }

    // The result-window seam is filled from the first window on; each kind is offered exactly when
    // it is not listed as still to come.
    void everyResultWindowIsMadeExceptThoseStillToCome_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("Measurement") << int(TResultWinKind::Measurement);
        QTest::newRow("Cooling") << int(TResultWinKind::Cooling);
        QTest::newRow("DRM") << int(TResultWinKind::DRM);
        QTest::newRow("User") << int(TResultWinKind::User);
        QTest::newRow("Vibration") << int(TResultWinKind::Vibration);
    }

    void everyResultWindowIsMadeExceptThoseStillToCome()
    {
        QFETCH(int, kind);
        TSeamScope scope;
        scope.EmptyAll();
        InstallProgramSeams();
        const QString name = QString::fromUtf8(TDatabaseSeams::ResultWins.Name()) + QLatin1Char('/')
            + QString::fromLatin1(QTest::currentDataTag());
        auto frame = std::make_unique<TTemplateWin>();
        TResultWindow* window
            = TDatabaseSeams::ResultWins.Require()->CreateResultWin(TResultWinKind(kind), frame->ui.widgetBase);
        if (SeamsStillToCome().contains(name))
            QVERIFY2(!window, qPrintable(name + QStringLiteral(" is made now: take it off the list")));
        else
            QVERIFY2(window, qPrintable(name + QStringLiteral(" is not made")));
    }

    // The complex report takes its vibration section from the result windows' own installation.
    void windowsServicesGiveTheComplexReportItsVibrationSection()
    {
        TSeamScope scope;
        scope.EmptyAll();
        InstallWindowsServices();
        QVERIFY(TResultsSeams::VibrationReports.IsFilled());
    }
};

QTEST_MAIN(TestProgramSeams)
#include "tst_programseams.moc"
