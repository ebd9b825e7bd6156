/*
 * Declares the editor's status bar and the chip it is built from. The bar keeps no copy of the
 * inputs: refresh() hands them on to the chips and the zoom control, and only the layout choice
 * stays in the bar. A chip remembers its icon and colour roles to be able to redraw itself.
 */
#pragma once

#include "features/editor/editor_pane_inputs.h"

#include "theme/color_scheme.h"

#include <QFrame>
#include <QWidget>

class QGridLayout;
class QLabel;

namespace zembra {

class EditorTextZoomControl;

// A rounded chip: an icon and a translated text in the given colours.
class MetricChip : public QFrame
{
    Q_OBJECT
public:
    static constexpr int radius = 8;
    static constexpr int iconSize = 18;

    explicit MetricChip(QWidget *parent = nullptr);
    void present(const QString &icon, const QString &text, ColorRole background, ColorRole foreground);
    QString text() const;

private:
    void applyColours();

    QLabel *_icon;
    QLabel *_text;
    // Empty until the first present(), which applyColours() takes as nothing to draw.
    QString _iconName;
    ColorRole _background = ColorRole::surfaceContainerLowest;
    ColorRole _foreground = ColorRole::onSurfaceVariant;
};

// The counts, the save state and the text zoom under the editor.
class EditorStatusBar : public QWidget
{
    Q_OBJECT
public:
    // The least width, in pixels, at which chips and zoom share one row.
    static constexpr int wideFrom = 720;
    static constexpr int gap = 12;

    explicit EditorStatusBar(QWidget *parent = nullptr);
    void refresh(const EditorPaneInputs &inputs);

    MetricChip *wordsChip() const { return _words; }
    MetricChip *charactersChip() const { return _characters; }
    MetricChip *minutesChip() const { return _minutes; }
    MetricChip *saveChip() const { return _save; }
    EditorTextZoomControl *zoom() const { return _zoom; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void arrange();

    MetricChip *_words;
    MetricChip *_characters;
    MetricChip *_minutes;
    MetricChip *_save;
    QWidget *_chips;
    EditorTextZoomControl *_zoom;
    QGridLayout *_grid;
    // The layout now in the grid; compared with the new width to notice a change.
    bool _wide = true;
};

} // namespace zembra
