/*
 * Builds a form with a load spin box and a comment editor, then carries a vibration measurement's
 * load and comment into it and back out. The constructor creates the widgets but leaves the spin
 * box unconnected; SetParams fills both fields and only then makes the connection through which a
 * load change rewrites the comment. GetParams copies the fields back to the caller.
 */
#include "savevibrationparamswin.h"

#include "pageform.h"
#include "templatewin.h"
#include "vibrationpointlist.h"

#include <QFormLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSpacerItem>
#include <QSpinBox>

TSaveVibrationParamsWin::TSaveVibrationParamsWin(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("TSaveVibrationParamsWin"));
    setWindowTitle(QStringLiteral("Параметры измерения трансформатора"));
    setWindowModality(Qt::WindowModal);
    resize(798, 541);
    setFont(ResultFont(14));

    QWidget* contents = AddScrollBody(this);
    auto* formLayout = new QFormLayout(contents);
    formLayout->setObjectName(QStringLiteral("formLayout"));

    labelTitle = new QLabel(QStringLiteral("Параметры измерения трансформатора"), contents);
    labelTitle->setObjectName(QStringLiteral("labelTitle"));
    labelTitle->setFont(ResultFont(16));
    formLayout->setWidget(0, QFormLayout::LabelRole, labelTitle);

    auto* loadLabel = new QLabel(QStringLiteral("Нагрузка трансформатора, %"), contents);
    loadLabel->setObjectName(QStringLiteral("label"));
    spinBox_Load = new QSpinBox(contents);
    spinBox_Load->setObjectName(QStringLiteral("spinBox_Load"));
    spinBox_Load->setRange(0, 100);
    spinBox_Load->setSingleStep(10);
    spinBox_Load->setMinimumHeight(30);
    spinBox_Load->setMaximumWidth(140);
    formLayout->setWidget(1, QFormLayout::LabelRole, loadLabel);
    formLayout->setWidget(1, QFormLayout::FieldRole, spinBox_Load);

    auto* commentLabel = new QLabel(QStringLiteral("Примечание"), contents);
    commentLabel->setObjectName(QStringLiteral("label_27"));
    formLayout->setWidget(3, QFormLayout::LabelRole, commentLabel);
    plainTextEdit_Comment = new QPlainTextEdit(contents);
    plainTextEdit_Comment->setObjectName(QStringLiteral("plainTextEdit_Comment"));
    plainTextEdit_Comment->setMaximumHeight(64);
    formLayout->setWidget(4, QFormLayout::SpanningRole, plainTextEdit_Comment);
    // The editor above is capped at 64 pixels, so this expanding spacer takes the spare height and
    // keeps the fields together at the top.
    formLayout->setItem(
        5, QFormLayout::SpanningRole, new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));

    FrameWin = TTemplateWin::ConnectOkCancel(this);
    // ConnectOkCancel can yield null, in which case the page is left without a frame and there are
    // no buttons to disable.
    if (FrameWin)
        FrameWin->DisableButtons({TemplateButton_Database, TemplateButton_Scheme});
}

QString TSaveVibrationParamsWin::LoadText(int percent)
{
    if (percent == 0)
        return QStringLiteral("Нагрузка 0% (Холостой ход)");
    // Only the %1 marker is replaced and the last percent sign stays as text, so 30 gives
    // "Нагрузка 30%".
    return QStringLiteral("Нагрузка %1%").arg(percent);
}

void TSaveVibrationParamsWin::SetParams(TVibrationPointList* points, const QString& comment)
{
    const int load = points ? points->LoadPercent : 0;
    {
        // The load text below is that of the stored value, which the box may have limited.
        const QSignalBlocker blocker(spinBox_Load);
        spinBox_Load->setValue(load);
    }
    // Must run before the stored comment is set, because it replaces the whole editor text. With
    // an empty comment this load text is what remains as the default.
    onLoadChanged(load);
    if (!comment.isEmpty())
        plainTextEdit_Comment->setPlainText(comment);
    // SetParams may be called again on the same page; the unique connection keeps one load change
    // from running the slot twice.
    connect(spinBox_Load, &QSpinBox::valueChanged, this, &TSaveVibrationParamsWin::onLoadChanged, Qt::UniqueConnection);
}

bool TSaveVibrationParamsWin::GetParams(TVibrationPointList* points, QString* comment)
{
    // Either pointer may be null, and that value is then just not handed over. The load comes from
    // the box, so it lies within 0 to 100.
    if (points)
        points->LoadPercent = spinBox_Load->value();
    if (comment)
        *comment = plainTextEdit_Comment->toPlainText();
    return true;
}

void TSaveVibrationParamsWin::onLoadChanged(int aValue)
{
    plainTextEdit_Comment->setPlainText(LoadText(aValue));
}
