#pragma once

#include <QRect>
#include <QSize>

#include <optional>

namespace zembra {

// The measures of the workspace body and of the editor mode's panes, in
// logical pixels, and the arithmetic that places the panes for a width. The
// widgets lay themselves out from these answers, so the rules can be checked
// without a window.
namespace workspace_geometry {

inline constexpr int railWidth = 56;
inline constexpr int dividerWidth = 1;
inline constexpr int resizeHandleWidth = 7;
inline constexpr int focusEditorMaxWidth = 980;

// The library pane: the stored preference stays within these bounds; the
// shown width also leaves the editor at least libraryEditorReserve.
inline constexpr double libraryPaneMinWidth = 240;
inline constexpr double libraryPaneMaxWidth = 440;
inline constexpr double libraryPaneEditorReserve = 420;
inline constexpr double libraryPaneDefaultWidth = 300;

// The pinned section docks beside the editor from this shell width on, and
// floats over the editor's right edge below it.
inline constexpr int pinnedDockMinShellWidth = 780;
inline constexpr double pinnedPaneMinWidth = 340;
inline constexpr double pinnedPaneMaxWidth = 680;
inline constexpr double pinnedPaneEditorReserve = 420;
inline constexpr double pinnedPaneDefaultWidth = 460;
inline constexpr double floatingPinnedFactor = 0.9;
inline constexpr double floatingPinnedMaxWidth = 460;

// The inspector docks at a fixed width when there is room and no pinned
// section; otherwise it floats.
inline constexpr int inspectorDockMinShellWidth = 980;
inline constexpr int inspectorDockedWidth = 330;
inline constexpr double floatingInspectorFactor = 0.88;
inline constexpr double floatingInspectorMaxWidth = 340;

inline constexpr int floatingElevation = 10;
inline constexpr int floatingAnimationMs = 200;

double clampWidth(double value, double low, double high);

// The library pane's shown width for the content width beside the rail.
double libraryPaneWidth(double preferred, double contentWidth);
// The preference after its handle was dragged by dx.
double libraryPaneWidthAfterDrag(double preferred, double dx);

// The docked pinned pane's width for the shell's width.
double dockedPinnedWidth(double preferred, double shellWidth);
// Dragging the pinned handle to the left widens the pane.
double pinnedPaneWidthAfterDrag(double preferred, double dx);
double floatingPinnedWidth(double shellWidth);
double floatingInspectorWidth(double shellWidth);

// Where the editor mode puts the library pane, its handle and the shell.
struct EditorModeGeometry
{
    std::optional<QRect> libraryPane;
    std::optional<QRect> libraryHandle;
    QRect shell;
};

EditorModeGeometry layoutEditorMode(QSize content, bool structurePanelShown, double preferredLibraryWidth);

// Where the shell puts the editor, the pinned section and the inspector.
// Floating panes overlap the editor (and the inspector overlaps the pinned
// pane); docked ones stand beside it with their handle or divider.
struct ShellGeometry
{
    QRect editor;
    std::optional<QRect> pinned;
    std::optional<QRect> pinnedHandle;
    bool pinnedFloating = false;
    std::optional<QRect> inspector;
    std::optional<QRect> inspectorDivider;
    bool inspectorFloating = false;
};

// The narrowest the editor and the pinned pane go with their controls whole.
// The pinned pane docks only where both keep theirs (and the editor at
// least pinnedPaneEditorReserve); otherwise it floats.
struct ShellMinimums
{
    int editor = 0;
    int pinned = 0;
};

ShellGeometry layoutShell(QSize shell, bool hasPinned, double preferredPinnedWidth, bool inspectorShown,
                          ShellMinimums minimums = {});

// Focus mode: the editor alone, centred, at most focusEditorMaxWidth wide.
QRect layoutFocusEditor(QSize area);

} // namespace workspace_geometry
} // namespace zembra
