#pragma once

#include <QFrame>

#include <array>
#include <functional>

class QToolButton;

namespace zembra {

class IconButton;

// The editor's text zoom over its twelve steps: a step down, the percentage
// (which resets to 100 %) and a step up.
class EditorTextZoomControl : public QFrame
{
    Q_OBJECT
public:
    static constexpr std::array<double, 12> steps{0.75, 0.9, 1.0, 1.1, 1.25, 1.5, 1.75, 2.0, 2.5, 3.0, 3.5, 4.0};
    static constexpr int boxWidth = 136;
    static constexpr int boxHeight = 40;
    static constexpr int buttonWidth = 38;

    explicit EditorTextZoomControl(QWidget *parent = nullptr);
    void refresh(double scale, std::function<void(double)> setScale);

    // The index of the scale among the steps, else that of 1.0.
    static int stepIndex(double scale);

    IconButton *decreaseButton() const { return _decrease; }
    IconButton *increaseButton() const { return _increase; }
    QToolButton *percentButton() const { return _percent; }

private:
    void set(double scale);

    double _scale = 1.0;
    std::function<void(double)> _setScale;
    IconButton *_decrease;
    QToolButton *_percent;
    IconButton *_increase;
};

} // namespace zembra
