// The enabled states of the editor pane's toolbars, status bar and zoom, and
// of the inspector's tabs and the link picker, from the pane's inputs and
// the commands its buttons are bound to.
#include "features/editor/editor_details_panel.h"
#include "features/editor/editor_navigation_toolbar.h"
#include "features/editor/editor_pane.h"
#include "features/editor/editor_status_bar.h"
#include "features/editor/editor_text_metrics.h"
#include "features/editor/editor_text_model.h"
#include "features/editor/editor_text_zoom_control.h"
#include "features/editor/formatting_toolbar.h"
#include "features/editor/formatting_toolbar_menu.h"
#include "features/editor/planning_links_picker_dialog.h"
#include "ui_kit/workspace_empty_state.h"
#include "l10n/app_localizations.h"
#include "l10n/icon_button.h"
#include "session/command_registry.h"
#include "session/workspace_command_ids.h"
#include "theme/app_theme.h"

#include <QApplication>
#include <QCheckBox>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QTextEdit>
#include "features/editor/visual/manuscript_visual_editor.h"
#include "support/theme_for_test.h"
#include "support/warning_log.h"
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

using namespace zembra;

namespace {

// Every field follows from the id, so a test can predict what is shown: version 2 is labelled
// "Draft 2" and has 20 words.
NodeVersion version(qint64 id, bool locked = false)
{
    NodeVersion v;
    v.id = id;
    v.label = QStringLiteral("Draft %1").arg(id);
    v.locked = locked;
    v.createdAt = id;
    v.wordCount = 10 * id;
    return v;
}

// An anchor text without a start makes a comment whose place in the text is lost. With a start the
// end is three further on, whatever the text: a start of 4 gives 4 to 7.
VersionComment comment(qint64 id, bool resolved, std::optional<QString> anchor = std::nullopt,
                       std::optional<qint64> start = std::nullopt)
{
    VersionComment c;
    c.id = id;
    c.body = QStringLiteral("Comment %1").arg(id);
    c.resolved = resolved;
    c.anchorText = anchor;
    c.anchorStart = start;
    c.anchorEnd = start ? std::optional<qint64>(*start + 3) : std::nullopt;
    return c;
}

// An empty summary argument leaves the item's summary unset instead of storing an empty string.
PlanningItem item(qint64 id, PlanningItemType type, const QString &name, const QString &summary = {})
{
    PlanningItem p;
    p.id = id;
    p.type = type;
    p.name = name;
    if (!summary.isEmpty())
        p.summary = summary;
    return p;
}

// The pane's display values as a test sees them.
class RecordingPaneActions : public EditorPaneActions
{
public:
    // Keeps the last value asked for; an empty optional means that no menu entry has set one.
    void setLineHeight(double value) override { lineHeight = value; }

    std::optional<double> lineHeight;
};

// The commands the pane's buttons are bound to, each registered, shown and
// enabled; a run is recorded by id.
class PaneCommands : public CommandRegistry
{
public:
    // Each command gets its id as its text too, so any other wording on a button or entry comes
    // from the toolbar or from a later setText().
    PaneCommands()
    {
        namespace pane = editor_pane_commands;
        for (const char *id :
             {command_ids::previousNode, command_ids::nextNode, pane::enterFocusMode, command_ids::compareVersions,
              command_ids::checkSection, command_ids::reviseSectionWithAi, command_ids::exportSectionForAi,
              command_ids::importSectionFromAi, command_ids::createVersion, command_ids::toggleVersionLock,
              pane::togglePinned, pane::showOnIdeaMap, pane::openContinuousEditor, pane::addToCollection,
              pane::toggleInspector, command_ids::insertProjectImage, command_ids::copySectionAsText,
              command_ids::addVersionComment, pane::toggleComments}) {
            const QString name = QString::fromLatin1(id);
            // The name is captured by value because the loop's variable is gone by the time the
            // command runs.
            add(name, name, [this, name]() { ran << name; });
        }
        // An action that is not checkable never reports itself as checked, so the pin button could
        // not show as selected.
        find(QString::fromLatin1(pane::togglePinned))->setCheckable(true);
    }
    QAction *action(const char *id) const { return find(QString::fromLatin1(id)); }

    QStringList ran;
};

// The inspector's actions; a test reads which versions were locked.
class RecordingInspectorActions : public EditorInspectorActions
{
public:
    void setTab(EditorInspectorTab) override {}
    void close() override {}
    void selectVersion(const NodeVersion &) override {}
    void renameVersion(const NodeVersion &) override {}
    void duplicateVersion(const NodeVersion &) override {}
    void deleteVersion(const NodeVersion &) override {}
    // The only action that leaves a trace; the others have to exist for the interface but do
    // nothing.
    void toggleVersionLock(const NodeVersion &v) override { locked.push_back(v.id); }
    void addVersionComment() override {}
    void selectCommentAnchor(const VersionComment &) override {}
    void editComment(const VersionComment &) override {}
    void toggleCommentResolved(const VersionComment &) override {}
    void deleteComment(const VersionComment &) override {}
    void openPlanningItem(const PlanningItem &) override {}
    void managePlanningLinks(PlanningItemType) override {}
    void removePlanningLink(const PlanningItem &) override {}

    std::vector<qint64> locked;
};

// Shared by all tests that use the plain inputs, so what it records carries over between them. A
// test that reads a recorded value makes its own object.
RecordingPaneActions &defaultActions()
{
    static RecordingPaneActions actions;
    return actions;
}

// Made once and kept to the end: actions outlive no application.
PaneCommands &defaultCommands()
{
    // The object is reached through a static pointer and never deleted, so its actions are not
    // torn down at exit after the application object has gone.
    static PaneCommands *commands = new PaneCommands;
    return *commands;
}

// A section with two versions, the second current, with its actions.
EditorPaneInputs paneInputs()
{
    // The usual starting point: an editable section, unlocked and saved. Tests change single
    // fields of it. The actions and commands are plain pointers, so whatever replaces them must
    // outlive the pane.
    EditorPaneInputs in;
    in.canEdit = true;
    in.versions = {version(1), version(2)};
    in.currentVersionId = 2;
    in.actions = &defaultActions();
    in.commands = &defaultCommands();
    return in;
}

// One flag covers the formatting buttons, the menus and whether the two text fields can be written
// in, because these must change together.
struct Expected
{
    bool format;
    const char *saveText;
};

} // namespace

// Formatting needs both an editable section and an unlocked version. The save chip shows the lock
// in place of the save state.
TEST(EditorPane, TheTextAndTheFormattingFollowTheSelectionAndTheLock)
{
    const struct {
        const char *name;
        std::function<void(EditorPaneInputs &)> change;
        Expected expected;
    } cases[] = {
        {"editable section", [](EditorPaneInputs &) {}, {true, "Saved"}},
        {"folder selected",
         [](EditorPaneInputs &in) {
             // A folder has no text, so the versions and the current id go along with the right to
             // edit.
             in.canEdit = false;
             in.versions.clear();
             in.currentVersionId.reset();
         },
         {false, "Saved"}},
        {"locked version",
         [](EditorPaneInputs &in) {
             // The lock is set on the pane and on the version itself, to keep the two in agreement
             // as for a real locked version.
             in.currentVersionLocked = true;
             in.versions[1].locked = true;
         },
         {false, "Locked"}},
        {"single version",
         [](EditorPaneInputs &in) {
             // Version 2 stays the current one, so having a single version must not affect
             // formatting; the unsaved state gives "Editing".
             in.versions = {version(2)};
             in.saved = false;
         },
         {true, "Editing"}},
        {"saving", [](EditorPaneInputs &in) { in.saving = true; }, {true, "Saving"}},
    };
    // One pane goes through all rows, so each refresh must also undo the row before: after "locked
    // version" the formatting has to come back.
    EditorPane pane(paneInputs());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EditorPaneInputs in = paneInputs();
        c.change(in);
        pane.refresh(in);
        FormattingToolbar *bar = pane.formattingToolbar();
        for (const char *name : {"FormatBold", "FormatItalic", "FormatLink", "FormatDivider", "FormatTable",
                                 "FormatClear"})
            EXPECT_EQ(bar->button(QString::fromLatin1(name))->isEnabled(), c.expected.format) << name;
        for (const char *name : {"FormatTextStyles", "FormatLists", "FormatAlignment", "FormatColors"})
            EXPECT_EQ(bar->menu(QString::fromLatin1(name))->isEnabled(), c.expected.format) << name;
        EXPECT_EQ(pane.statusBar()->saveChip()->text(), QString::fromLatin1(c.expected.saveText));
        EXPECT_EQ(pane.bodyField()->isReadOnly(), !c.expected.format);
        EXPECT_EQ(pane.titleField()->isReadOnly(), !c.expected.format);
        // The title is disabled only when there is nothing to edit. Under a lock it stays enabled
        // but read-only.
        EXPECT_EQ(pane.titleField()->isEnabled(), in.canEdit);
        // The spacing menus are always there.
        EXPECT_TRUE(bar->menu(QStringLiteral("ParagraphSpacingMenu"))->isEnabled());
        EXPECT_TRUE(bar->menu(QStringLiteral("LineSpacingMenu"))->isEnabled());
    }
}

// The pane is refreshed only once here, near the end, so everything before that must reach the
// buttons through their actions.
TEST(EditorPane, ButtonsAndAiEntriesFollowTheirCommandsAndAPressTriggersOnce)
{
    // This test hides, disables and renames actions, so it uses its own registry and not the one
    // shared with other tests.
    PaneCommands commands;
    EditorPaneInputs in = paneInputs();
    in.commands = &commands;
    EditorPane pane(in);
    pane.show();
    EditorNavigationToolbar *nav = pane.navigationToolbar();
    FormattingToolbar *bar = pane.formattingToolbar();

    // Hidden and disabled actions hide and disable their buttons at once,
    // without a redraw of the pane.
    commands.action(command_ids::checkSection)->setVisible(false);
    commands.action(editor_pane_commands::showOnIdeaMap)->setVisible(false);
    commands.action(command_ids::compareVersions)->setEnabled(false);
    commands.action(command_ids::copySectionAsText)->setEnabled(false);
    // Two of the three AI commands are hidden, which leaves one entry, and the menu button must
    // stay as long as any entry does.
    for (const char *id : {command_ids::reviseSectionWithAi, command_ids::importSectionFromAi})
        commands.action(id)->setVisible(false);
    EXPECT_FALSE(nav->button(QStringLiteral("EditorCheckSection"))->isVisibleTo(&pane));
    EXPECT_FALSE(nav->button(QStringLiteral("EditorShowInIdeaMap"))->isVisibleTo(&pane));
    EXPECT_TRUE(nav->button(QStringLiteral("EditorEditWithChildren"))->isVisibleTo(&pane));
    EXPECT_FALSE(nav->button(QStringLiteral("EditorCompareVersions"))->isEnabled());
    EXPECT_FALSE(bar->button(QStringLiteral("CopySectionAsText"))->isEnabled());
    EXPECT_TRUE(nav->aiMenuButton()->isVisibleTo(&pane));
    // The action was registered with its id as text, so "Export for AI" shows that the menu words
    // its entries itself.
    const QList<QAction *> entries = nav->aiMenuButton()->menu()->actions();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0]->text(), QStringLiteral("Export for AI"));
    entries[0]->trigger();
    EXPECT_EQ(commands.ran, QStringList{QString::fromLatin1(command_ids::exportSectionForAi)});
    // With the last AI command hidden the menu would be empty, so its button goes too.
    commands.action(command_ids::exportSectionForAi)->setVisible(false);
    EXPECT_FALSE(nav->aiMenuButton()->isVisibleTo(&pane));

    // A click triggers the bound action once; a disabled one runs nothing.
    const struct {
        QWidget *button;
        const char *id;
    } presses[] = {
        {nav->button(QStringLiteral("EditorPreviousItem")), command_ids::previousNode},
        {nav->button(QStringLiteral("EditorFocusMode")), editor_pane_commands::enterFocusMode},
        {nav->button(QStringLiteral("EditorNewVersion")), command_ids::createVersion},
        {nav->button(QStringLiteral("EditorDetailsPanel")), editor_pane_commands::toggleInspector},
        {bar->button(QStringLiteral("InsertImage")), command_ids::insertProjectImage},
        {bar->button(QStringLiteral("ToggleComments")), editor_pane_commands::toggleComments},
    };
    for (const auto &press : presses) {
        SCOPED_TRACE(press.id);
        // Cleared before every press, so that the comparison sees the runs of this click alone.
        commands.ran.clear();
        QTest::mouseClick(press.button, Qt::LeftButton);
        EXPECT_EQ(commands.ran, QStringList{QString::fromLatin1(press.id)});
    }
    commands.ran.clear();
    // Comparing was disabled above, and a click on its button must not reach the command.
    QTest::mouseClick(nav->button(QStringLiteral("EditorCompareVersions")), Qt::LeftButton);
    EXPECT_TRUE(commands.ran.isEmpty());

    // The lock and pin buttons say what their owner's actions say, and the
    // pin shows selected while its action is checked.
    commands.setText(QString::fromLatin1(command_ids::toggleVersionLock), QStringLiteral("Unlock current version"));
    // The tooltip is taken from the action's text, so whoever owns the command decides between the
    // two wordings.
    commands.setText(QString::fromLatin1(editor_pane_commands::togglePinned), QStringLiteral("Unpin current section"));
    commands.action(editor_pane_commands::togglePinned)->setChecked(true);
    EXPECT_EQ(nav->button(QStringLiteral("EditorToggleLock"))->englishTooltip(),
              QStringLiteral("Unlock current version"));
    EXPECT_EQ(nav->button(QStringLiteral("EditorTogglePin"))->englishTooltip(), QStringLiteral("Unpin current section"));
    EXPECT_TRUE(nav->button(QStringLiteral("EditorTogglePin"))->isSelected());
    EXPECT_TRUE(nav->versionPosition()->isVisibleTo(&pane));
    // The tooltip ends with the current version's label, its place in the list and the number of
    // versions: version 2 is second of two. What comes before that is left open.
    EXPECT_TRUE(nav->versionPosition()->toolTip().endsWith(QStringLiteral("Draft 2 (2 / 2)")));

    // Without the commands (a companion's bar) every bound button is disabled.
    in.commands = nullptr;
    // Passing no registry has to release the earlier binding, since the previous commands object
    // is still alive and most of its actions are still enabled.
    pane.refresh(in);
    for (const char *name : {"EditorPreviousItem", "EditorNewVersion", "EditorDetailsPanel"})
        EXPECT_FALSE(nav->button(QString::fromLatin1(name))->isEnabled()) << name;
    EXPECT_FALSE(bar->button(QStringLiteral("InsertImage"))->isEnabled());
    EXPECT_FALSE(nav->aiMenuButton()->isVisibleTo(&pane));
}

// A companion's bar formats its own text but must not offer commands that act on the main section,
// even when it is handed a registry.
TEST(EditorPane, ACompanionsBarOffersFormattingOnlyWhateverTheCommands)
{
    PaneCommands commands;
    FormattingToolbar bar;
    bar.setCompanion(true);
    EditorPaneInputs in = paneInputs();
    in.commands = &commands;
    bar.refresh(in);
    bar.show();
    for (const char *name : {"InsertImage", "CopySectionAsText", "CommentOnSelection", "ToggleComments"}) {
        EXPECT_FALSE(bar.button(QString::fromLatin1(name))->isVisibleTo(&bar)) << name;
        EXPECT_FALSE(bar.button(QString::fromLatin1(name))->isEnabled()) << name;
    }
    EXPECT_TRUE(bar.button(QStringLiteral("FormatBold"))->isEnabled());
    // A change of the section's commands leaves the companion's bar alone.
    commands.action(command_ids::insertProjectImage)->setVisible(false);
    // Hiding and showing again sends change signals that end with a visible action. A bar that
    // still listened would now show the button.
    commands.action(command_ids::insertProjectImage)->setVisible(true);
    EXPECT_FALSE(bar.button(QStringLiteral("InsertImage"))->isVisibleTo(&bar));
    EXPECT_FALSE(bar.menu(QStringLiteral("LineSpacingMenu"))->isVisibleTo(&bar));
}

// The badge leaves resolved comments out, and the spacing menu ticks the entry equal to the
// present value.
TEST(EditorPane, TheBadgeCountsOpenCommentsAndTheMenusTickThePresentSpacing)
{
    EditorPaneInputs in = paneInputs();
    // Four comments, one of them resolved, so the badge shows 3.
    in.comments = {comment(1, false), comment(2, false), comment(3, true), comment(4, false)};
    in.lineHeight = 1.7;
    in.paragraphSpacing = 12;
    // A recorder of its own, so that the line height read below can only come from this test.
    RecordingPaneActions actions;
    in.actions = &actions;
    EditorPane pane(in);
    QLabel *badge = pane.formattingToolbar()->commentBadge();
    EXPECT_EQ(badge->text(), QStringLiteral("3"));
    EXPECT_FALSE(badge->isHidden());
    // With only a resolved comment left the badge is hidden and does not show a zero.
    in.comments = {comment(3, true)};
    pane.refresh(in);
    EXPECT_TRUE(badge->isHidden());

    FormattingToolbarMenu *lines = pane.formattingToolbar()->menu(QStringLiteral("LineSpacingMenu"));
    ASSERT_EQ(lines->items().size(), 4u);
    // The height of 1.7 is the third of four entries. Its neighbour is checked as well, to make
    // sure that one tick is not simply on everything.
    EXPECT_TRUE(lines->items()[2].checked);
    EXPECT_FALSE(lines->items()[1].checked);
    // Choosing the last entry passes its value, 2.0, to the pane's actions.
    lines->menu()->actions()[3]->trigger();
    EXPECT_EQ(actions.lineHeight, 2.0);
    // Labels are rounded for display: 10.4 becomes whole pixels, and 1.333 keeps two decimals.
    EXPECT_EQ(FormattingToolbar::paragraphSpacingLabel(10.4), QStringLiteral("10 px"));
    EXPECT_EQ(FormattingToolbar::lineHeightLabel(1.333), QStringLiteral("1.33"));
}

// Counts the style changes a widget is sent (each setting of a style sheet
// on it or on a parent sends one and polishes it again).
class StyleChanges : public QObject
{
public:
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::StyleChange)
            ++count;
        // Returning false lets the event go on to the widget; returning true would swallow the
        // style change and alter what is being measured.
        return false;
    }
};

// Setting a style sheet is costly even when the text is the same, so a refresh with equal inputs
// must not set one. A new theme still has to get through.
TEST(EditorPane, ARedrawWithTheSameInputsRestylesNothingAndANewThemeRestylesTheBoxes)
{
    // A copy, because the theme is shared by the whole program and has to be put back at the end.
    const AppTheme before = ThemeScope::instance().theme();
    ThemeScope::instance().setTheme(AppTheme::build(AppThemePalette::graphite, Brightness::light));
    EditorPaneInputs in = paneInputs();
    in.comments = {comment(1, false)};
    EditorPane pane(in);
    std::vector<QWidget *> boxes = {pane.formattingToolbar(), pane.formattingToolbar()->commentBadge(),
                                    pane.findChild<EditorTextZoomControl *>()};
    for (MetricChip *chip : pane.findChildren<MetricChip *>())
        boxes.push_back(chip);
    // Three boxes are listed by hand, so four or more means that at least one chip was found and
    // the check on the chips is not empty.
    ASSERT_GE(boxes.size(), 4u);
    std::vector<std::unique_ptr<StyleChanges>> changes;
    for (QWidget *box : boxes) {
        ASSERT_NE(box, nullptr);
        // Held by pointer, so a counter keeps its address when the vector grows; the widgets keep
        // plain pointers to their filters.
        changes.push_back(std::make_unique<StyleChanges>());
        // The filters go on after the pane is built, so the styling done while building it is not
        // counted.
        box->installEventFilter(changes.back().get());
    }

    // The window redraws the pane on every keystroke.
    pane.refresh(in);
    pane.refresh(in);
    for (std::size_t i = 0; i < boxes.size(); ++i)
        EXPECT_EQ(changes[i]->count, 0) << boxes[i]->objectName().toStdString();

    ThemeScope::instance().setTheme(AppTheme::build(AppThemePalette::graphite, Brightness::dark));
    pane.refresh(in);
    // The colour's name, such as "#rrggbb", is searched for in the style sheets, which shows that
    // they were written again for the dark theme.
    const QString darkSurface = ThemeScope::instance().theme().color(ColorRole::surfaceContainerLowest).name();
    EXPECT_TRUE(pane.formattingToolbar()->styleSheet().contains(darkSurface));
    EXPECT_TRUE(pane.findChild<EditorTextZoomControl *>()->styleSheet().contains(darkSurface));
    ThemeScope::instance().setTheme(before);
}

// The pane must follow both switches without a refresh() call, and must do it without rebuilding
// the text, since that would lose the caret and the undo history.
TEST(EditorPane, ASwitchOfThemeOrLanguageRedrawsTheBarsAndLeavesTheTextCaretAndUndo)
{
    // Kept to the end of the test, which changes the theme and the language and does not set them
    // back itself.
    test::ThemeAndLanguageForTest look(AppTheme::build(AppThemePalette::graphite, Brightness::light));
    // The models are declared before the pane that points to them, so they are destroyed after it.
    EditorTextModel title;
    EditorTextModel body;
    title.setText(QStringLiteral("Chapter"));
    body.setText(QStringLiteral("Hello world"));
    EditorPaneInputs in = paneInputs();
    in.titleController = &title;
    in.bodyController = &body;
    in.comments = {comment(1, false)};
    EditorPane pane(in);
    pane.bodyField()->moveCursor(QTextCursor::End);
    // Typing through key events makes an undo step, which setting the text on the model would not
    // show.
    QTest::keyClicks(pane.bodyField(), QStringLiteral(" again"));
    QTextCursor caret = pane.bodyField()->textCursor();
    // Position 2 is neither the start nor the end, the two places a caret would be likely to land
    // after the text was loaded anew.
    caret.setPosition(2);
    pane.bodyField()->setTextCursor(caret);
    // Checked before the switch, or the later check on undo could fail for another reason.
    ASSERT_TRUE(pane.bodyField()->document()->isUndoAvailable());

    // What the bars draw from the theme and the language.
    auto looks = [](const EditorPane &shown) {
        QStringList drawn{shown.formattingToolbar()->styleSheet(),
                          shown.formattingToolbar()->commentBadge()->styleSheet(),
                          shown.findChild<EditorTextZoomControl *>()->styleSheet()};
        for (const MetricChip *chip : shown.statusBar()->findChildren<MetricChip *>())
            drawn << chip->text() << chip->styleSheet();
        return drawn;
    };
    ThemeScope::instance().setTheme(AppTheme::build(AppThemePalette::graphite, Brightness::dark));
    LocalizationScope::instance().setLocalizations(AppLocalizations(QStringLiteral("ru")));

    // The chips include counts of the text. The new pane needs those of "Hello world again" to be
    // comparable with the pane that was typed in.
    in.metrics = EditorTextMetrics::calculate(body.text());
    // Built entirely under the new theme and language, this pane shows what the switched one
    // should look like, without any colours or words written into the test.
    const EditorPane fresh(in);
    EXPECT_EQ(looks(pane), looks(fresh));
    EXPECT_EQ(body.text(), QStringLiteral("Hello world again"));
    EXPECT_EQ(pane.bodyField()->textCursor().position(), 2);
    EXPECT_TRUE(pane.bodyField()->document()->isUndoAvailable());
    // One undo takes back the typed word, so the history is still usable and not merely reported
    // as present.
    pane.bodyField()->undo();
    EXPECT_EQ(body.text(), QStringLiteral("Hello world"));
}

// A switch may rebuild the list, and a rebuilt scroll area starts at the top unless the old
// position is carried over.
TEST(EditorInspector, ASwitchOfThemeOrLanguageKeepsTheListWhereItWasScrolled)
{
    test::ThemeAndLanguageForTest look;
    EditorInspectorInputs in;
    // Forty tiles, from the highest id down, are enough to overflow a height of 400.
    for (qint64 id = 40; id >= 1; --id)
        in.versions.push_back(version(id));
    in.currentVersionId = 40;
    RecordingInspectorActions actions;
    in.actions = &actions;
    EditorInspector inspector(in);
    inspector.resize(340, 400);
    inspector.show();
    QApplication::processEvents();
    auto *area = qobject_cast<QScrollArea *>(inspector.content());
    ASSERT_NE(area, nullptr);
    // Without this room setValue(300) would be cut to the maximum, and the later comparison would
    // fail for the wrong reason.
    ASSERT_GT(area->verticalScrollBar()->maximum(), 300);
    area->verticalScrollBar()->setValue(300);

    const std::function<void()> switches[] = {
        [] { ThemeScope::instance().setTheme(AppTheme::build(AppThemePalette::graphite, Brightness::dark)); },
        [] { LocalizationScope::instance().setLocalizations(AppLocalizations(QStringLiteral("ru"))); },
    };
    // The language switch follows the theme switch on the same inspector, so the position must
    // survive two changes in a row.
    for (const auto &change : switches) {
        change();
        QApplication::processEvents();
        // The area is fetched anew after each change, because the earlier pointer may belong to
        // content that has been replaced.
        auto *shown = qobject_cast<QScrollArea *>(inspector.content());
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->verticalScrollBar()->value(), 300);
        // Exactly forty tiles means that the old list is gone and not left beside the new one.
        EXPECT_EQ(inspector.findChildren<VersionButton *>().size(), 40);
    }
}

// Two layouts of one column: focus mode changes the margins, and a low window gives the column a
// minimum height so that it scrolls and is not squeezed.
TEST(EditorPane, FocusModeHidesTheNavigationAndAShortWindowScrollsTheColumn)
{
    EditorPaneInputs in = paneInputs();
    EditorPane pane(in);
    pane.resize(900, 700);
    pane.show();
    auto *column = pane.findChild<QWidget *>(QStringLiteral("EditorColumn"));
    ASSERT_NE(column, nullptr);
    EXPECT_TRUE(pane.navigationToolbar()->isVisibleTo(&pane));
    EXPECT_EQ(column->layout()->contentsMargins().left(), EditorPane::margin);
    // At 700 high there is room for everything, so no minimum is set.
    EXPECT_EQ(column->minimumHeight(), 0);

    in.focusMode = true;
    pane.refresh(in);
    EXPECT_FALSE(pane.navigationToolbar()->isVisibleTo(&pane));
    EXPECT_EQ(column->layout()->contentsMargins().left(), EditorPane::focusMargin);

    // Still in focus mode, the height falls to 300 and the minimum must appear from the resize
    // alone, without a refresh.
    pane.resize(900, 300);
    EXPECT_EQ(column->minimumHeight(), EditorPane::minimumColumnHeight);
}

// The buttons move between fixed values, stop at the two ends, and offer a reset only away from
// 100%.
TEST(EditorTextZoomControl, StepsOverTwelveValuesAndResetsToFullSize)
{
    // The values for down and up count only where that button is enabled: at 4.0 the 4.0 for up is
    // never used. A scale of 1.3 lies between steps, so its neighbours are those of 1.0, which are
    // 0.9 and 1.1.
    const struct {
        double scale;
        bool decrease;
        bool reset;
        bool increase;
        QString percent;
        double down;
        double up;
    } cases[] = {
        {4.0, true, true, false, QStringLiteral("400%"), 3.5, 4.0},
        {0.75, false, true, true, QStringLiteral("75%"), 0.75, 0.9},
        {1.0, true, false, true, QStringLiteral("100%"), 0.9, 1.1},
        {1.3, true, true, true, QStringLiteral("130%"), 0.9, 1.1}, // not a step: stepped from 1.0
    };
    EditorTextZoomControl zoom;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.scale);
        std::vector<double> set;
        // The control reports the chosen scale and waits to be refreshed with it. As no refresh
        // follows here, each of the three clicks starts from the row's own scale.
        zoom.refresh(c.scale, [&](double value) { set.push_back(value); });
        EXPECT_EQ(zoom.decreaseButton()->isEnabled(), c.decrease);
        EXPECT_EQ(zoom.increaseButton()->isEnabled(), c.increase);
        EXPECT_EQ(zoom.percentButton()->isEnabled(), c.reset);
        EXPECT_EQ(zoom.percentButton()->text(), c.percent);
        if (c.decrease)
            QTest::mouseClick(zoom.decreaseButton(), Qt::LeftButton);
        if (c.increase)
            QTest::mouseClick(zoom.increaseButton(), Qt::LeftButton);
        if (c.reset)
            QTest::mouseClick(zoom.percentButton(), Qt::LeftButton);
        // Built in the order of the clicks: down, up, reset. At 0.75, where down is disabled, the
        // list is 0.9 and then 1.0.
        std::vector<double> expected;
        if (c.decrease)
            expected.push_back(c.down);
        if (c.increase)
            expected.push_back(c.up);
        if (c.reset)
            expected.push_back(1.0);
        EXPECT_EQ(set, expected);
    }
}

// The fields and the models are tied both ways: typing reaches the model, and a text set on the
// model reaches the field.
TEST(EditorPane, TheTitleFieldAndTheVisualEditorFollowTheSessionModels)
{
    EditorTextModel title;
    EditorTextModel body;
    title.setText(QStringLiteral("Chapter"));
    body.setText(QStringLiteral("Hello world"));
    EditorPaneInputs in = paneInputs();
    in.titleController = &title;
    in.bodyController = &body;
    EditorPane pane(in);
    EXPECT_EQ(pane.titleField()->text(), QStringLiteral("Chapter"));
    EXPECT_EQ(pane.bodyField()->toPlainText(), QStringLiteral("Hello world"));
    QTest::keyClicks(pane.titleField(), QStringLiteral("!"));
    EXPECT_EQ(title.text(), QStringLiteral("Chapter!"));
    // A change made outside the field, as when another section is loaded, must show without a
    // refresh.
    title.setText(QStringLiteral("Renamed"));
    EXPECT_EQ(pane.titleField()->text(), QStringLiteral("Renamed"));
    // Typed text goes in at the caret, so the caret is moved to the end first to get "Hello
    // world!".
    pane.bodyField()->moveCursor(QTextCursor::End);
    QTest::keyClicks(pane.bodyField(), QStringLiteral("!"));
    EXPECT_EQ(body.text(), QStringLiteral("Hello world!"));
    // A locked version is shown but not editable.
    in.currentVersionLocked = true;
    // The refresh passes the same models again, and only the lock differs.
    pane.refresh(in);
    EXPECT_TRUE(pane.bodyField()->isReadOnly());
    EXPECT_TRUE(pane.titleField()->isReadOnly());
}

// One inspector is taken through all three tabs, so every setInputs() must also clear away what
// the tab before it showed.
TEST(EditorInspector, TabsShowVersionsCommentsAndLinksWithTheirEmptyStates)
{
    // Inputs without any versions open on the empty state.
    EditorInspectorInputs in;
    EditorInspector inspector(in);
    EXPECT_NE(inspector.findChild<WorkspaceEmptyState *>(), nullptr);

    // The current tile is marked wherever it stands in the list.
    in.versions = {version(3), version(1, true), version(2)};
    in.currentVersionId = 1;
    RecordingInspectorActions actions;
    in.actions = &actions;
    inspector.setInputs(in);
    const auto tiles = inspector.findChildren<VersionButton *>();
    ASSERT_EQ(tiles.size(), 3);
    // Version 1 stands in the middle, so marking the first or the last tile would be caught.
    for (VersionButton *tile : tiles)
        EXPECT_EQ(tile->isCurrent(), tile->version().id == 1);
    for (VersionButton *tile : tiles) {
        if (tile->version().id == 1) {
            auto *menu = tile->findChild<QToolButton *>(QStringLiteral("VersionActions"))->menu();
            QStringList entries;
            for (QAction *action : menu->actions())
                entries << action->objectName();
            // Version 1 is locked, so its menu offers "Unlock" in the place of "Lock". The order
            // of the entries is checked too.
            EXPECT_EQ(entries, (QStringList{QStringLiteral("Rename"), QStringLiteral("Duplicate"),
                                            QStringLiteral("Unlock"), QStringLiteral("Delete")}));
            tile->trigger(QStringLiteral("Unlock"));
        }
    }
    // One id, once: the entry reached the actions with the version of its own tile.
    EXPECT_EQ(actions.locked, std::vector<qint64>{1});

    // Comments: a lost anchor keeps its text; a resolved one offers reopen, faded.
    in.tab = EditorInspectorTab::comments;
    // The first comment has an anchor text but no offsets, the second has both. Both must show
    // their anchor button.
    in.comments = {comment(1, false, QStringLiteral("lost words")), comment(2, true, QStringLiteral("kept"), 4)};
    inspector.setInputs(in);
    const auto anchors = inspector.findChildren<QToolButton *>(QStringLiteral("CommentAnchor"));
    ASSERT_EQ(anchors.size(), 2);
    EXPECT_EQ(anchors[0]->text(), QStringLiteral("lost words"));
    auto *resolved = inspector.findChild<QWidget *>(QStringLiteral("Comment_2"));
    ASSERT_NE(resolved, nullptr);
    // Searched inside the second comment's own widget, so a button belonging to the other comment
    // cannot satisfy the check.
    EXPECT_NE(resolved->findChild<IconButton *>(QStringLiteral("ReopenComment")), nullptr);
    auto *wash = resolved->findChild<QWidget *>(QStringLiteral("ResolvedCommentWash"));
    ASSERT_NE(wash, nullptr);
    EXPECT_TRUE(wash->testAttribute(Qt::WA_TransparentForMouseEvents)) << "the faded comment's buttons take clicks";
    // An open comment must have no fade, which ties the wash to the resolved state and not to the
    // tab.
    EXPECT_EQ(inspector.findChild<QWidget *>(QStringLiteral("Comment_1"))->findChild<QWidget *>(
                  QStringLiteral("ResolvedCommentWash")),
              nullptr);
    in.comments.clear();
    inspector.setInputs(in);
    EXPECT_NE(inspector.findChild<QLabel *>(QStringLiteral("NoComments")), nullptr);

    // Links: the badge counts linked items; an empty group says so.
    in.tab = EditorInspectorTab::links;
    in.planningItems = {item(5, PlanningItemType::character, QStringLiteral("Ann"))};
    inspector.setInputs(in);
    // This pointer is used again after the next setInputs(), so the badge has to be updated in
    // place and not made anew with the list.
    auto *badge = inspector.findChild<QLabel *>(QStringLiteral("LinksBadge"));
    EXPECT_EQ(badge->text(), QStringLiteral("1"));
    EXPECT_FALSE(badge->isHidden());
    EXPECT_NE(inspector.findChild<QWidget *>(QStringLiteral("planning-link-5")), nullptr);
    // Without a section to link the manage and remove buttons are disabled.
    EXPECT_FALSE(inspector.findChild<IconButton *>(QStringLiteral("planning-links-add-plotThread"))->isEnabled());
    EXPECT_FALSE(inspector.findChild<IconButton *>(QStringLiteral("planning-link-remove-5"))->isEnabled());
    auto *locations = inspector.findChild<QWidget *>(QStringLiteral("PlanningLinksGroup_location"));
    bool saysEmpty = false;
    // The group holds several labels, and it is enough that one of them carries the empty message.
    for (QLabel *label : locations->findChildren<QLabel *>())
        saysEmpty = saysEmpty || label->text() == QStringLiteral("No linked locations");
    EXPECT_TRUE(saysEmpty);
    in.planningItems.clear();
    inspector.setInputs(in);
    EXPECT_TRUE(badge->isHidden());
}

// Links need both the actions and a section that can be linked, while adding a comment needs only
// the actions.
TEST(EditorInspector, ActionsAreOfferedExactlyWhenTheWindowGivesThem)
{
    // The last two rows take away one condition each: with actions but no editable links only
    // adding remains, and with editable links but no actions nothing does.
    const struct {
        const char *name;
        bool actions;
        bool linksEditable;
        bool manage;
        bool remove;
        bool add;
    } cases[] = {
        {"a section", true, true, true, true, true},
        {"no section selected", true, false, false, false, true},
        {"nothing given", false, true, false, false, false},
    };
    RecordingInspectorActions actions;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EditorInspectorInputs in;
        in.planningItems = {item(5, PlanningItemType::note, QStringLiteral("Idea"))};
        in.actions = c.actions ? &actions : nullptr;
        in.linksEditable = c.linksEditable;
        in.tab = EditorInspectorTab::links;
        // A new inspector for every row, so no enabled state can be left over from the row before.
        EditorInspector inspector(in);
        // All four groups are checked though only a note is linked, since an empty group must
        // offer its button as well.
        for (PlanningItemType type : {PlanningItemType::character, PlanningItemType::location,
                                      PlanningItemType::plotThread, PlanningItemType::note})
            EXPECT_EQ(inspector.findChild<IconButton *>(QStringLiteral("planning-links-add-") + enumName(type))
                          ->isEnabled(),
                      c.manage);
        EXPECT_EQ(inspector.findChild<IconButton *>(QStringLiteral("planning-link-remove-5"))->isEnabled(), c.remove);
        in.tab = EditorInspectorTab::comments;
        // The same inspector moves to the comments tab, where the add button is found.
        inspector.setInputs(in);
        EXPECT_EQ(inspector.findChild<QPushButton *>(QStringLiteral("AddComment"))->isEnabled(), c.add);
        // The tabs always switch.
        for (EditorInspectorTab tab : {EditorInspectorTab::versions, EditorInspectorTab::comments,
                                       EditorInspectorTab::links})
            EXPECT_TRUE(inspector.tabButton(tab)->isEnabled());
    }
}

// A floating inspector casts its shadow through a graphics effect, which
// starts at no elevation as the pane rises: a resolved comment in it, faded
// all over, paints the window without a painter refused on a device already
// being painted.
TEST(EditorInspector, AResolvedCommentPaintsInAPaneThatCastsAShadow)
{
    EditorInspectorInputs in;
    in.tab = EditorInspectorTab::comments;
    RecordingInspectorActions actions;
    in.actions = &actions;
    in.comments = {comment(1, false), comment(2, true, QStringLiteral("kept"), 4)};
    QWidget window;
    window.resize(400, 600);
    // The window owns the inspector as its parent, so it is not deleted by hand.
    auto *inspector = new EditorInspector(in, &window);
    inspector->setGeometry(40, 0, 340, 600);
    auto *shadow = new QGraphicsDropShadowEffect(inspector);
    // Zero blur and offset stand for a pane at no elevation. The effect is still installed, and so
    // the inspector is still painted through it.
    shadow->setBlurRadius(0);
    shadow->setOffset(0, 0);
    inspector->setGraphicsEffect(shadow);

    // Starts before the window is shown, so that warnings from the very first paint are caught.
    test::WarningLog log;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Paints at once, which adds a second full pass after the one that came with showing the
    // window.
    window.repaint();
    QApplication::processEvents();
    QStringList painterWarnings;
    // Only messages about painters count; other warnings a platform may print do not fail the
    // test.
    for (const QString &warning : log.warnings) {
        if (warning.contains(QLatin1String("QPainter")) || warning.contains(QLatin1String("Painter not active")))
            painterWarnings << warning;
    }
    EXPECT_TRUE(painterWarnings.isEmpty()) << painterWarnings.join(u'\n').toStdString();
    // The fade covers the whole comment.
    const auto *resolved = inspector->findChild<QWidget *>(QStringLiteral("Comment_2"));
    ASSERT_NE(resolved, nullptr);
    const auto *wash = resolved->findChild<QWidget *>(QStringLiteral("ResolvedCommentWash"));
    ASSERT_NE(wash, nullptr);
    // The wash must fill the comment's whole rectangle, or part of a resolved comment would look
    // open.
    EXPECT_EQ(wash->geometry(), resolved->rect());
    EXPECT_TRUE(wash->isVisible());
}

TEST(EditorInspector, TheCommentsPaneTakesANewThemeAndItsButtonStaysReadable)
{
    // Built in the light theme, shown after a switch to dark: the pane's
    // surface follows, so "Add comment" reads on it in every palette.
    const AppTheme before = ThemeScope::instance().theme();
    for (const AppThemePalette palette : {AppThemePalette::classic, AppThemePalette::ink, AppThemePalette::forest,
                                          AppThemePalette::burgundy, AppThemePalette::graphite}) {
        // Both directions are run for each palette, as a surface left over from the old theme is
        // wrong either way.
        for (const auto &[from, to] : {std::pair{Brightness::light, Brightness::dark},
                                       std::pair{Brightness::dark, Brightness::light}}) {
            SCOPED_TRACE(int(palette));
            ThemeScope::instance().setTheme(AppTheme::build(palette, from));
            EditorInspectorInputs in;
            in.tab = EditorInspectorTab::comments;
            RecordingInspectorActions actions;
            in.actions = &actions;
            EditorInspector inspector(in);
            inspector.resize(340, 500);
            inspector.show();
            // The first theme is really drawn before the switch, so the pane has an old surface it
            // must get rid of.
            QApplication::processEvents();
            ThemeScope::instance().setTheme(AppTheme::build(palette, to));
            QApplication::processEvents();
            auto *pane = inspector.findChild<QWidget *>(QStringLiteral("VersionCommentsPane"));
            ASSERT_NE(pane, nullptr);
            // One pixel near the top, halfway across, is read from a rendered image, so the test
            // sees the colour on screen and not the one the pane was told to use.
            const QColor surface = pane->grab().toImage().pixelColor(pane->width() / 2, 3);
            const AppTheme &theme = ThemeScope::instance().theme();
            EXPECT_EQ(surface, theme.color(ColorRole::surfaceContainerLowest));
            // The primary colour is measured against the pixel just read, which ties the button's
            // legibility to the surface as painted.
            EXPECT_GE(contrastRatio(theme.color(ColorRole::primary), surface), 4.5);
        }
    }
    // The theme is shared by the whole program, so later tests must find it as it was.
    ThemeScope::instance().setTheme(before);
}

TEST(PlanningLinksPicker, SearchesNamesAndSummariesAndAnswersTheTickedIds)
{
    const std::vector<PlanningItem> items = {
        item(1, PlanningItemType::location, QStringLiteral("Harbour"), QStringLiteral("Fog in the morning")),
        item(2, PlanningItemType::location, QStringLiteral("Mill")),
    };
    // Both items start ticked. The set holds ids, apart from the list that the search narrows.
    PlanningLinksPickerDialog picker(items, {1, 2}, PlanningItemType::location);
    // The spaces and the capitals are ignored, and "fog" appears only in the summary of item 1, so
    // the match cannot come from a name.
    picker.searchField()->setText(QStringLiteral("  FOG "));
    ASSERT_EQ(picker.listed().size(), 1u);
    EXPECT_EQ(picker.listed()[0].id, 1);
    picker.searchField()->setText(QStringLiteral("nothing like it"));
    EXPECT_TRUE(picker.listed().empty());
    auto *empty = picker.findChild<QLabel *>(QStringLiteral("PlanningLinksEmpty"));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->text(), QStringLiteral("Nothing found"));
    picker.searchField()->clear();
    // Lets the list settle after the cleared search before one of its boxes is looked up.
    QCoreApplication::processEvents();
    auto *box = picker.findChild<QCheckBox *>(QStringLiteral("planning-link-choice-2"));
    ASSERT_NE(box, nullptr);
    // Item 2 was filtered out by both searches and must still be ticked, because hiding an item
    // does not unlink it.
    EXPECT_TRUE(box->isChecked());
    box->click();
    picker.findChild<QPushButton *>(QStringLiteral("PlanningLinksApply"))->click();
    ASSERT_TRUE(picker.result());
    // Unticking 2 leaves 1, which also passed out of sight during the second search and kept its
    // tick.
    EXPECT_EQ(*picker.result(), (std::set<qint64>{1}));

    PlanningLinksPickerDialog cancelled(items, {1}, PlanningItemType::location);
    cancelled.findChild<QCheckBox *>(QStringLiteral("planning-link-choice-2"))->click();
    cancelled.findChild<QPushButton *>(QStringLiteral("PlanningLinksCancel"))->click();
    // Cancelling gives no result at all, although 2 had been ticked. That differs from applying an
    // empty set, which would remove every link.
    EXPECT_FALSE(cancelled.result());

    // With no items to choose from, the message names the kind of item, unlike the "Nothing found"
    // of a search.
    PlanningLinksPickerDialog none({}, {}, PlanningItemType::plotThread);
    EXPECT_EQ(none.findChild<QLabel *>(QStringLiteral("PlanningLinksEmpty"))->text(),
              QStringLiteral("No plot threads available"));
}

// Compares the menu as it appears on screen, since icons that differ in their files can still look
// alike once they are scaled down.
TEST(EditorPane, TheListMenuDrawsADifferentIconForEachKindOfList)
{
    // The part of an image that differs clearly from its commonest shade.
    const auto inked = [](const QImage &image) {
        // Counts how often each grey value occurs. The commonest one is taken as the background,
        // so the same code works on a light and a dark menu.
        std::map<int, int> shades;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                ++shades[qGray(image.pixel(x, y))];
        const int paper = std::max_element(shades.begin(), shades.end(), [](const auto &a, const auto &b) {
                              return a.second < b.second;
                          })->first;
        // Starts as a null rectangle, and uniting it with the first inked pixel gives that pixel's
        // own square. An image without ink keeps a width of 0.
        QRect box;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (std::abs(qGray(image.pixel(x, y)) - paper) > 64)
                    box |= QRect(x, y, 1, 1);
        return box;
    };
    // Pixels that one image inks and the other leaves blank.
    const auto inkedApart = [](const QImage &a, const QImage &b) {
        int count = 0;
        // Only the area common to both images is compared, as the two grabs may differ in size
        // after clipping.
        for (int y = 0; y < std::min(a.height(), b.height()); ++y)
            for (int x = 0; x < std::min(a.width(), b.width()); ++x)
                count += std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y))) > 96;
        return count;
    };
    EditorPane pane(paneInputs());
    pane.show();
    QMenu *lists = pane.formattingToolbar()->menu(QStringLiteral("FormatLists"))->menu();
    // popup() returns at once, whereas exec() would wait here for the menu to be closed.
    lists->popup(QPoint(0, 0));
    QCoreApplication::processEvents();
    constexpr int size = FormattingToolbarMenu::entryIconSize;
    QImage shown[2];
    for (int index = 0; index < 2; ++index) {
        const char *name = index == 0 ? "Bulleted list" : "Numbered list";
        QAction *action = lists->findChild<QAction *>(QString::fromLatin1(name));
        ASSERT_TRUE(action) << name;
        // The open menu's entry around its icon, inside the menu's frame.
        const QRect entry = lists->actionGeometry(action);
        const int frame = lists->style()->pixelMetric(QStyle::PM_MenuPanelWidth, nullptr, lists);
        // Starts at the entry's left edge and is centred on it in height, with a small border
        // around the icon. With an icon size of 20 it is 28 wide and 26 high and begins 13 above
        // the centre.
        const QRect around(entry.left(), entry.center().y() - size / 2 - 3, size + 8, size + 6);
        // Clipped to the inside of the frame, because the frame's line would count as ink and make
        // the icon seem wider.
        shown[index] = lists->grab(around & lists->rect().marginsRemoved(QMargins(frame, frame, frame, frame)))
                           .toImage();
        // Drawn as wide as the icon itself at the entries' size: at the
        // style's smaller default the digits of the numbered list blur into
        // the bulleted list's dots.
        QImage alone(size, size, QImage::Format_ARGB32);
        // A new QImage has undefined pixels, so it is filled before anything is drawn on it.
        alone.fill(Qt::white);
        QPainter painter(&alone);
        action->icon().paint(&painter, alone.rect());
        // Painting is ended before the image is read.
        painter.end();
        // If the menu drew the icon at a smaller size, its inked width would fall below that of
        // the icon painted alone.
        EXPECT_GE(inked(shown[index]).width(), inked(alone).width()) << name;
    }
    // Ten clearly different pixels are asked for, so that a stray pixel or two of smoothing does
    // not pass for a different icon.
    EXPECT_GE(inkedApart(shown[0], shown[1]), 10);
    lists->hide();
}
