// The program's one installation of the seams between its subsystems: after it every seam is
// filled, except those whose subsystem has not been built yet, and only those.
#include "complexreport.h"
#include "databaseseams.h"
#include "programseams.h"
#include "seam.h"
#include "seamscope.h"
#include "windowsservices.h"

#include <QWidget>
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
        for (auto kind : {TResultWinKind::Measurement, TResultWinKind::Cooling, TResultWinKind::DRM,
                 TResultWinKind::User, TResultWinKind::Vibration})
            names.append(ResultWinSeamName(kind));
        for (const QString& name : toCome)
            QVERIFY2(names.contains(name), qPrintable(QStringLiteral("no seam named ") + name));
    }

    // The complex report takes its vibration section from the result windows' own installation.
    void windowsServicesGiveTheComplexReportItsVibrationSection()
    {
        TSeamScope scope;
        scope.EmptyAll();
        InstallWindowsServices();
        QVERIFY(TResultsSeams::VibrationReports.IsFilled());
    }

    // The result-window seam is filled once; each kind of window lands on its own.
    void everyResultWindowIsBuiltExceptThoseStillToCome()
    {
        TSeamScope scope;
        scope.EmptyAll();
        InstallProgramSeams();
        const QStringList toCome = SeamsStillToCome();
        TResultWinFactory* factory = TDatabaseSeams::ResultWins.RequireQuietly();
        QVERIFY(factory);
        const QList<QPair<TResultWinKind, QString>> kinds = {
            {TResultWinKind::Measurement, QStringLiteral("TResultWin_Measurement")},
            {TResultWinKind::Cooling, QStringLiteral("TResultWin_Cooling")},
            {TResultWinKind::DRM, QStringLiteral("TResultWin_DRM")},
            {TResultWinKind::User, QStringLiteral("TResultWin_User")},
            {TResultWinKind::Vibration, QStringLiteral("TResultWin_Vibration")}};
        for (const auto& [kind, windowClass] : kinds) {
            const QString name = ResultWinSeamName(kind);
            QWidget host;
            TResultWindow* window = factory->CreateResultWin(kind, &host);
            if (toCome.contains(name))
                QVERIFY2(!window, qPrintable(name + QStringLiteral(" is built now: take it off the list")));
            else
                QVERIFY2(window && window->PageWidget()->parent() == &host,
                    qPrintable(name + QStringLiteral(" is missing")));
            if (window)
                QCOMPARE(window->PageWidget()->objectName(), windowClass);
        }
    }
};

QTEST_MAIN(TestProgramSeams)
#include "tst_programseams.moc"
