#pragma once

#include "features/editor/editor_pane_inputs.h"

#include <QWidget>

class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace zembra {

class EditorNavigationToolbar;
class EditorStatusBar;
class FormattingToolbar;
class ManuscriptVisualEditor;

// The main editing column of the editor mode: the navigation toolbar, the
// section title, the formatting toolbar, the visual editor and the status
// bar. It keeps nothing of its own: every redraw of the window hands it the
// inputs; the title field is bound both ways to the session's title model
// and the visual editor to its body model (text and selection). While the
// pane is on screen, the window reaches the visual editor through the key
// in the inputs.
class EditorPane : public QWidget
{
    Q_OBJECT
public:
    static constexpr int focusMargin = 24;
    static constexpr int margin = 16;
    static constexpr int minimumColumnHeight = 360;

    explicit EditorPane(EditorPaneInputs inputs, QWidget *parent = nullptr);
    void refresh(EditorPaneInputs inputs);
    void setInputs(EditorPaneInputs inputs) { refresh(std::move(inputs)); }
    const EditorPaneInputs &inputs() const { return _inputs; }

    QLineEdit *titleField() const { return _title; }
    ManuscriptVisualEditor *bodyField() const { return _body; }
    EditorNavigationToolbar *navigationToolbar() const { return _navigation; }
    FormattingToolbar *formattingToolbar() const { return _formatting; }
    EditorStatusBar *statusBar() const { return _status; }

    // As narrow as the pane goes with both toolbars and the status line
    // whole; the workspace keeps the editor at least this wide beside a
    // docked pane.
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void bind();
    void pullFromModels();
    void countBody();
    void fitColumn();
    void attachKey();

    EditorPaneInputs _inputs;
    QScrollArea *_scroll;
    QWidget *_column;
    QVBoxLayout *_layout;
    EditorNavigationToolbar *_navigation;
    QWidget *_navigationGap;
    QLineEdit *_title;
    FormattingToolbar *_formatting;
    ManuscriptVisualEditor *_body;
    EditorStatusBar *_status;
    EditorTextModel *_boundTitle = nullptr;
    EditorTextModel *_boundBody = nullptr;
    // The body text the shown counts were made from.
    QString _countedBody;
    bool _pushing = false;
};

} // namespace zembra
