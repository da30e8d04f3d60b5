/*
 * Supplies the font and the scrollable page body that the result windows share.
 */
#include "pageform.h"

#include <QGridLayout>
#include <QScrollArea>

QFont ResultFont(int points)
{
    QFont font(QStringLiteral("Liberation Sans"), points);
    font.setBold(true);
    return font;
}

QWidget* AddScrollBody(QWidget* page)
{
    auto* gridLayout = new QGridLayout(page);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setContentsMargins(0, 0, 0, 0);
    auto* scrollArea = new QScrollArea(page);
    scrollArea->setObjectName(QStringLiteral("scrollArea"));
    scrollArea->setFrameShape(QFrame::Box);
    scrollArea->setFrameShadow(QFrame::Raised);
    scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The content follows the width of the area, which matters because there is no sideways scroll
    // bar.
    scrollArea->setWidgetResizable(true);
    gridLayout->addWidget(scrollArea, 0, 0);
    // Created without a parent, because setWidget below hands it to the scroll area, which then
    // owns it.
    auto* contents = new QWidget;
    contents->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
    scrollArea->setWidget(contents);
    return contents;
}
