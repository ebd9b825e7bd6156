#pragma once

#include "data/records/records.h"

#include <QDialog>

#include <optional>
#include <vector>

class QGridLayout;
class QScrollArea;

namespace zembra {

class WritingMoodOption;

// The writing-atmosphere picker: a grid of one card per mood, each on its own
// backdrop, with the current mood checked and outlined. Tapping a card closes
// the dialog with its mood; the close button or a dismissal answers nothing.
class WritingMoodPickerDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int contentWidth = 720;
    static constexpr double heightShare = 0.68;
    static constexpr int minContentHeight = 320;
    static constexpr int maxContentHeight = 560;
    static constexpr int cardMaxWidth = 240;
    static constexpr int cardHeight = 118;
    static constexpr int cardGap = 10;

    explicit WritingMoodPickerDialog(WritingMood currentMood, QWidget *parent = nullptr);

    WritingMood currentMood() const { return _current; }
    const std::optional<WritingMood> &chosenMood() const { return _chosen; }
    void choose(WritingMood mood);
    // The cards in the enumeration's order.
    const std::vector<WritingMoodOption *> &options() const { return _options; }
    // How many cards a row holds in a grid the given width.
    static int columnsFor(int width);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void layOutCards();

    WritingMood _current;
    std::optional<WritingMood> _chosen;
    QScrollArea *_scroll;
    QWidget *_grid;
    std::vector<WritingMoodOption *> _options;
    int _columns = 0;
};

// One mood's card in the picker.
class WritingMoodOption : public QWidget
{
    Q_OBJECT

public:
    static constexpr int radius = 8;

    WritingMoodOption(WritingMood mood, bool selected, std::function<void()> onTap, QWidget *parent = nullptr);

    WritingMood mood() const { return _mood; }
    bool isSelected() const { return _selected; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    WritingMood _mood;
    bool _selected;
    std::function<void()> _onTap;
    bool _hovered = false;
};

// Opens the picker modally over the window; the chosen mood (the current
// one too), or none when it was closed otherwise.
std::optional<WritingMood> showWritingMoodPicker(QWidget *parent, WritingMood currentMood);

} // namespace zembra
