/*
 * Edits one norm template and stores it as a JSON file. Init loads the template into Norms and
 * fills the type list, the name and the limit boxes; after that a change of type goes through
 * TypeChanged to ApplyType, which picks the limit boxes to show. OK reads the form back into
 * Norms, writes the file at Path and only then accepts the frame. Init has to run before OK,
 * because Mode and Path decide where the result goes.
 */
#include "setupnormswin.h"

#include "constants.h"
#include "messagebox.h"
#include "normtemplates.h"
#include "savedjsonparameters.h"
#include "setuphelpers.h"
#include "templatewin.h"
#include "ui_setupnormswin.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonObject>

#include <array>

namespace {
constexpr int NameMaxLength = 50;
// The types with norms, in the order the editor offers them.
constexpr std::array<int, 9> NormTypes{1, 2, 3, 4, 5, 7, 8, 9, 12};
} // namespace

TSetupNormsWin::TSetupNormsWin(QWidget* parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::TSetupNormsWin>())
{
    ui->setupUi(this);
    Frame = window();
    if (auto* frame = qobject_cast<TTemplateWin*>(Frame)) {
        connect(frame->ui.toolButton_Cancel, &QToolButton::clicked, frame, &QDialog::reject);
        connect(frame->ui.toolButton_Ok, &QToolButton::clicked, this, &TSetupNormsWin::onOkPressed);
        frame->EnableButtons({TemplateButton_Ok, TemplateButton_Cancel, TemplateButton_Keyboard});
    }
    connect(ui->comboBox_NormType, qOverload<int>(&QComboBox::currentIndexChanged), this, &TSetupNormsWin::TypeChanged);
}

TSetupNormsWin::~TSetupNormsWin() = default;

void TSetupNormsWin::Init(const QString& path, bool edit)
{
    Path = path;
    Mode = edit;
    if (!path.isEmpty())
        Norms.LoadFromFile(path);

    // Filling the list must not run TypeChanged, which would rename the template.
    QComboBox* types = ui->comboBox_NormType;
    {
        const QSignalBlocker blocker(types);
        types->clear();
        // An existing template offers just its own type in a locked list, so OK reads the same
        // type back.
        if (edit) {
            types->addItem(TestTypeCaption(Norms.TestMode), Norms.TestMode);
            types->setEnabled(false);
        } else {
            for (int type : NormTypes)
                types->addItem(TestTypeCaption(type), type);
        }
        // The match is by caption; a type missing from the list gives -1 and falls back to the
        // first entry, which is type 1 for a new template.
        const int current = types->findText(TestTypeCaption(Norms.TestMode));
        types->setCurrentIndex(current >= 0 ? current : 0);
    }
    const int type = types->currentData().toInt();
    ApplyType(type);
    ui->lineEdit_Name->setText(edit ? Norms.Name : TestTypeCaption(type) + QStringLiteral(" 1"));
    ui->lineEdit_Name->setMaxLength(NameMaxLength);
    resize(sizeHint());
    ui->lineEdit_Name->setFocus();
}

// Picking another type replaces the name, even one typed by hand, with the new caption plus " 1".
void TSetupNormsWin::TypeChanged(int index)
{
    Q_UNUSED(index)
    const int type = ui->comboBox_NormType->currentData().toInt();
    ui->lineEdit_Name->setText(TestTypeCaption(type) + QStringLiteral(" 1"));
    ApplyType(type);
}

void TSetupNormsWin::ApplyType(int type)
{
    const std::array<QLabel*, 3> labels{ui->label_Norms0, ui->label_Norms1, ui->label_Norms2};
    const std::array<QDoubleSpinBox*, 3> boxes{
        ui->doubleSpinBox_Norms0, ui->doubleSpinBox_Norms1, ui->doubleSpinBox_Norms2};
    for (int i = 0; i < 3; ++i) {
        labels[i]->setText(NormCaption(type, i));
        // An empty caption means the type has no such limit, so its label and box are hidden
        // together.
        const bool shown = !labels[i]->text().isEmpty();
        labels[i]->setVisible(shown);
        boxes[i]->setVisible(shown);
    }
    ApplyNormsToSpinBoxes(type, &Norms, boxes[0], boxes[1], boxes[2]);
}

void TSetupNormsWin::onOkPressed()
{
    const QString name = ui->lineEdit_Name->text();
    const int type = ui->comboBox_NormType->currentData().toInt();
    // Only a new template gets its file name from type and name; an edited one keeps Path, so
    // renaming it leaves the file name as it was.
    if (!Mode) {
        if (name.isEmpty()) {
            ShowMessage(QMessageBox::Critical, QStringLiteral("Ошибка"),
                QStringLiteral("Наименование нормы не должно быть пустым!"), QStringLiteral("OK"));
            return;
        }
        const QString fileName = NormsFileName(type, name);
        if (NormsFileExists(fileName)) {
            ShowMessage(QMessageBox::Critical, QStringLiteral("Ошибка"),
                QStringLiteral("Файл нормы ") + fileName + QStringLiteral(" уже существует!"), QStringLiteral("OK"));
            return;
        }
        QDir().mkpath(NormsBaseDir());
        Path = QDir(NormsBaseDir()).absoluteFilePath(fileName);
    }
    // Norms is changed before the limits are read. If reading or saving then fails, the frame
    // stays open and the next OK sets name and type again.
    Norms.Name = name;
    Norms.TestMode = type;
    if (!ReadNormsFromSpinBoxes(
            type, &Norms, ui->doubleSpinBox_Norms0, ui->doubleSpinBox_Norms1, ui->doubleSpinBox_Norms2))
        return;
    Norms.FileName = Path;
    QJsonObject json{{QStringLiteral("DeviceVersion"), 100}};
    // The qualified call runs the TNormsStruct version without virtual dispatch, on an object that
    // already holds DeviceVersion.
    Norms.TNormsStruct::SaveToJSON(json);
    if (!SaveJsonToFile(Path, json)) {
        // Said aloud: a template that silently was not written would be looked for in vain.
        ShowMessage(QMessageBox::Critical, QStringLiteral("Ошибка"),
            QStringLiteral("Не могу сохранить файл нормы ") + QFileInfo(Path).fileName() + QStringLiteral("!"),
            QStringLiteral("OK"));
        return;
    }
    if (auto* frame = qobject_cast<QDialog*>(Frame))
        frame->accept();
}
