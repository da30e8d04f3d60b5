/*
 * Builds one stacked page per key grid and sorts the key presses coming from the layout object: a
 * switching key changes the page, any other is passed on as a signal. TypeIntoLineEdit is a
 * separate helper that applies such a key name to a line edit.
 */
#include "virtualkeyboard.h"

#include "virtualkeylayout.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QPalette>

TVirtualKeyboard::TVirtualKeyboard(QIODevice* layoutDevice, QWidget* parent)
    : QStackedWidget(parent)
{
    setMaximumHeight(200);
    Layout = new TVirtualKeyLayout(layoutDevice, this);
    for (QGridLayout* grid : Layout->Grids()) {
        auto page = new QWidget(this);
        // The page takes over the grid and becomes the parent of its keys, which were created as
        // children of the keyboard, so they show and hide with their page.
        page->setLayout(grid);
        addWidget(page);
    }
    if (count() > 0)
        setCurrentIndex(0);

    setFocusPolicy(Qt::NoFocus);
    QPalette background = palette();
    background.setColor(QPalette::Window, QColor(0, 206, 209));
    setPalette(background);
    setAutoFillBackground(true);

    connect(Layout, &TVirtualKeyLayout::keyPressed, this, &TVirtualKeyboard::onKeyPressed);
}

void TVirtualKeyboard::onKeyPressed(QString iKey)
{
    bool isSwitch = false;
    const QString target = Layout->SwitchKey(iKey, &isSwitch);
    if (!isSwitch) {
        emit keyPressed(iKey);
        return;
    }
    if (QWidget* shown = currentWidget())
        shown->hide();
    const int index = Layout->LayoutIndex(target);
    // An unknown layout name gives -1; the page hidden above is then simply shown again.
    if (index >= 0)
        setCurrentIndex(index);
    if (QWidget* shown = currentWidget())
        shown->show();
}

bool TypeIntoLineEdit(QLineEdit* edit, const QString& key)
{
    if (key == QLatin1String("back"))
        edit->backspace();
    else if (key == QLatin1String("clear"))
        edit->clear();
    else if (key.size() == 1)
        edit->insert(key);
    else
        return false;
    return true;
}
