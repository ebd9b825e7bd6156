// The texts a widget paints, as its paint events draw them: every label,
// button, tab, list row and text a delegate or a custom widget draws itself,
// each with where it lands and the colour it is drawn in.
#pragma once

#include <QColor>
#include <QRectF>
#include <QString>
#include <vector>

class QWidget;

namespace zembra::test {

struct PaintedText {
    QString text;
    // Where the text's line box lies in the widget's coordinates.
    QRectF rect;
    // The pen it is drawn with, the painter's opacity applied to its alpha.
    QColor color;
};

// A mark drawn from a picture of one colour (an icon), where it lands and
// its colour.
struct PaintedMark {
    QRectF rect;
    QColor color;
};

struct PaintedContent {
    std::vector<PaintedText> texts;
    std::vector<PaintedMark> marks;
};

// Paints the widget and its children once and records each text run and
// each one-colour mark.
PaintedContent paintedContent(QWidget &widget);
std::vector<PaintedText> paintedTexts(QWidget &widget);

} // namespace zembra::test
