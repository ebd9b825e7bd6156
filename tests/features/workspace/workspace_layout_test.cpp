/*
 * Checks how the workspace divides its width, first as plain arithmetic and then on real widgets.
 * The WorkspaceGeometry tests pass widths to free functions and compare the returned numbers and
 * rectangles, so they need no window. The WorkspaceBodyLayout tests hand four bare widgets to a
 * body through an inputs struct, show it, let Qt process the pending events and read back where
 * each pane landed. Both halves expect the same figures: a 1100 wide window leaves the shell 736,
 * where a pinned pane floats at x 276. A change to a width constant or threshold therefore shows
 * up in both.
 */
#include "features/workspace/editor_workspace_shell.h"
#include "features/workspace/pane_resize_handle.h"
#include "features/workspace/workspace_rail.h"
#include "features/workspace/workspace_geometry.h"
#include "features/workspace/zembra_workspace_body.h"
#include "support/event_wait.h"

#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QVariantAnimation>
#include <gtest/gtest.h>

using namespace zembra;
using namespace zembra::workspace_geometry;

namespace {

// A window of width X leaves X - 57 beside the rail and its divider.
constexpr int besideRail(int windowWidth)
{
    return windowWidth - railWidth - dividerWidth;
}

} // namespace

// The preferred width is held between 240 and 440, and also to the content width less 420. The
// lower limit wins when these conflict: at 600 the room left is 180, yet the pane stays 240 wide.
TEST(WorkspaceGeometry, TheLibraryPaneIsBoundedByItsLimitsAndByTheRoomLeftForTheEditor)
{
    const struct {
        double preferred;
        double contentWidth;
        double shown;
    } cases[] = {
        {300, besideRail(1100), 300}, // W = 1043
        {440, 600, 240},              // upper bound max(240, min(440, 180))
        {100, 1400, 240},
        {900, 2000, 440},
        {400, 780, 360},              // W - 420
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.contentWidth);
        EXPECT_DOUBLE_EQ(libraryPaneWidth(c.preferred, c.contentWidth), c.shown);
    }
    // A drag adds its distance to the starting width and then clamps: 300 + 500 = 800 becomes 440,
    // and 300 - 500 = -200 becomes 240. No content width is passed, so the room for the editor
    // plays no part here.
    EXPECT_DOUBLE_EQ(libraryPaneWidthAfterDrag(300, 500), 440);
    EXPECT_DOUBLE_EQ(libraryPaneWidthAfterDrag(300, -500), 240);
    EXPECT_DOUBLE_EQ(libraryPaneWidthAfterDrag(300, 25), 325);
}

TEST(WorkspaceGeometry, TheShellDocksOrFloatsThePinnedPaneAndTheInspectorByItsWidth)
{
    // An empty optional means the pane is not laid out at all. Panes sit against the right edge: a
    // floating one leaves the editor the full shell, a docked one takes its width plus 7 for the
    // handle, or plus 1 for the inspector's divider. The inspector is 330 wide docked and up to
    // 340 floating; in a 300 wide shell it keeps 36 free on the left and shrinks to 264.
    const struct {
        const char *name;
        QSize shell;
        bool pinned;
        bool inspector;
        std::optional<QRect> pinnedRect;
        bool pinnedFloating;
        std::optional<QRect> inspectorRect;
        bool inspectorFloating;
        QRect editor;
    } cases[] = {
        // 1,100 wide window: the shell gets 1043 - 300 - 7 = 736, below 780.
        {"pinned floats at 736", {736, 700}, true, false, QRect(276, 0, 460, 700), true, std::nullopt, false,
         QRect(0, 0, 736, 700)},
        {"pinned docks at 900", {900, 700}, true, false, QRect(900 - 460, 0, 460, 700), false, std::nullopt, false,
         QRect(0, 0, 900 - 460 - 7, 700)},
        {"pinned bounded by w - 420", {800, 700}, true, false, QRect(420, 0, 380, 700), false, std::nullopt, false,
         QRect(0, 0, 413, 700)},
        {"inspector docks at 1000", {1000, 700}, false, true, std::nullopt, false, QRect(670, 0, 330, 700), false,
         QRect(0, 0, 669, 700)},
        {"inspector floats over a pinned pane", {1000, 700}, true, true, QRect(1000 - 460, 0, 460, 700), false,
         QRect(660, 0, 340, 700), true, QRect(0, 0, 1000 - 460 - 7, 700)},
        {"inspector floats below 980", {979, 700}, false, true, std::nullopt, false, QRect(979 - 340, 0, 340, 700),
         true, QRect(0, 0, 979, 700)},
        {"narrow inspector", {300, 500}, false, true, std::nullopt, false, QRect(36, 0, 264, 500), true,
         QRect(0, 0, 300, 500)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const ShellGeometry g = layoutShell(c.shell, c.pinned, pinnedPaneDefaultWidth, c.inspector);
        EXPECT_EQ(g.editor, c.editor);
        EXPECT_EQ(g.pinned, c.pinnedRect);
        EXPECT_EQ(g.pinnedFloating, c.pinnedFloating);
        // The handle exists only beside a docked pane, as a floating one shares no edge with the
        // editor to drag.
        EXPECT_EQ(g.pinnedHandle.has_value(), c.pinned && !c.pinnedFloating);
        EXPECT_EQ(g.inspector, c.inspectorRect);
        EXPECT_EQ(g.inspectorFloating, c.inspectorFloating);
        EXPECT_EQ(g.inspectorDivider.has_value(), c.inspector && !c.inspectorFloating);
    }
}

// With explicit minimums the pane docks once editor minimum + 7 + pane minimum fit: 600 + 7 + 380
// = 987 docks, 986 floats. A docked pane gets its preferred 460, cut to what the editor can spare
// (1100 - 7 - 700 = 393) and raised to its own minimum (500).
TEST(WorkspaceGeometry, ThePinnedPaneDocksOnlyWhereBothEditorsKeepTheirMinimum)
{
    const struct {
        const char *name;
        int shell;
        ShellMinimums minimums;
        bool floating;
        int pinnedWidth;
    } cases[] = {
        // The default window (1200 wide) leaves the shell 836.
        {"the default window floats it", 836, {600, 380}, true, 460},
        {"just room for both", 600 + 7 + 380, {600, 380}, false, 380},
        {"one pixel short", 600 + 7 + 380 - 1, {600, 380}, true, 460},
        {"the preferred width where there is room", 1400, {600, 380}, false, 460},
        {"the editor's minimum bounds the pane", 1100, {700, 340}, false, 393},
        {"the pane's minimum above its preference", 1400, {600, 500}, false, 500},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const ShellGeometry g = layoutShell({c.shell, 700}, true, pinnedPaneDefaultWidth, false, c.minimums);
        // Stops the test here if there is no pane, because the width below is read through the
        // optional.
        ASSERT_TRUE(g.pinned);
        EXPECT_EQ(g.pinnedFloating, c.floating);
        EXPECT_EQ(g.pinned->width(), c.pinnedWidth);
        if (!c.floating) {
            EXPECT_GE(g.editor.width(), c.minimums.editor);
            // Editor, handle and pane must fill the shell exactly, with no gap or overlap.
            EXPECT_EQ(g.editor.width() + resizeHandleWidth + g.pinned->width(), c.shell);
        }
    }
}

TEST(WorkspaceGeometry, DraggingThePinnedHandleLeftWidensThePaneWithinItsBounds)
{
    // The handle is on the pane's left edge, so the distance is subtracted, opposite to the
    // library pane: 460 + 500 = 960 is capped at 680, and 460 - 500 = -40 is raised to 340.
    EXPECT_DOUBLE_EQ(pinnedPaneWidthAfterDrag(460, -500), 680);
    EXPECT_DOUBLE_EQ(pinnedPaneWidthAfterDrag(460, 500), 340);
    EXPECT_DOUBLE_EQ(pinnedPaneWidthAfterDrag(460, -40), 500);
    // The stored 680 is shown at most at w - 420.
    EXPECT_DOUBLE_EQ(dockedPinnedWidth(680, 900), 480);
    EXPECT_DOUBLE_EQ(dockedPinnedWidth(680, 1400), 680);
}

TEST(WorkspaceGeometry, FocusModeCentresTheEditorAtMost980Wide)
{
    // The spare width is split evenly: (1400 - 980) / 2 = 210. Below 980 the editor takes the
    // whole width from x 0.
    EXPECT_EQ(layoutFocusEditor({1400, 800}), QRect(210, 0, 980, 800));
    EXPECT_EQ(layoutFocusEditor({900, 700}), QRect(0, 0, 900, 700));
}

// The widgets lay themselves out by these rules when they are resized.
class WorkspaceBodyLayout : public ::testing::Test
{
protected:
    void SetUp() override
    {
        body.resize(1100, 800);
        // The body is the Qt parent of all four, so they are freed with it even when a test never
        // passes one of them in.
        editor = new QWidget(&body);
        inspector = new QWidget(&body);
        library = new QWidget(&body);
        pinned = new QWidget(&body);
    }

    ZembraWorkspaceBodyInputs inputs(bool withPinned, bool inspectorShown)
    {
        ZembraWorkspaceBodyInputs in;
        in.editorPane = editor;
        in.inspector = inspector;
        in.libraryPane = library;
        in.inspectorShown = inspectorShown;
        // A null pointer stands for no pinned section, whereas the inspector is always supplied
        // and switched by its flag.
        in.pinnedPane = withPinned ? pinned : nullptr;
        BookNode chapter;
        chapter.id = 1;
        in.selectedNode = chapter;
        return in;
    }

    // Maps through whatever parents lie between, so panes nested in the shell and direct children
    // of the body compare in the same coordinates.
    QRect inBody(QWidget *widget) const { return QRect(widget->mapTo(&body, QPoint(0, 0)), widget->size()); }

    ZembraWorkspaceBody body;
    QWidget *editor;
    QWidget *inspector;
    QWidget *library;
    QWidget *pinned;
};

TEST_F(WorkspaceBodyLayout, A1100WideWindowFloatsThePinnedSectionOverTheEditor)
{
    body.setInputs(inputs(true, false));
    body.show();
    QApplication::processEvents();

    EXPECT_EQ(inBody(library), QRect(57, 0, 300, 800));
    EXPECT_EQ(inBody(body.shell()), QRect(57 + 300 + 7, 0, 736, 800));
    EXPECT_EQ(inBody(editor), QRect(364, 0, 736, 800));
    EXPECT_EQ(inBody(pinned), QRect(364 + 276, 0, 460, 800));
    EXPECT_FALSE(body.shell()->pinnedHandle()->isVisible());
}

TEST_F(WorkspaceBodyLayout, TheInspectorDocksOnAWideWindowAndFloatsBesideAPinnedPane)
{
    // Rail and divider 57, library pane 300 and handle 7 take 364 of the width, which leaves 1000.
    body.resize(1364, 800); // the shell gets 1000
    body.setInputs(inputs(false, true));
    body.show();
    QApplication::processEvents();
    EXPECT_EQ(inBody(inspector), QRect(364 + 670, 0, 330, 800));
    EXPECT_EQ(inBody(editor).width(), 669);

    // The window keeps its size; adding the pinned pane alone turns the docked 330 wide inspector
    // into a floating 340 wide one.
    body.setInputs(inputs(true, true));
    QApplication::processEvents();
    EXPECT_EQ(inBody(inspector), QRect(364 + 660, 0, 340, 800));
    EXPECT_EQ(inBody(pinned), QRect(364 + 540, 0, 460, 800));
    EXPECT_TRUE(body.shell()->pinnedHandle()->isVisible());
}

TEST_F(WorkspaceBodyLayout, AFloatingPaneIsInPlaceAtOnceAndRisesToItsElevation)
{
    body.resize(1364, 800); // the shell gets 1000: the inspector docks
    body.setInputs(inputs(false, true));
    body.show();
    QApplication::processEvents();
    EXPECT_EQ(inspector->graphicsEffect(), nullptr);

    // Narrower: the inspector floats, at its place and size at once.
    body.resize(1100, 800);
    QApplication::processEvents();
    // The shell is now 736 wide, under the 980 the inspector needs to dock. The geometry is
    // checked before waiting for the animation, since only the shadow may be animated.
    EXPECT_EQ(inBody(inspector), QRect(364 + 736 - 340, 0, 340, 800));
    EXPECT_TRUE(inspector->isVisible());
    auto *shadow = qobject_cast<QGraphicsDropShadowEffect *>(inspector->graphicsEffect());
    ASSERT_NE(shadow, nullptr);
    auto *rise = shadow->findChild<QVariantAnimation *>(QStringLiteral("FloatingPaneRise"));
    ASSERT_NE(rise, nullptr);
    EXPECT_EQ(rise->duration(), EditorWorkspaceShell::raiseDurationMs);
    // Only the shadow is on its way (unless a slow machine let it arrive).
    if (rise->state() == QAbstractAnimation::Running) {
        EXPECT_LT(shadow->blurRadius(), 2.0 * workspace_geometry::floatingElevation);
    }
    // Clicks go to the pane while it rises.
    EXPECT_EQ(body.childAt(inBody(inspector).center()), inspector);

    // The shadow's final values hold only once the animation has stopped, so a timeout ends the
    // test here.
    ASSERT_TRUE(test::waitUntil([&] { return rise->state() == QAbstractAnimation::Stopped; }))
        << "the pane rises in " << EditorWorkspaceShell::raiseDurationMs << " ms";
    EXPECT_DOUBLE_EQ(shadow->blurRadius(), 2.0 * workspace_geometry::floatingElevation);
    EXPECT_DOUBLE_EQ(shadow->yOffset(), workspace_geometry::floatingElevation / 3.0);

    // Docked again, it casts no shadow.
    body.resize(1364, 800);
    QApplication::processEvents();
    // Removing an effect from a widget deletes it, so the shadow and rise pointers must not be
    // used from here on.
    EXPECT_EQ(inspector->graphicsEffect(), nullptr);
}

TEST_F(WorkspaceBodyLayout, FocusModeShowsTheEditorAloneOrAnEmptyAreaForAFolder)
{
    auto in = inputs(true, true);
    in.focusMode = true;
    body.resize(1400, 800);
    body.setInputs(in);
    body.show();
    QApplication::processEvents();
    EXPECT_EQ(inBody(editor), QRect(210, 0, 980, 800));
    // The cast gives the list a single element type, which the range loop needs to deduce it.
    for (QWidget *hidden : {static_cast<QWidget *>(body.rail()), library, inspector, pinned})
        EXPECT_FALSE(hidden->isVisible());

    in.selectedNode->nodeType = BookNodeType::folder;
    body.setInputs(in);
    QApplication::processEvents();
    EXPECT_FALSE(editor->isVisible());
    EXPECT_TRUE(body.folderArea()->isVisible());
    // The folder area fills the body; the 980 limit applies to the editor alone.
    EXPECT_EQ(body.folderArea()->geometry(), QRect(0, 0, 1400, 800));

    // Leaving focus mode shows the mode as it was.
    in.focusMode = false;
    in.selectedNode->nodeType = BookNodeType::chapter;
    body.setInputs(in);
    QApplication::processEvents();
    EXPECT_TRUE(body.rail()->isVisible());
    EXPECT_TRUE(editor->isVisible());
}

TEST_F(WorkspaceBodyLayout, FocusModeEnteredBeforeTheWindowIsShownKeepsTheEditorInPlace)
{
    // Laid out while hidden, the shell keeps a resize pending; taking a
    // picture of the window delivers it once the editor has left the shell.
    body.setAttribute(Qt::WA_DontShowOnScreen);
    body.resize(1400, 800);
    auto in = inputs(false, true);
    // The order matters: the first call puts the editor in the shell, the second takes it out
    // while the shell's resize is still pending. The shell would be 1036 wide with the inspector
    // docked, so a late layout of the editor there would make it 705 wide instead of 980.
    body.setInputs(in);
    in.focusMode = true;
    body.setInputs(in);
    body.show();
    QApplication::processEvents();
    body.grab();
    EXPECT_EQ(editor->parentWidget(), &body);
    EXPECT_EQ(inBody(editor), QRect(210, 0, 980, 800));
    EXPECT_TRUE(editor->isVisible());
}

TEST_F(WorkspaceBodyLayout, ANarrowContentAreaKeepsTheLibraryPaneAtItsMinimum)
{
    body.resize(657, 600); // W = 600
    // The stored 440 is cut to 600 - 420 = 180 and then raised to the 240 minimum, as in the
    // geometry table, but here through the real widget.
    auto in = inputs(false, false);
    in.libraryPaneWidth = 440;
    body.setInputs(in);
    body.show();
    QApplication::processEvents();
    EXPECT_EQ(library->width(), 240);
}
