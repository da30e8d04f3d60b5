/*
 * Exercises the modal file dialog behind GetFileNameDialog: where it opens, which names it accepts
 * or refuses, and what it hands back through the name argument and ReportFileFilter. The call
 * blocks until the dialog closes, so a test first queues a handler with WhenModal or a
 * TModalScript, and the handler works the dialog from inside the call. Handlers mostly copy what
 * they see into locals, which are checked after the call returns. The media root, the program
 * directory and the remembered filter are global, so guards and init put them back between tests.
 */
#include "appconfigstruct.h"
#include "constants.h"
#include "filedialog.h"
#include "filedialogdriver.h"
#include "modaldriver.h"
#include "virtualkeyboard.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPointer>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {
// A media root for the dialog: what the machine would have mounted.
struct TMediaRoot {
    // The path is copied into the function, so the hook doesn't depend on the caller's string
    // staying alive.
    explicit TMediaRoot(const QString& path)
    {
        TFileDialogPlatform::MediaRoot = [path]() { return path; };
    }
    // Installs a function that returns an empty path instead of restoring the earlier one, so two
    // of these objects must not be nested.
    ~TMediaRoot()
    {
        TFileDialogPlatform::MediaRoot = []() { return QString(); };
    }
};

// The side bar of the dialog holds URLs, so expected paths are converted before they are compared.
QList<QUrl> Places(const QStringList& paths)
{
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << QUrl::fromLocalFile(path);
    return urls;
}

// Gives an empty string when the platform has no Documents location, because value(0) on an empty
// list returns a default one. The places test then expects no such entry.
QString Documents()
{
    return QStandardPaths::standardLocations(QStandardPaths::DocumentsLocation).value(0);
}
} // namespace

class TestFileDialog : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Documents must be a directory of the test's own, not the user's.
        QStandardPaths::setTestModeEnabled(true);
    }
    // Runs before every test. A filter remembered from the previous test would otherwise be
    // preselected in the next dialog that offers it.
    void init() { ReportFileFilter.clear(); }

    // An empty host name falls back to the same root as orangepizero.
    void mediaRootByHostName()
    {
        QCOMPARE(TFileDialogPlatform::MediaRootFor(QStringLiteral("raspberrypi")), QStringLiteral("/media/rpi"));
        QCOMPARE(TFileDialogPlatform::MediaRootFor(QStringLiteral("orangepizero")), QStringLiteral("/media/orangepi"));
        QCOMPARE(TFileDialogPlatform::MediaRootFor(QString()), QStringLiteral("/media/orangepi"));
    }

    // Goes through three states of the media root: a missing directory, an empty one, and one with
    // an entry. Only the last is offered and becomes the starting directory; the first two start
    // in the working directory.
    void placesOfferMediaOnlyWhenSomethingIsMounted()
    {
        QTemporaryDir media;
        const QString missing = media.filePath("missing");
        TFileDialogPlaces places = FileDialogPlaces(missing);
        QCOMPARE(places.StartDir, QStringLiteral("."));
        QList<QUrl> expected = Places({QDir::currentPath()});
        if (!Documents().isEmpty())
            expected << QUrl::fromLocalFile(Documents());
        QCOMPARE(places.SideBar, expected);

        // An empty mount directory: nothing plugged in.
        places = FileDialogPlaces(media.path());
        QCOMPARE(places.StartDir, QStringLiteral("."));
        QCOMPARE(places.SideBar, expected);

        QVERIFY(QDir(media.path()).mkdir("stick"));
        places = FileDialogPlaces(media.path());
        QCOMPARE(places.StartDir, media.path());
        // The media root goes between the working directory and Documents, so it is at index 1
        // whether or not Documents is in the list.
        expected.insert(1, QUrl::fromLocalFile(media.path()));
        QCOMPARE(places.SideBar, expected);
    }

    void saveDialogReturnsAnExistingFileWithoutAsking()
    {
        QTemporaryDir media;
        QFile existing(media.filePath("base_1.zip"));
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.close();
        // No subdirectory is made here: the zip file alone makes the root count as mounted, as the
        // checks of the directory and side bar show.
        TMediaRoot root(media.path());

        QStringList labels;
        QString directory;
        QList<QUrl> sideBar;
        // Both flags start at the opposite of what is expected, so a handler that never reached
        // the dialog can't let the test pass.
        bool native = true;
        bool stayOnTop = false;
        QFont font;
        // Has to be queued before GetFileNameDialog, which doesn't return until the dialog is
        // closed. The captured locals live in the test function and so outlast the handler.
        WhenModal([&](QWidget* modal) {
            auto dialog = qobject_cast<QFileDialog*>(modal);
            if (!dialog)
                return;
            for (auto label : {QFileDialog::LookIn, QFileDialog::FileName, QFileDialog::FileType, QFileDialog::Accept,
                     QFileDialog::Reject})
                labels << dialog->labelText(label);
            directory = dialog->directory().absolutePath();
            sideBar = dialog->sidebarUrls();
            native = !dialog->testOption(QFileDialog::DontUseNativeDialog);
            stayOnTop = dialog->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
            font = dialog->font();
            AcceptUntilClosed(dialog);
        });
        QString name = QStringLiteral("base_1.zip");
        {
            // The file dialog is the only window: a question about overwriting fails the test.
            TModalScript noQuestion({});
            QVERIFY(GetFileNameDialog(
                nullptr, QStringLiteral("Сохранить в архив"), QStringLiteral("Архив базы данных (*.zip)"), name, true));
        }
        // Compared as absolute paths, so the form in which the dialog returns the name doesn't
        // matter.
        QCOMPARE(QFileInfo(name).absoluteFilePath(), QFileInfo(existing.fileName()).absoluteFilePath());
        QCOMPARE(labels, (QStringList{"Путь", "Имя файла", "Тип файла", "Cохранить", "Отмена"}));
        QCOMPARE(directory, QDir(media.path()).absolutePath());
        // Index 1 is the place that FileDialogPlaces gives the media root.
        QCOMPARE(sideBar.value(1), QUrl::fromLocalFile(media.path()));
        QVERIFY(!native);
        QVERIFY(stayOnTop);
        QCOMPARE(font.family(), QStringLiteral("Liberation Sans"));
        QCOMPARE(font.pointSize(), 13);
        QVERIFY(QApplication::testAttribute(Qt::AA_DontUseNativeDialogs));
        QCOMPARE(ReportFileFilter, QStringLiteral("Архив базы данных (*.zip)"));
    }

    // Opening doesn't insist on an existing file: the name comes back as chosen, and it is left to
    // the caller to find that nothing is there.
    void openDialogTakesANameThatDoesNotExist()
    {
        QTemporaryDir media;
        // An entry in the root makes it count as mounted, so the dialog starts there.
        QVERIFY(QDir(media.path()).mkdir("stick"));
        TMediaRoot root(media.path());
        QString accept;
        WhenModal([&](QWidget* modal) {
            auto dialog = qobject_cast<QFileDialog*>(modal);
            if (!dialog)
                return;
            accept = dialog->labelText(QFileDialog::Accept);
            ChooseFile(dialog, media.filePath("nothing.zip"));
        });
        QString name;
        QVERIFY(GetFileNameDialog(
            nullptr, QStringLiteral("Восстановить"), QStringLiteral("Архив базы данных (*.zip)"), name, false));
        QCOMPARE(accept, QStringLiteral("Открыть"));
        QCOMPARE(QFileInfo(name).fileName(), QStringLiteral("nothing.zip"));
    }

    // Once the dialog is the active window its name field has the focus; a name chosen then must
    // still be the one returned, not the proposed one in the chosen folder.
    void choiceMadeInTheActiveDialogIsReturned()
    {
        QTemporaryDir media;
        // Replaces the media root of the machine running the test, so whatever is plugged in there
        // has no influence.
        TMediaRoot root{QString()};
        bool active = false;
        WhenModal([&](QWidget* modal) {
            auto dialog = qobject_cast<QFileDialog*>(modal);
            if (!dialog)
                return;
            // Waits in a running event loop, so activation and the focus change it brings are
            // handled before the name is chosen. It gives false on a timeout, which is checked
            // after the call.
            active = QTest::qWaitForWindowActive(dialog);
            ChooseFile(dialog, media.filePath("chosen.pdf"), QStringLiteral("PDF (*.pdf)"));
        });
        // The proposal differs from the choice in both name and extension, so returning the wrong
        // one can't go unnoticed.
        QString name = QStringLiteral("report.odt");
        QVERIFY(GetFileNameDialog(
            nullptr, QStringLiteral("Отчёт"), QStringLiteral("ODF (*.odt);;PDF (*.pdf)"), name, true));
        QVERIFY(active);
        QCOMPARE(name, media.filePath("chosen.pdf"));
        QCOMPARE(ReportFileFilter, QStringLiteral("PDF (*.pdf)"));
    }

    // The instrument has no keyboard: the name is typed on the program's own, which the dialog
    // shows under its form; it types into the name field wherever the focus is, and its return
    // key accepts.
    void nameIsTypedOnTheScreenKeyboard()
    {
        QTemporaryDir media;
        QVERIFY(QDir(media.path()).mkdir("stick"));
        TMediaRoot root(media.path());
        QString proposed;
        QString edited;
        QString typed;
        bool fits = false;
        bool active = false;
        WhenModal([&](QWidget* modal) {
            auto dialog = qobject_cast<QFileDialog*>(modal);
            if (!dialog)
                return;
            auto keyboard = dialog->findChild<TVirtualKeyboard*>(QStringLiteral("FileNameKeyboard"));
            auto edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            // Rejecting ends the blocking call, which then returns false and fails the test; going
            // on would use a null pointer.
            if (!keyboard || !edit) {
                dialog->reject();
                return;
            }
            active = QTest::qWaitForWindowActive(dialog);
            proposed = edit->text();
            // The dialog has to fit into 1024 by 600 with the keyboard wholly inside it. The
            // keyboard's rectangle is mapped to dialog coordinates first, since its own position
            // is relative to its parent.
            fits = keyboard->isVisible() && dialog->width() <= 1024 && dialog->height() <= 600
                && dialog->rect().contains(QRect(keyboard->mapTo(dialog, QPoint(0, 0)), keyboard->size()));
            // A tap on the list took the focus and picked its entry: the keys still type the name,
            // and the typed name is the one taken.
            if (auto list = dialog->findChild<QListView*>(QStringLiteral("listView")))
                list->setFocus();
            // Each key is looked up by object name on the page current at that moment, because
            // keys such as 123, АБВ and en change the page. A key that isn't on the page gives
            // false, and the caller closes the dialog.
            auto press = [keyboard](std::initializer_list<const char*> keys) {
                for (const char* key : keys) {
                    auto button = keyboard->currentWidget()->findChild<QAbstractButton*>(QString::fromUtf8(key));
                    if (!button)
                        return false;
                    button->click();
                }
                return true;
            };
            // The proposal is edited, not replaced, by the first keys.
            if (!press({"123", "-", "2"})) {
                dialog->reject();
                return;
            }
            edited = edit->text();
            // After clear the field grows to акт, then акт12; back removes the 2, and the point
            // and three letters make акт1.pdf.
            if (!press({"clear", "АБВ", "а", "к", "т", "123", "1", "2", "back", "АБВ", ".", "en", "p", "d", "f"})) {
                dialog->reject();
                return;
            }
            // Read before the return key is pressed, while the dialog and its field are sure to
            // exist.
            typed = edit->text();
            keyboard->currentWidget()->findChild<QAbstractButton*>(QStringLiteral("return"))->click();
            // The list of the folder may still be loading, when the dialog takes no answer yet.
            if (dialog->isVisible())
                AcceptUntilClosed(dialog);
        });
        QString name = QStringLiteral("rep_drm_20260601_140502.odt");
        QVERIFY(GetFileNameDialog(
            nullptr, QStringLiteral("Сохранить отчёт"), QStringLiteral("ODF (*.odt);;PDF (*.pdf)"), name, true));
        QVERIFY(active);
        QCOMPARE(proposed, QStringLiteral("rep_drm_20260601_140502.odt"));
        QVERIFY(fits);
        QCOMPARE(edited, QStringLiteral("rep_drm_20260601_140502-2.odt"));
        QCOMPARE(typed, QStringLiteral("акт1.pdf"));
        // The bare typed name is resolved against the media root where the dialog opened. Its pdf
        // extension stays, although the first filter offered is for odt.
        QCOMPARE(QFileInfo(name).absoluteFilePath(),
            QFileInfo(media.filePath(QStringLiteral("акт1.pdf"))).absoluteFilePath());
    }

    // The dialog opens in the working directory, which on the instrument is the program's own:
    // a tap on a template and Save must not give the template's name back to be written over.
    // A report the operator saved there before is his, and may be chosen again.
    void programFilesAreRefused_data()
    {
        // The name is relative to the program directory. The next two columns say whether the file
        // is created beforehand and whether it gets the execute permission; the last is the
        // expected outcome.
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<bool>("executable");
        QTest::addColumn<bool>("refused");
        QTest::newRow("a report template") << "report_drm.html" << true << false << true;
        QTest::newRow("the manual") << "quellon_manual.pdf" << true << false << true;
        QTest::newRow("the configuration") << "config.json" << true << false << true;
        QTest::newRow("a translation in its folder") << "translations/qt_ru.qm" << true << false << true;
        QTest::newRow("the program") << "quellon" << true << false << true;
        QTest::newRow("the demonstration waveform") << "GraphVibration.bin" << true << false << true;
        QTest::newRow("a module the updater installed") << "orvix_module" << true << true << true;
        // The same file name as in the last row, which is accepted: here the folder makes the
        // difference.
        QTest::newRow("a copy in the updater's backup") << "update.old/Протокол.pdf" << true << false << true;
        // Refusal doesn't depend on the file being there, since a name that belongs to the program
        // is refused before anything exists under it.
        QTest::newRow("a file of the program not there yet") << "report_new.html" << false << false << true;
        QTest::newRow("a new report beside the program") << "rep_drm_20260601_140502.odt" << false << false << false;
        QTest::newRow("a report saved beside the program before") << "Протокол.pdf" << true << false << false;
    }
    void programFilesAreRefused()
    {
        QFETCH(QString, name);
        QFETCH(bool, exists);
        QFETCH(bool, executable);
        QFETCH(bool, refused);
        QTemporaryDir program;
        QTemporaryDir elsewhere;
        SetProgramDir(program.path());
        // The guard also runs when a failed check returns from the test early, so the temporary
        // directory never stays set as the program directory.
        const auto restore = qScopeGuard([] { SetProgramDir(QString()); });
        TMediaRoot root{QString()};
        const QString programFile = program.filePath(name);
        if (exists) {
            // Some names have a folder in them, such as translations/qt_ru.qm, and open doesn't
            // create missing directories.
            QVERIFY(QDir().mkpath(QFileInfo(programFile).absolutePath()));
            QFile file(programFile);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // A known content, read back at the end to show that the refused file wasn't written
            // over.
            file.write("the program's own");
            if (executable)
                QVERIFY(file.setPermissions(file.permissions() | QFileDevice::ExeOwner));
        }
        ReportFileFilter = QStringLiteral("PDF (*.pdf)");

        // A QPointer turns null when its dialog is destroyed. A plain pointer could equal the
        // address of a second dialog created in the same place and pass it off as the first.
        QPointer<QFileDialog> first;
        bool sameDialog = false;
        QStringList texts;
        // The windows are expected in this order. An accepted name needs one dialog; a refused one
        // needs the dialog, the message, and then the dialog once more.
        QList<TModalExpectation> expected{ExpectModalOf<QFileDialog>([&](QFileDialog* dialog) {
            first = dialog;
            ChooseFileOnce(dialog, programFile);
            // Accepting is repeated only for a name that should be taken. With a refused one a
            // single attempt is made, because the next window has to be the message.
            if (!refused)
                AcceptUntilClosed(dialog);
        })};
        if (refused) {
            expected << ExpectMessage(&texts) << ExpectModalOf<QFileDialog>([&](QFileDialog* dialog) {
                sameDialog = dialog == first;
                ChooseFile(dialog, elsewhere.filePath(QStringLiteral("report.pdf")));
            });
        }
        QString chosen = QStringLiteral("report.pdf");
        {
            // The script must exist before the blocking call, as it answers the windows that the
            // call opens.
            TModalScript script(expected);
            QVERIFY(GetFileNameDialog(
                nullptr, QStringLiteral("Отчёт"), QStringLiteral("ODF (*.odt);;PDF (*.pdf)"), chosen, true));
            script.Finish();
        }
        if (!refused) {
            QCOMPARE(QFileInfo(chosen).absoluteFilePath(), QFileInfo(programFile).absoluteFilePath());
            return;
        }
        // Refused in the dialog, which stayed open for another name; the filter chosen is kept.
        QCOMPARE(texts.size(), 1);
        // The message gives the file name without its folder: qt_ru.qm for translations/qt_ru.qm.
        QVERIFY2(texts.first().contains(QFileInfo(name).fileName()), qPrintable(texts.first()));
        QVERIFY2(texts.first().contains(QStringLiteral("папке программы")), qPrintable(texts.first()));
        QVERIFY(sameDialog);
        QCOMPARE(chosen, elsewhere.filePath(QStringLiteral("report.pdf")));
        QCOMPARE(ReportFileFilter, QStringLiteral("PDF (*.pdf)"));
        // The row whose file doesn't exist has no content to compare.
        if (exists) {
            QFile file(programFile);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), QByteArray("the program's own"));
        }
    }

    // The handler picks another filter before it cancels, so the test shows that neither the name
    // nor the remembered filter is stored until the dialog is accepted.
    void cancelChangesNothing()
    {
        TMediaRoot root{QString()};
        ReportFileFilter = QStringLiteral("HTML (*.html)");
        WhenModal([](QWidget* modal) {
            if (auto dialog = qobject_cast<QFileDialog*>(modal)) {
                dialog->selectNameFilter(QStringLiteral("PDF (*.pdf)"));
                dialog->reject();
            }
        });
        QString name = QStringLiteral("report.pdf");
        QVERIFY(!GetFileNameDialog(
            nullptr, QStringLiteral("Отчёт"), QStringLiteral("HTML (*.html);;PDF (*.pdf)"), name, true));
        QCOMPARE(name, QStringLiteral("report.pdf"));
        QCOMPARE(ReportFileFilter, QStringLiteral("HTML (*.html)"));
    }

    void lastFilterIsOfferedAgain()
    {
        QTemporaryDir media;
        QVERIFY(QDir(media.path()).mkdir("stick"));
        TMediaRoot root(media.path());
        const QString filters = QStringLiteral("HTML (*.html);;PDF (*.pdf);;ODF (*.odt)");
        // The handler runs after this function has returned, so the filter and the pointer are
        // copied into it. Capturing the filter by reference would leave it dangling, as some
        // callers pass a temporary. The media directory belongs to the test and outlives the
        // handler.
        auto chooseAndAccept = [&media](const QString& filter, QString* shownFirst) {
            WhenModal([=, &media](QWidget* modal) {
                auto dialog = qobject_cast<QFileDialog*>(modal);
                if (!dialog)
                    return;
                *shownFirst = dialog->selectedNameFilter();
                // Chosen only after the preselected filter has been recorded, since choosing may
                // change the selection.
                ChooseFile(dialog, media.filePath("r"), filter);
            });
        };
        QString shown;
        QString name = QStringLiteral("r");
        // Nothing is remembered yet, so the dialog shows the first filter, HTML. Accepting with
        // PDF makes PDF the one preselected in the next dialog.
        chooseAndAccept(QStringLiteral("PDF (*.pdf)"), &shown);
        QVERIFY(GetFileNameDialog(nullptr, QStringLiteral("Отчёт"), filters, name, true));
        QCOMPARE(shown, QStringLiteral("HTML (*.html)"));
        QCOMPARE(ReportFileFilter, QStringLiteral("PDF (*.pdf)"));

        chooseAndAccept(QString(), &shown);
        QVERIFY(GetFileNameDialog(nullptr, QStringLiteral("Отчёт"), filters, name, true));
        QCOMPARE(shown, QStringLiteral("PDF (*.pdf)"));

        // A dialog that does not offer the remembered filter keeps its first one.
        chooseAndAccept(QString(), &shown);
        QVERIFY(GetFileNameDialog(
            nullptr, QStringLiteral("Архив"), QStringLiteral("Архив базы данных (*.zip)"), name, true));
        QCOMPARE(shown, QStringLiteral("Архив базы данных (*.zip)"));
        // Accepting replaces the remembered filter even from a dialog of another kind, so PDF is
        // forgotten here.
        QCOMPARE(ReportFileFilter, QStringLiteral("Архив базы данных (*.zip)"));
    }
};

QTEST_MAIN(TestFileDialog)
#include "tst_filedialog.moc"
