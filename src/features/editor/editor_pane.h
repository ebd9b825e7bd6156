#pragma once

#include "features/editor/editor_pane_inputs.h"

#include <QWidget>

class QLineEdit;
class QPlainTextEdit;
class QScrollArea;
class QVBoxLayout;

namespace zembra {

class EditorNavigationToolbar;
class EditorStatusBar;
class FormattingToolbar;

// The main editing column of the editor mode: the navigation toolbar, the
// section title, the formatting toolbar, the body editor and the status bar.
// It keeps nothing of its own: every redraw of the window hands it the
// inputs, and the two text fields are bound both ways to the editing
// session's title and body models (text and selection).
class EditorPane : public QWidget
{
    Q_OBJECT
public:
    static constexpr int focusMargin = 24;
    static constexpr int margin = 16;
    static constexpr int minimumColumnHeight = 360;
    static constexpr double bodyFontSize = 16;

    explicit EditorPane(EditorPaneInputs inputs, QWidget *parent = nullptr);
    void refresh(EditorPaneInputs inputs);
    void setInputs(EditorPaneInputs inputs) { refresh(std::move(inputs)); }
    const EditorPaneInputs &inputs() const { return _inputs; }

    QLineEdit *titleField() const { return _title; }
    QPlainTextEdit *bodyField() const { return _body; }
    EditorNavigationToolbar *navigationToolbar() const { return _navigation; }
    FormattingToolbar *formattingToolbar() const { return _formatting; }
    EditorStatusBar *statusBar() const { return _status; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void bind();
    void pullFromModels();
    void pushBody();
    void pushSelection();
    void fitColumn();
    void applyTextLayout();

    EditorPaneInputs _inputs;
    QScrollArea *_scroll;
    QWidget *_column;
    QVBoxLayout *_layout;
    EditorNavigationToolbar *_navigation;
    QWidget *_navigationGap;
    QLineEdit *_title;
    FormattingToolbar *_formatting;
    QPlainTextEdit *_body;
    EditorStatusBar *_status;
    EditorTextModel *_boundTitle = nullptr;
    EditorTextModel *_boundBody = nullptr;
    bool _pushing = false;
    double _appliedLineHeight = -1;
    double _appliedSpacing = -1;
};

} // namespace zembra
