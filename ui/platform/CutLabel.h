#pragma once

// A label of a status line whose text is cut with "…" to the room the line gives it, rather
// than widen a window that keeps its designed size.

#include <QLabel>

namespace platform {

class CutLabel : public QLabel
{
    Q_OBJECT

public:
    // What the label asks of the line: `Whole`, room for its whole text while there is any;
    // `Rest`, only what is left beside the other labels (it then needs a stretch to get it).
    enum class Room
    {
        Whole,
        Rest,
    };

    CutLabel(Room room, QWidget* parent);

    // Cut to nothing at the least; `Whole` wants its text's width, `Rest` none.
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    // Draws text() cut to the label's width; text() itself stays whole.
    void paintEvent(QPaintEvent* event) override;
    // While the text is cut, its tooltip is the whole text.
    bool event(QEvent* event) override;

private:
    // The text as the label's width shows it.
    QString Shown() const;

    Room room_;
};

} // namespace platform
