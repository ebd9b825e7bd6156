/*
 * Places the editor, the pinned pane and the inspector, with a drag handle and a divider line.
 * setInputs and resizeEvent both end in relayout, which asks workspace_geometry::layoutShell for
 * the rectangles, keeps them in _geometry and applies them. The panes come from outside and are
 * children of the shell while they stand in it; another widget may take one over, so holds is
 * asked before a pane is moved. The order of the raise calls in relayout decides which pane covers
 * which.
 */
#include "features/workspace/editor_workspace_shell.h"

#include "features/workspace/pane_resize_handle.h"
#include "theme/app_theme.h"
#include "ui_kit/display_timer.h"

#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QVariantAnimation>

namespace zembra {

namespace {

// A floating pane casts a shadow; a docked one does not. The pane is at its
// place at once; only its shadow grows to the full elevation.
void setRaised(QWidget *pane, bool raised)
{
    // The effect itself is the state: a pane that has a shadow counts as raised, so repeated
    // layouts during a resize neither restart the animation nor replace the effect.
    auto *shadow = qobject_cast<QGraphicsDropShadowEffect *>(pane->graphicsEffect());
    if (raised && !shadow) {
        shadow = new QGraphicsDropShadowEffect(pane);
        shadow->setObjectName(QStringLiteral("FloatingPaneShadow"));
        shadow->setColor(QColor(0, 0, 0, 90));
        // A child of the shadow, so it is destroyed with it and cannot write to a deleted effect.
        auto *rise = new QVariantAnimation(shadow);
        rise->setObjectName(QStringLiteral("FloatingPaneRise"));
        rise->setDuration(EditorWorkspaceShell::raiseDurationMs);
        rise->setStartValue(0.0);
        rise->setEndValue(double(workspace_geometry::floatingElevation));
        rise->setEasingCurve(QEasingCurve::OutCubic);
        // Blur and offset follow the elevation: a value of 6 gives a blur radius of 12 and a
        // shadow 2 pixels down.
        const auto elevate = [shadow](const QVariant &value) {
            const double elevation = value.toDouble();
            shadow->setBlurRadius(2.0 * elevation);
            shadow->setOffset(0, elevation / 3.0);
        };
        // A new effect starts with a blur and an offset of its own; this flattens it before the
        // pane is painted with it.
        elevate(0.0);
        QObject::connect(rise, &QVariantAnimation::valueChanged, shadow, elevate);
        pane->setGraphicsEffect(shadow);
        startDisplayAnimation(rise);
    } else if (!raised && shadow) {
        // Removing the effect deletes it, and its child animation with it, even in the middle of
        // the rise.
        pane->setGraphicsEffect(nullptr);
    }
}

} // namespace

EditorWorkspaceShell::EditorWorkspaceShell(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("EditorWorkspaceShell"));
    _pinnedHandle = new PaneResizeHandle(
        [this](double dx) {
            // A copy: the wider pane may give the shell new inputs.
            if (const auto drag = _inputs.dragPinnedPane)
                drag(dx);
        },
        this);
    _pinnedHandle->setObjectName(QStringLiteral("PinnedPaneHandle"));
    _pinnedHandle->hide();
    _inspectorDivider = new QFrame(this);
    _inspectorDivider->setObjectName(QStringLiteral("InspectorDivider"));
    setThemeBackground(_inspectorDivider, ColorRole::outlineVariant);
    _inspectorDivider->hide();
}

// setParent hides a widget, so a pane adopted here stays invisible until relayout shows it. One
// that is already a child is left alone and keeps its visibility.
void EditorWorkspaceShell::adopt(QWidget *widget)
{
    if (widget && !holds(widget))
        widget->setParent(this);
}

// In focus mode the body takes the editor pane out of the hidden shell; a
// resize the shell still has pending must not place it back.
bool EditorWorkspaceShell::holds(const QWidget *widget) const
{
    return widget && widget->parentWidget() == this;
}

void EditorWorkspaceShell::setInputs(EditorWorkspaceShellInputs inputs)
{
    // Panes that left the shell are hidden; the window owns them.
    for (QWidget *old : {_inputs.editorPane, _inputs.inspector, _inputs.pinnedPane}) {
        // Runs before _inputs is replaced, since the old panes are read from there. A pane that
        // changes its role is among the new inputs and stays visible; one deleted meanwhile reads
        // as null.
        if (old && old->parentWidget() == this && old != inputs.editorPane && old != inputs.inspector
            && old != inputs.pinnedPane)
            old->hide();
    }
    _inputs = std::move(inputs);
    adopt(_inputs.editorPane);
    adopt(_inputs.inspector);
    adopt(_inputs.pinnedPane);
    relayout();
}

void EditorWorkspaceShell::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void EditorWorkspaceShell::relayout()
{
    workspace_geometry::ShellMinimums minimums;
    // Without a pane the default minimum of ShellMinimums stands.
    if (_inputs.editorPane)
        minimums.editor = _inputs.editorPane->minimumSizeHint().width();
    if (_inputs.pinnedPane)
        minimums.pinned = _inputs.pinnedPane->minimumSizeHint().width();
    _geometry = workspace_geometry::layoutShell(size(), _inputs.pinnedPane != nullptr, _inputs.pinnedWidth,
                                                _inputs.inspectorShown && _inputs.inspector, minimums);
    if (holds(_inputs.editorPane)) {
        _inputs.editorPane->setGeometry(_geometry.editor);
        _inputs.editorPane->show();
    }
    if (holds(_inputs.pinnedPane) && _geometry.pinned) {
        _inputs.pinnedPane->setGeometry(*_geometry.pinned);
        setRaised(_inputs.pinnedPane, _geometry.pinnedFloating);
        _inputs.pinnedPane->show();
        _inputs.pinnedPane->raise();
    }
    _pinnedHandle->setVisible(_geometry.pinnedHandle.has_value());
    if (_geometry.pinnedHandle)
        _pinnedHandle->setGeometry(*_geometry.pinnedHandle);
    _inspectorDivider->setVisible(_geometry.inspectorDivider.has_value());
    if (_geometry.inspectorDivider)
        _inspectorDivider->setGeometry(*_geometry.inspectorDivider);
    if (holds(_inputs.inspector)) {
        // The inputs may hold an inspector while inspectorShown is false; without a rectangle it
        // is hidden here.
        if (_geometry.inspector) {
            _inputs.inspector->setGeometry(*_geometry.inspector);
            setRaised(_inputs.inspector, _geometry.inspectorFloating);
            _inputs.inspector->show();
            // The floating inspector stands over the pinned pane too.
            _inputs.inspector->raise();
        } else {
            _inputs.inspector->hide();
        }
    }
}

} // namespace zembra
