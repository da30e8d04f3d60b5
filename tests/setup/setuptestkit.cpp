/*
 * Builds nameplates and their JSON, looks up nodes of the open database, and presses OK on a
 * framed page, reporting the outcome as strings a test can compare.
 */
#include "setuptestkit.h"

#include "constants.h"
#include "databaselevel.h"
#include "modaldriver.h"
#include "templatewin.h"

#include <QMessageBox>

#include <memory>

namespace {
const QString Sep = QStringLiteral(" \u00BB ");
}

TDBLevel* DbNode(const QStringList& names)
{
    if (!DatabaseRoot)
        return nullptr;
    QString path = Sep + ProductName;
    // The separator also leads the path: {"P", "T"} gives " » ", the product name, " » P » T".
    for (const QString& name : names)
        path += Sep + name;
    return DatabaseRoot->FindByDisplayPath(path);
}

TObjectParams Nameplate(int windings, int hv, int mv, int lv, int notation, int phases, int oltc)
{
    TObjectParams p;
    p.Windings = windings;
    p.VectorGroup[0] = hv;
    p.VectorGroup[1] = mv;
    p.VectorGroup[2] = lv;
    p.PhasesMark = notation;
    p.Phases = phases;
    p.OLTC = oltc;
    // Comes last, once the windings and connections are set.
    p.UpdateTerminalNames();
    return p;
}

QJsonObject NameplateJson(const TObjectParams& nameplate)
{
    TObjectParams copy = nameplate;
    QJsonObject json;
    copy.SaveToJSON(json);
    return json.value(QStringLiteral("OBJECT")).toObject();
}

QStringList OkOutcome(TTemplateWin* frame, bool refusalExpected)
{
    // Shared with the handler, which may outlive this call.
    auto shown = std::make_shared<QStringList>();
    if (refusalExpected) {
        // Installed before the click, which does not return while a modal message box is open.
        WhenModalOf<QMessageBox>([shown](QMessageBox* box) {
            *shown << box->windowTitle() + QLatin1Char('|') + box->text();
            AnswerMessage(nullptr)(box);
        });
    }
    frame->show();
    frame->ui.toolButton_Ok->click();
    if (!refusalExpected)
        return {frame->result() == QDialog::Accepted ? QStringLiteral("accepted") : QStringLiteral("not accepted")};
    // An empty list therefore means no message and a frame still open.
    if (!frame->isVisible())
        *shown << QStringLiteral("closed");
    return *shown;
}
