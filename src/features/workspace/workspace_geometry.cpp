/*
 * Computes pane rectangles from sizes alone, keeping no state between calls. Widths are worked out
 * in doubles by the small width functions, which mostly go through clampWidth, and become whole
 * pixels only when a layout function builds its rectangles. layoutEditorMode splits the content
 * into library pane, handle and shell; layoutShell then divides a shell size, settling the
 * inspector first because the pinned pane is measured against the area left over.
 */
#include "features/workspace/workspace_geometry.h"

#include <algorithm>
#include <cmath>

namespace zembra::workspace_geometry {

namespace {

// Negative widths become 0 before rounding, so no pane gets a negative size.
int pixels(double value)
{
    return int(std::lround(std::max(0.0, value)));
}

} // namespace

double clampWidth(double value, double low, double high)
{
    // std::clamp is undefined when low exceeds high, so high is raised to low first and the lower
    // bound wins: clampWidth(300, 340, 200) gives 340.
    return std::clamp(value, low, std::max(low, high));
}

double libraryPaneWidth(double preferred, double contentWidth)
{
    // With 700 of content the editor's reserve leaves 280, so a preferred 300 shows as 280. With
    // 600 it would leave 180, and the pane's minimum of 240 wins.
    const double upper = std::max(libraryPaneMinWidth,
                                  std::min(libraryPaneMaxWidth, contentWidth - libraryPaneEditorReserve));
    return clampWidth(preferred, libraryPaneMinWidth, upper);
}

double libraryPaneWidthAfterDrag(double preferred, double dx)
{
    return clampWidth(preferred + dx, libraryPaneMinWidth, libraryPaneMaxWidth);
}

double dockedPinnedWidth(double preferred, double shellWidth)
{
    return clampWidth(preferred, pinnedPaneMinWidth,
                      std::max(pinnedPaneMinWidth, shellWidth - pinnedPaneEditorReserve));
}

double pinnedPaneWidthAfterDrag(double preferred, double dx)
{
    // The handle is on the pane's left edge, so dx is subtracted: 460 dragged by -40 becomes 500.
    return clampWidth(preferred - dx, pinnedPaneMinWidth, pinnedPaneMaxWidth);
}

double floatingPinnedWidth(double shellWidth)
{
    return std::min(floatingPinnedFactor * shellWidth, floatingPinnedMaxWidth);
}

double floatingInspectorWidth(double shellWidth)
{
    return std::min(floatingInspectorFactor * shellWidth, floatingInspectorMaxWidth);
}

EditorModeGeometry layoutEditorMode(QSize content, bool structurePanelShown, double preferredLibraryWidth)
{
    EditorModeGeometry geometry;
    const int height = content.height();
    int x = 0;
    if (structurePanelShown) {
        const int library = pixels(libraryPaneWidth(preferredLibraryWidth, content.width()));
        geometry.libraryPane = QRect(0, 0, library, height);
        geometry.libraryHandle = QRect(library, 0, resizeHandleWidth, height);
        x = library + resizeHandleWidth;
    }
    // A preferred 300 in 1200 of content puts the handle at 300 and the shell at 307, 893 wide.
    geometry.shell = QRect(x, 0, std::max(0, content.width() - x), height);
    return geometry;
}

ShellGeometry layoutShell(QSize shell, bool hasPinned, double preferredPinnedWidth, bool inspectorShown,
                          ShellMinimums minimums)
{
    ShellGeometry geometry;
    const int w = shell.width();
    const int h = shell.height();
    QRect editorArea(0, 0, w, h); // the editor with a docked pinned pane beside it
    if (inspectorShown && !hasPinned && w >= inspectorDockMinShellWidth) {
        editorArea.setWidth(w - dividerWidth - inspectorDockedWidth);
        // QRect::right() is left + width - 1, hence the + 1. A shell of 1000 gives an editor of
        // 669, the divider at 669 and the inspector at 670.
        geometry.inspectorDivider = QRect(editorArea.right() + 1, 0, dividerWidth, h);
        geometry.inspector = QRect(editorArea.width() + dividerWidth, 0, inspectorDockedWidth, h);
    } else if (inspectorShown) {
        const int width = pixels(floatingInspectorWidth(w));
        geometry.inspector = QRect(w - width, 0, width, h);
        geometry.inspectorFloating = true;
    }

    geometry.editor = editorArea;
    if (hasPinned) {
        const int areaWidth = editorArea.width();
        const double pinnedLeast = std::max(pinnedPaneMinWidth, double(minimums.pinned));
        // What the pane may take and still leave the editor its minimum.
        const double roomBesideEditor = areaWidth - resizeHandleWidth - minimums.editor;
        if (areaWidth >= pinnedDockMinShellWidth && roomBesideEditor >= pinnedLeast) {
            // Both limits hold the pane back: at 1000 with an editor minimum of 600, the limits
            // are 580 and 393, so a preferred 460 becomes 393 and the editor keeps 600.
            const double upper = std::min(areaWidth - pinnedPaneEditorReserve, roomBesideEditor);
            const int pinned = pixels(clampWidth(preferredPinnedWidth, pinnedLeast, upper));
            const int editor = std::max(0, areaWidth - pinned - resizeHandleWidth);
            geometry.editor = QRect(0, 0, editor, h);
            geometry.pinnedHandle = QRect(editor, 0, resizeHandleWidth, h);
            geometry.pinned = QRect(editor + resizeHandleWidth, 0, pinned, h);
        } else {
            const int pinned = pixels(floatingPinnedWidth(areaWidth));
            // geometry.editor keeps the whole area here, since a floating pane covers it instead
            // of narrowing it.
            geometry.pinned = QRect(areaWidth - pinned, 0, pinned, h);
            geometry.pinnedFloating = true;
        }
    }
    return geometry;
}

QRect layoutFocusEditor(QSize area)
{
    const int width = std::min(area.width(), focusEditorMaxWidth);
    return QRect((area.width() - width) / 2, 0, width, area.height());
}

} // namespace zembra::workspace_geometry
