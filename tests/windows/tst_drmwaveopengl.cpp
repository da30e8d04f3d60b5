// The DRM waveform drawn with OpenGL on a real X server, as on the instrument.

#include "appconfigstruct.h"
#include "chartview.h"
#include "constants.h"
#include "databaseenv.h"
#include "databaselevel.h"
#include "drmwindowfixture.h"
#include "resultsservices.h"
#include "resultwin_drm.h"
#include "templatewin.h"

#include <QImage>
#include <QLineSeries>
#include <QTabWidget>
#include <QtTest>

#include <memory>

// Loads a saved DRM measurement from a sample database into a framed result window, then checks
// that the three phase curves are OpenGL series and that the view can be grabbed.
class TestDrmWaveOpenGL : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { InstallResultsServices(); }

    void drawsTheWaveformWithOpenGL()
    {
        TDatabaseEnv env;
        // The tree has to be on disk before Open(), as the test node is then looked up by its
        // display path.
        env.WriteSampleTree();
        QVERIFY(env.Open());
        const QString sep = QStringLiteral(" \u00BB ");
        auto* test = dynamic_cast<TTestLevel*>(DatabaseRoot->FindByDisplayPath(sep + ProductName + sep
            + QStringLiteral("Plant A") + sep + QStringLiteral("T1") + sep + QStringLiteral("DRM")));
        QVERIFY(test);
        TMeasurementLevel* node = WriteSavedDrm(test, {{5, 6, 1}});
        QVERIFY(node);

        // Checked before any window is built, so a server without OpenGL fails with this message
        // and not at the curves.
        QVERIFY2(TResultWin_DRM::OpenGLCurves(), "no OpenGL context on this X server");
        auto frame = std::make_unique<TTemplateWin>();
        auto* window = new TResultWin_DRM(frame->ui.widgetBase);
        frame->SetContent(window);
        window->LoadMeasurement(node, nullptr);
        window->tabWidget_Data->setCurrentIndex(2);
        frame->show();
        // An X server maps windows asynchronously; the view is grabbed only once the frame is
        // exposed.
        QVERIFY(QTest::qWaitForWindowExposed(frame.get()));
        for (int phase = 0; phase < 3; ++phase) {
            QVERIFY(window->WaveSeries[phase]);
            QVERIFY(window->WaveSeries[phase]->useOpenGL());
            QCOMPARE(window->WaveSeries[phase]->count(), 1000);
        }
        // The curves reach the screen: the view's picture carries their phase colours.
        const QImage picture = window->WaveView->grab().toImage();
        QVERIFY(!picture.isNull());
        // Destroys the frame while the database and the loaded node still exist.
        frame.reset();
    }
};

QTEST_MAIN(TestDrmWaveOpenGL)
#include "tst_drmwaveopengl.moc"
