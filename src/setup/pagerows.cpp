#include "pagerows.h"

#include "measurementsettingsstruct.h"
#include "normsstruct.h"
#include "normsstructfile.h"
#include "normtemplates.h"
#include "objectparams.h"
#include "setuphelpers.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QSignalBlocker>
#include <QSpinBox>

namespace {
constexpr int Choice_UserDefined = 1;
constexpr int Choice_FirstTemplate = 2;
} // namespace

void TPageNorms::Show(int testMode, const TNormsStruct& norms) const
{
    if (!Combo)
        return;
    Combo->clear();
    Combo->addItem(QStringLiteral("Не используются"));
    Combo->addItem(QStringLiteral("Заданные пользователем"));
    FillNormsComboBox(NormsProgramDir(), testMode, Combo);
    FillNormsComboBox(NormsBaseDir(), testMode, Combo);
    Combo->setCurrentIndex(0);
    Combo->setEnabled(Combo->count() > 1);
    const int found = Combo->findText(norms.Name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    for (QDoubleSpinBox* box : Boxes) {
        if (box)
            box->setEnabled(found > 0);
    }
    if (norms.TestMode == testMode)
        ApplyNormsToSpinBoxes(testMode, &norms, Boxes[0], Boxes[1], Boxes[2]);
    Combo->setCurrentIndex(found < 0 ? 0 : found);
}

void TPageNorms::Read(int testMode, TNormsStruct* norms) const
{
    if (!Combo || !norms)
        return;
    if (Combo->currentIndex() <= 0) {
        norms->TestMode = 0;
        norms->Name.clear();
        return;
    }
    norms->TestMode = testMode;
    norms->Name = Combo->currentText();
    ReadNormsFromSpinBoxes(testMode, norms, Boxes[0], Boxes[1], Boxes[2]);
}

void TPageNorms::Connect(QObject* context) const
{
    if (!Combo)
        return;
    const TPageNorms row = *this;
    QObject::connect(Combo, qOverload<int>(&QComboBox::currentIndexChanged), context, [row](int index) {
        for (QDoubleSpinBox* box : row.Boxes) {
            if (box)
                box->setEnabled(index > 0);
        }
        if (index < Choice_FirstTemplate)
            return;
        const QString path = row.Combo->itemData(index).toString();
        if (!QFileInfo::exists(path))
            return;
        TNormsStructFile file;
        if (file.LoadFromFile(path))
            ApplyNormsToSpinBoxes(file.TestMode, &file, row.Boxes[0], row.Boxes[1], row.Boxes[2]);
    });
    for (QDoubleSpinBox* box : Boxes) {
        if (!box)
            continue;
        QObject::connect(box, qOverload<double>(&QDoubleSpinBox::valueChanged), context, [combo = Combo] {
            const QSignalBlocker blocker(combo);
            combo->setCurrentIndex(Choice_UserDefined);
        });
    }
}

