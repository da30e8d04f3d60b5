#include "filedialog.h"

#include "appconfigstruct.h"
#include "constants.h"
#include "messagebox.h"
#include "virtualkeyboard.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFont>
#include <QGridLayout>
#include <QLineEdit>
#include <QScreen>
#include <QStandardPaths>
#include <QStyle>
#include <QSysInfo>

#include <memory>

const QString TFileDialogPlatform::RpiHostName = QStringLiteral("raspberrypi");

QString TFileDialogPlatform::MediaRootFor(const QString& hostName)
{
    return hostName == RpiHostName ? QStringLiteral("/media/rpi") : QStringLiteral("/media/orangepi");
}

std::function<QString()> TFileDialogPlatform::MediaRoot
    = []() { return TFileDialogPlatform::MediaRootFor(QSysInfo::machineHostName()); };

TFileDialogPlaces FileDialogPlaces(const QString& mediaRoot)
{
    TFileDialogPlaces places;
    places.StartDir = QStringLiteral(".");
    places.SideBar.append(QUrl::fromLocalFile(QDir::currentPath()));
    // An empty mount directory means no stick is plugged in.
    const QDir media(mediaRoot);
    if (!mediaRoot.isEmpty() && media.exists()
        && !media.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System).isEmpty()) {
        places.StartDir = mediaRoot;
        places.SideBar.append(QUrl::fromLocalFile(mediaRoot));
    }
    const QString documents = QStandardPaths::standardLocations(QStandardPaths::DocumentsLocation).value(0);
    if (!documents.isEmpty())
        places.SideBar.append(QUrl::fromLocalFile(documents));
    return places;
}

QString FileDialogStartDir()
{
    return FileDialogPlaces(TFileDialogPlatform::MediaRoot ? TFileDialogPlatform::MediaRoot() : QString()).StartDir;
}

namespace {
// The path with every link resolved as far as it exists: the part that does not exist yet is kept
// as written.
QString ResolvedPath(const QString& path)
{
    const QFileInfo info(path);
    if (info.exists())
        return info.canonicalFilePath();
    const QString parent = info.absolutePath();
    if (parent == info.absoluteFilePath())
        return parent;
    return QDir(ResolvedPath(parent)).filePath(info.fileName());
}
} // namespace

bool IsProgramFile(const QString& path)
{
    const QString programDir = ResolvedPath(ProgramDir());
    const QString target = ResolvedPath(path);
    if (programDir.isEmpty() || !target.startsWith(programDir + QLatin1Char('/')))
        return false;
    // Its folders hold only its own files (the translations, the updater's backup).
    const QString relative = target.mid(programDir.size() + 1);
    if (relative.contains(QLatin1Char('/')))
        return true;
    // Beside the executable, the files it ships and reads: the operator's earlier reports saved
    // there are not among them and may be replaced. An executable the updater installed under a
    // module's name counts too.
    static const QStringList names{QStringLiteral("quellon"), QStringLiteral("updater"), QStringLiteral("*.so"),
        QStringLiteral("*.so.*"), QStringLiteral("report_*.html"), QFileInfo(ManualFileName).fileName(),
        QStringLiteral("*.qm"), QStringLiteral("*.json"), QStringLiteral("*.ver"), QStringLiteral("*.bin")};
    for (const QString& pattern : names) {
        if (QDir::match(pattern, relative))
            return true;
    }
    const QFileInfo info(target);
    return info.isFile() && info.isExecutable();
}

bool RefuseProgramFiles(const QStringList& paths)
{
    for (const QString& path : paths) {
        if (!IsProgramFile(path))
            continue;
        ShowMessage(QMessageBox::Warning, QStringLiteral("Внимание!"),
            QStringLiteral("В папке программы нельзя записывать поверх её файлов и под их именами:\n%1\n"
                           "Выберите другое имя или другую папку.")
                .arg(QFileInfo(path).fileName()),
            QStringLiteral("OK"));
        return true;
    }
    return false;
}

namespace {
// The touch file dialog: a name that is a file of the program is refused in the dialog itself,
// which stays open for another one.
class TTouchFileDialog : public QFileDialog
{
public:
    using QFileDialog::QFileDialog;

protected:
    void accept() override
    {
        if (acceptMode() == AcceptSave) {
            const QString chosen = selectedFiles().value(0);
            if (!chosen.isEmpty() && !QFileInfo(chosen).isDir() && RefuseProgramFiles({chosen}))
                return;
        }
        QFileDialog::accept();
    }
};

// The instrument has no keyboard: the name is typed on the program's own, placed under the
// dialog's form. Every key goes to the name field, the only text the dialog asks for.
void AddKeyboard(QFileDialog* dialog)
{
    auto* grid = qobject_cast<QGridLayout*>(dialog->layout());
    auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (!grid || !edit)
        return;
    QFile description(QStringLiteral(":/layout_ru.json"));
    auto* keyboard = new TVirtualKeyboard(&description, dialog);
    keyboard->setObjectName(QStringLiteral("FileNameKeyboard"));
    grid->addWidget(keyboard, grid->rowCount(), 0, 1, grid->columnCount());
    auto touched = std::make_shared<bool>(false);
    QObject::connect(keyboard, &TVirtualKeyboard::keyPressed, dialog, [dialog, edit, touched](const QString& key) {
        // With the focus in the name field the dialog takes the typed name over a file picked in
        // the list before, as it does for a typed one.
        edit->setFocus(Qt::OtherFocusReason);
        // The proposed name comes selected whole, or with the cursor after its extension once the
        // list had the focus; without cursor keys the keys would replace it or write past the
        // extension, so they start at the end of its stem instead ("clear" empties it). A cursor
        // the operator placed by a tap stays.
        if (!*touched) {
            *touched = true;
            if (edit->selectedText() == edit->text() || edit->cursorPosition() == edit->text().size()) {
                const int dot = edit->text().lastIndexOf(QLatin1Char('.'));
                edit->setCursorPosition(dot > 0 ? dot : int(edit->text().size()));
            }
        }
        if (key == QLatin1String("return"))
            static_cast<QDialog*>(dialog)->accept(); // as Enter in the name field: the file dialog's own accept
        else
            TypeIntoLineEdit(edit, key);
    });
}
} // namespace

bool GetFileNameDialog(QWidget* parent, const QString& title, const QString& filters, QString& name, bool save)
{
    QFont font(QStringLiteral("Liberation Sans"), 13);

    TTouchFileDialog dialog(parent, title);
    dialog.setNameFilters(filters.split(QStringLiteral(";;"), Qt::SkipEmptyParts));
    if (!ReportFileFilter.isEmpty())
        dialog.selectNameFilter(ReportFileFilter);

    dialog.setFont(font);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setViewMode(QFileDialog::List);

    dialog.setLabelText(QFileDialog::LookIn, QStringLiteral("Путь"));
    dialog.setLabelText(QFileDialog::FileName, QStringLiteral("Имя файла"));
    dialog.setLabelText(QFileDialog::FileType, QStringLiteral("Тип файла"));
    dialog.setLabelText(QFileDialog::Accept, save ? QStringLiteral("Cохранить") : QStringLiteral("Открыть"));
    dialog.setLabelText(QFileDialog::Reject, QStringLiteral("Отмена"));

    // The operator picks the target himself; a second question only costs a tap on the screen.
    dialog.setOptions(QFileDialog::DontConfirmOverwrite);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);

    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setWindowFlags(dialog.windowFlags() | Qt::WindowStaysOnTopHint | Qt::BypassWindowManagerHint);

    const TFileDialogPlaces places
        = FileDialogPlaces(TFileDialogPlatform::MediaRoot ? TFileDialogPlatform::MediaRoot() : QString());
    dialog.setSidebarUrls(places.SideBar);
    dialog.setDirectory(places.StartDir);

    dialog.selectFile(name);

    AddKeyboard(&dialog);
    // Form and keyboard need the whole of the instrument's screen; a larger one centres them.
    if (QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        dialog.setGeometry(
            QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, area.size().boundedTo(QSize(1024, 600)), area));
    }

    if (dialog.exec() != QDialog::Accepted)
        return false;
    ReportFileFilter = dialog.selectedNameFilter();
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty())
        return false;
    name = files.first();
    return true;
}
