#pragma once

#include <QFont>

class QWidget;

// What the result windows and their pages share of their forms.

// The bold "Liberation Sans" of every result window and page, at the given size.
QFont ResultFont(int points);

// The body of a dialog page: a raised box-framed scroll area filling the page ("scrollArea" in
// "gridLayout", margins 0, no horizontal scroll bar); returns its content widget
// "scrollAreaWidgetContents", which the caller gives its layout.
QWidget* AddScrollBody(QWidget* page);
