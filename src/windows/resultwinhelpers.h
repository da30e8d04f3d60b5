#pragma once

#include <QFont>

class QColor;
class QLabel;
class QPalette;
class QWidget;
class TStatusStruct;

// Small pieces the result windows share.

// The bold "Liberation Sans" of the result windows' forms.
QFont ResultWinFont(int points);
// The label's text colour in every colour group.
void SetLabelColour(QLabel* label, const QColor& colour);
// The palette with its inactive selection colours made the active ones, so that a selection
// keeps its colours while the widget has no focus.
QPalette SelectionKeepingPalette(QPalette palette);
void KeepSelectionColours(QWidget* widget);
// Whether the unit link exists and has had a status from the unit.
bool UnitStatusReceived();
// The status line and error label of a live result window. Before the unit's first status the
// line shows the initialisation notice; a null status refreshes only the error label (its lock
// notice). averages is the count of averages the test asks for.
void ShowUnitStatus(QLabel* statusLabel, QLabel* errorLabel, const TStatusStruct* status, int averages);
