#pragma once

#include <QLabel>
#include <QStringList>

// A title that shows a name (a plant's path, a test): it wraps into the room the layout gives it,
// breaking a word too long for a line where it must; when the lines outrun that room the last one
// shown ends in "…" and the whole text is the tool tip. It asks for the lines its text takes, but
// needs only one, so that no name pushes its page past the screen.
class TTitleLabel : public QLabel
{
    Q_OBJECT
public:
    explicit TTitleLabel(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The frame pins a wrapping label's height to its text; a title gives way instead.
    bool hasHeightForWidth() const override { return false; }

    // The lines shown at the label's present size; *cut: whether the text was cut short.
    QStringList ShownLines(bool* cut = nullptr) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // All lines of the text at that width.
    QStringList Lines(int width) const;
    // How many lines the label's height holds (at least one).
    int LinesInRoom() const;
};
