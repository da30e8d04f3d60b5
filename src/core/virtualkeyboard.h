#pragma once

#include <QStackedWidget>

class QIODevice;
class QLineEdit;
class TVirtualKeyLayout;

// The on-screen keyboard: one page per layout of the description, one shown at a time.
// Switching keys are handled here; every other key is reported by its name.
class TVirtualKeyboard : public QStackedWidget
{
    Q_OBJECT
public:
    TVirtualKeyboard(QIODevice* layoutDevice, QWidget* parent = nullptr);

    TVirtualKeyLayout* KeyLayout() const { return Layout; }

signals:
    void keyPressed(QString key);

public slots:
    void onKeyPressed(QString iKey);

private:
    TVirtualKeyLayout* Layout;
};

// Applies an editing key of the keyboard to a line edit: "back", "clear" or one character. False
// for any other key ("return" among them), which the caller handles.
bool TypeIntoLineEdit(QLineEdit* edit, const QString& key);
