/*
 * A push button that reports its clicks as keyPressed and, on a resize, adjusts a point-sized font
 * towards its new size. Its state and size are also open as Qt properties.
 */
#pragma once

#include <QPushButton>

// One key of the on-screen keyboard; its object name is its key name.
class TVirtualKey : public QPushButton
{
    Q_OBJECT
    Q_PROPERTY(bool pressed READ IsPressed WRITE SetPressed)
    Q_PROPERTY(bool current READ IsCurrent WRITE SetCurrent)
    Q_PROPERTY(int keywidth READ KeyWidth WRITE SetKeyWidth)
    Q_PROPERTY(int keyheight READ KeyHeight WRITE SetKeyHeight)
public:
    TVirtualKey(QString name, QString iconPath, int width, int height, QWidget* parent = nullptr);

    bool IsPressed() const { return Pressed; }
    void SetPressed(bool value) { Pressed = value; }
    bool IsCurrent() const { return Current; }
    void SetCurrent(bool value) { Current = value; }
    int KeyWidth() const { return width(); }
    // No field stands behind the key size: the widget's own width changes, which leads to
    // resizeEvent and the font adjustment there. A value below the minimum size set in the
    // constructor ends at that minimum.
    void SetKeyWidth(int value) { resize(value, height()); }
    int KeyHeight() const { return height(); }
    void SetKeyHeight(int value) { resize(width(), value); }

signals:
    void keyPressed();

public slots:
    void on_clicked();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    bool TextFits() const;

    bool Pressed = false;
    bool Current = false;
};
