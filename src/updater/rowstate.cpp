/*
 * Picks the picture for a row state.
 */
#include "rowstate.h"

QIcon RowStateIcon(int state)
{
    switch (state) {
    case RowState_Question:
        return QIcon(QStringLiteral(":/icons/onebit_37_question.png"));
    case RowState_Ok:
        return QIcon(QStringLiteral(":/icons/onebit_34_ok.png"));
    case RowState_Error:
        return QIcon(QStringLiteral(":/icons/onebit_33_cancel.png"));
    case RowState_Writing:
        return QIcon(QStringLiteral(":/icons/onebit_20_lighting.png"));
    // The parameter is a plain int, so RowState_None and numbers outside the enum both end here
    // with a null icon.
    default:
        return QIcon();
    }
}
