// The workspace app bar, its menus and save button, the brand, and the
// writing-mood header with its picker.
#include "features/workspace/writing_mood_header_background.h"
#include "features/workspace/writing_mood_header_palette.h"
#include "features/workspace/writing_mood_picker_dialog.h"
#include "ui_kit/zembra_brand.h"
#include "features/workspace/zembra_workspace_app_bar.h"
#include "l10n/app_localizations.h"
#include "l10n/tooltip.h"
#include "session/command_registry.h"
#include "session/workspace_command_ids.h"
#include "theme/app_theme.h"
#include "support/image_plugins.h"

#include <QDialog>
#include <QMenu>
#include <QPainterPath>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace zembra;

namespace {

// The bar's commands as plain actions; each records its id when run.
struct RecordingCommands
{
    // A command missing from this list stays unregistered, and the bar keeps an unregistered
    // command's control disabled, so a control under test needs its id here.
    static constexpr const char *all[] = {
        command_ids::newProject,         command_ids::openProject,        command_ids::openDemoBooks,
        command_ids::importManuscript,   command_ids::save,               command_ids::findReplace,
        command_ids::showFullBookPreview, command_ids::exportMarkdown,    command_ids::exportText,
        command_ids::exportDocx,         command_ids::exportEpub,         command_ids::exportPdf,
        command_ids::backupProject,      command_ids::showBackupManager,  command_ids::showTrash,
        command_ids::showWritingGoals,   command_ids::showManuscriptCheck, command_ids::showAiSettings,
        command_ids::appearanceSettings, command_ids::languageSettings,   command_ids::whatsNew,
        command_ids::toggleFocusMode,    command_ids::previousNode,       command_ids::nextNode,
    };

    RecordingCommands()
    {
        for (const char *id : all)
            add(id);
    }
    void add(const char *id)
    {
        const QString name = QString::fromLatin1(id);
        // The id doubles as the label. The handler captures this, so the struct has to stay where
        // it was built for as long as its commands can run.
        registry.add(name, name, [this, name]() { calls << name; });
    }
    void setEnabled(const char *id, bool enabled) { registry.setEnabled(QString::fromLatin1(id), enabled); }

    CommandRegistry registry;
    // Ids in the order they ran. The tests compare the whole list, so a wrong order or a second
    // run fails as well, and they clear it between phases.
    QStringList calls;
};

// The starting state for most tests: a project is open and a text node is selected, so neither
// holds a control back. The mood setter is left empty; tests about the mood supply their own.
ZembraWorkspaceAppBarInputs sampleInputs()
{
    ZembraWorkspaceAppBarInputs in;
    in.title = u"Chapter"_s;
    in.projectOpen = true;
    in.selectionIsTextNode = true;
    return in;
}

// Searches the whole tree below parent by object name. A miss is recorded with EXPECT because
// ASSERT cannot be used in a function that returns a value; callers use the result unchecked, so
// the name must exist.
template<typename T>
T *child(QWidget &parent, const QString &name)
{
    T *found = parent.findChild<T *>(name);
    EXPECT_NE(found, nullptr) << name.toStdString();
    return found;
}

// Object names in menu order. Dividers are actions too, so they are skipped explicitly rather than
// reported as entries without a name.
QStringList enabledEntries(QMenu *menu)
{
    QStringList names;
    for (QAction *action : menu->actions()) {
        if (!action->isSeparator() && action->isEnabled())
            names << action->objectName();
    }
    return names;
}

} // namespace

// Each control and menu entry is enabled exactly while its command's action
// is, and follows the action when it changes later.
TEST(ZembraWorkspaceAppBar, ControlsAndEntriesFollowTheirActionsEnabledState)
{
    // Declared before the bar and so destroyed after it, because the bar goes on following this
    // registry once it is built.
    RecordingCommands commands;
    ZembraWorkspaceAppBar bar(commands.registry, sampleInputs());
    const struct {
        const char *command;
        const char *control; // a button's name, or a menu entry's
        bool inMenu;
    } cases[] = {
        {command_ids::newProject, "AppBarNewBook", false},
        {command_ids::openProject, "AppBarOpenBook", false},
        {command_ids::findReplace, "AppBarFindReplace", false},
        {command_ids::showFullBookPreview, "AppBarPreview", false},
        {command_ids::save, "AppBarSave", false},
        {command_ids::save, "AppBarFocusSave", false},
        {command_ids::toggleFocusMode, "AppBarExitFocus", false},
        {command_ids::previousNode, "AppBarPrevious", false},
        {command_ids::nextNode, "AppBarNext", false},
        {command_ids::exportDocx, "ExportDocx", true},
        {command_ids::openDemoBooks, "demoBooks", true},
        {command_ids::showTrash, "trash", true},
        {command_ids::showAiSettings, "aiSettings", true},
    };
    // Looks the control up afresh on each call instead of keeping a pointer. The focus bar's
    // buttons are found although focus mode is off: both layouts exist at once and differ in
    // visibility. A name in neither menu is recorded as a failure, so the false returned for it
    // cannot pass as "disabled".
    const auto control = [&bar](const auto &c) -> bool {
        const QString name = QString::fromLatin1(c.control);
        if (!c.inMenu)
            return child<IconButton>(bar, name)->isEnabled();
        for (QMenu *menu : {bar.exportMenu(), bar.projectMenu()}) {
            if (QAction *entry = menu->findChild<QAction *>(name))
                return entry->isEnabled();
        }
        ADD_FAILURE() << c.control;
        return false;
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.control);
        EXPECT_TRUE(control(c));
        commands.setEnabled(c.command, false);
        EXPECT_FALSE(control(c));
        // Switched back on because all rows share one bar and one registry: the second row for
        // save expects to start enabled, and so does the export check after the loop.
        commands.setEnabled(c.command, true);
        EXPECT_TRUE(control(c));
    }
    // The export button offers its menu while any export is enabled.
    for (const char *id : {command_ids::exportMarkdown, command_ids::exportText, command_ids::exportDocx,
                           command_ids::exportEpub})
        commands.setEnabled(id, false);
    // Four of the five exports are off here and PDF alone remains, which is enough to keep the
    // button enabled; switching PDF off next leaves an empty offer.
    EXPECT_TRUE(child<IconButton>(bar, u"AppBarExport"_s)->isEnabled());
    commands.setEnabled(command_ids::exportPdf, false);
    EXPECT_FALSE(child<IconButton>(bar, u"AppBarExport"_s)->isEnabled());
    EXPECT_TRUE(child<IconButton>(bar, u"AppBarProjectMenu"_s)->isEnabled());
    EXPECT_EQ(bar.projectMenu()->actions().size(), 15); // eleven entries, four dividers
}

// A command nobody registered leaves its control disabled; once its owner
// registers it (the AI settings come with their dialog), the control runs it.
TEST(ZembraWorkspaceAppBar, ACommandRegisteredLaterEnablesItsControl)
{
    CommandRegistry registry;
    QStringList calls;
    ZembraWorkspaceAppBar bar(registry, sampleInputs());
    // The same action pointer is used before and after the registration below, so the test also
    // shows that a late command updates the existing entry without a refresh or a new menu.
    QAction *entry = bar.projectMenu()->findChild<QAction *>(u"aiSettings"_s);
    ASSERT_NE(entry, nullptr);
    EXPECT_FALSE(entry->isEnabled());
    EXPECT_FALSE(child<IconButton>(bar, u"AppBarNewBook"_s)->isEnabled());
    registry.add(QString::fromLatin1(command_ids::showAiSettings), u"GPT settings"_s, [&calls]() { calls << u"ai"_s; });
    registry.add(QString::fromLatin1(command_ids::newProject), u"New Project"_s, [&calls]() { calls << u"new"_s; });
    EXPECT_TRUE(entry->isEnabled());
    entry->trigger();
    QTest::mouseClick(child<IconButton>(bar, u"AppBarNewBook"_s), Qt::LeftButton);
    EXPECT_EQ(calls, (QStringList{u"ai"_s, u"new"_s}));
}

TEST(ZembraWorkspaceAppBar, EveryControlAndEntryTriggersItsOwnCommand)
{
    RecordingCommands commands;
    ZembraWorkspaceAppBar bar(commands.registry, sampleInputs());
    bar.resize(1000, ZembraWorkspaceAppBar::height);
    bar.show();
    // actions() returns the list by value, so the loop walks its own copy. The handlers just
    // record, so no menu is rebuilt while its entries are being triggered.
    for (QAction *action : bar.projectMenu()->actions()) {
        if (!action->isSeparator())
            action->trigger();
    }
    namespace ids = command_ids;
    const auto names = [](std::initializer_list<const char *> commandIds) {
        QStringList list;
        for (const char *id : commandIds)
            list << QString::fromLatin1(id);
        return list;
    };
    // The expected list is the menu from top to bottom. Equality with it proves at once that each
    // entry runs its own command, runs it once, and sits in this order.
    EXPECT_EQ(commands.calls, names({ids::openDemoBooks, ids::importManuscript, ids::backupProject,
                                     ids::showBackupManager, ids::showTrash, ids::showWritingGoals,
                                     ids::showManuscriptCheck, ids::showAiSettings, ids::appearanceSettings,
                                     ids::languageSettings, ids::whatsNew}));
    commands.calls.clear();
    for (QAction *action : bar.exportMenu()->actions()) {
        if (!action->isSeparator())
            action->trigger();
    }
    EXPECT_EQ(commands.calls,
              names({ids::exportMarkdown, ids::exportText, ids::exportDocx, ids::exportEpub, ids::exportPdf}));
    commands.calls.clear();
    for (const char *name : {"AppBarNewBook", "AppBarOpenBook", "AppBarFindReplace", "AppBarPreview", "AppBarSave"})
        QTest::mouseClick(child<IconButton>(bar, QString::fromLatin1(name)), Qt::LeftButton);
    EXPECT_EQ(commands.calls, names({ids::newProject, ids::openProject, ids::findReplace, ids::showFullBookPreview,
                                     ids::save}));
    // A disabled command's control runs nothing.
    commands.calls.clear();
    commands.setEnabled(ids::showTrash, false);
    // trigger() on a disabled QAction does nothing, so taking over the command's state is enough
    // to keep the entry from running it.
    bar.projectMenu()->findChild<QAction *>(u"trash"_s)->trigger();
    EXPECT_TRUE(commands.calls.isEmpty());
    // The two menu buttons' tooltips.
    EXPECT_EQ(child<IconButton>(bar, u"AppBarExport"_s)->toolTip(), u"Export"_s);
    EXPECT_EQ(child<IconButton>(bar, u"AppBarProjectMenu"_s)->toolTip(), u"Project menu"_s);
}

TEST(ZembraWorkspaceAppBar, TheSaveButtonShowsItsThreeFaces)
{
    const struct {
        const char *name;
        bool textVersion;
        bool locked;
        const char *icon;
        const char *tooltip;
    } cases[] = {
        {"section", true, false, "save", "Save"},
        {"folder", false, false, "save", "Folders do not contain text"},
        {"locked", true, true, "lock", "Current version is locked"},
    };
    RecordingCommands commands;
    for (const auto &c : cases) {
        // The normal and the focus layout have separate save buttons, so each case is built once
        // for each of them and both must show the same face.
        for (const bool focus : {false, true}) {
            ZembraWorkspaceAppBarInputs in = sampleInputs();
            in.focusMode = focus;
            // The save command stays enabled in all six combinations, so icon and tooltip here
            // come from the inputs alone: a text version that is locked gives the lock, while a
            // folder keeps the save icon and changes its tooltip.
            in.selectionIsTextNode = c.textVersion;
            in.currentVersionLocked = c.locked;
            ZembraWorkspaceAppBar bar(commands.registry, in);
            auto *save = child<SaveButton>(bar, focus ? u"AppBarFocusSave"_s : u"AppBarSave"_s);
            EXPECT_EQ(save->iconName(), QString::fromLatin1(c.icon)) << c.name;
            EXPECT_EQ(save->englishTooltip(), QString::fromLatin1(c.tooltip)) << c.name;
        }
    }
}

TEST(ZembraWorkspaceAppBar, TheFocusBarShowsTheTitleAndLeavesFocusMode)
{
    RecordingCommands commands;
    ZembraWorkspaceAppBarInputs in = sampleInputs();
    in.focusMode = true;
    ZembraWorkspaceAppBar bar(commands.registry, in);
    bar.resize(800, ZembraWorkspaceAppBar::height);
    // isVisible() is false for any child of a hidden window, so the bar has to be shown before the
    // two layouts can be told apart.
    bar.show();
    EXPECT_FALSE(child<QWidget>(bar, u"AppBarWorkspace"_s)->isVisible());
    EXPECT_TRUE(child<QWidget>(bar, u"AppBarFocusBar"_s)->isVisible());
    QTest::mouseClick(child<IconButton>(bar, u"AppBarExitFocus"_s), Qt::LeftButton);
    // The click merely runs the command, which here does nothing but record its id. The bar goes
    // back to the normal layout when its owner hands it new inputs, which the refresh below stands
    // for.
    EXPECT_EQ(commands.calls, QStringList{QString::fromLatin1(command_ids::toggleFocusMode)});
    in.focusMode = false;
    bar.refresh(in);
    EXPECT_TRUE(child<QWidget>(bar, u"AppBarWorkspace"_s)->isVisible());
}

TEST(ZembraWorkspaceAppBar, ThePickerSetsOnlyAnotherMood)
{
    CommandRegistry registry;
    QStringList calls;
    ZembraWorkspaceAppBarInputs in = sampleInputs();
    in.writingMood = WritingMood::poetry;
    in.setWritingMood = [&calls](WritingMood mood) { calls << u"mood:"_s + enumName(mood); };
    // The same inputs with the project closed. Starting from these and refreshing to the open ones
    // shows that the mood button follows projectOpen.
    ZembraWorkspaceAppBarInputs closed = in;
    closed.projectOpen = false;
    ZembraWorkspaceAppBar bar(registry, closed);
    EXPECT_FALSE(child<IconButton>(bar, u"AppBarMood"_s)->isEnabled());
    bar.refresh(in);
    EXPECT_TRUE(child<IconButton>(bar, u"AppBarMood"_s)->isEnabled());
    // The icon belongs to the current mood, poetry, and not to the button.
    EXPECT_EQ(child<IconButton>(bar, u"AppBarMood"_s)->iconName(), u"format_quote"_s);
    std::optional<WritingMood> answer = WritingMood::poetry;
    std::optional<WritingMood> openedWith;
    // Replaces the real dialog, so no modal loop waits for a user. The lambda holds answer and
    // openedWith by reference, which lets the steps below change the reply between calls and see
    // which mood was passed in.
    bar.setMoodPicker([&](QWidget *, WritingMood current) {
        openedWith = current;
        return answer;
    });
    QTest::mouseClick(child<IconButton>(bar, u"AppBarMood"_s), Qt::LeftButton);
    EXPECT_EQ(openedWith, WritingMood::poetry);
    // The first reply was poetry, the mood already set; the second is empty, like a picker closed
    // without a choice. Neither may reach the setter, so calls is checked once after both.
    answer.reset();
    bar.showWritingMoodPicker();
    EXPECT_TRUE(calls.isEmpty());
    answer = WritingMood::horror;
    bar.showWritingMoodPicker();
    EXPECT_EQ(calls, QStringList{u"mood:horror"_s});
}

TEST(ZembraBrand, ShowsTheTrimmedSubtitleOnlyWhenItIsNotBlank)
{
    // The second row contains a no-break space, which counts as white space when trimming. An
    // expected QString() compares equal to any empty string, so null and empty are not told apart.
    const struct {
        std::optional<QString> subtitle;
        QString shown;
    } cases[] = {
        {std::nullopt, QString()},
        {u" \u00a0\t"_s, QString()},
        {u"  The Gift  "_s, u"The Gift"_s},
    };
    for (const auto &c : cases) {
        ZembraBrand brand(30, c.subtitle, {});
        EXPECT_EQ(brand.shownSubtitle(), c.shown);
    }
    // The icon is compiled into the program.
    EXPECT_FALSE(QPixmap(ZembraBrand::iconResource).isNull());
}

TEST(ZembraBrand, TheApplicationIconIsReadWithoutTheImageFormatPlugins)
{
    // Loaded plugins stay loaded for the process, so the check below means something only if
    // nothing has loaded them before this test starts.
    ZEMBRA_SKIP_UNLESS_IMAGE_PLUGINS_UNLOADED();
    const QPixmap &icon = ZembraBrand::iconPixmap();
    EXPECT_FALSE(icon.isNull());
    // Has to come before the comparison below: there QPixmap looks for a reader by itself and may
    // load the plugins.
    EXPECT_EQ(test::imageFormatPluginsLoaded(), false);
    // The same picture a reader finds by itself, read once.
    EXPECT_EQ(icon.toImage(), QPixmap(ZembraBrand::iconResource).toImage());
    // Compares addresses, not pictures: a second call must return the same cached object.
    EXPECT_EQ(&ZembraBrand::iconPixmap(), &icon);
}

// ---- writing-mood header ----------------------------------------------------

TEST(WritingMoodHeaderPalette, NeutralTakesTheThemesColoursAndHorrorIsDarkInBothModes)
{
    const AppTheme light = AppTheme::build(AppThemePalette::graphite, Brightness::light);
    const WritingMoodHeaderPalette neutral = WritingMoodHeaderPalette::resolve(WritingMood::neutral, light.scheme());
    EXPECT_EQ(neutral.background, light.color(ColorRole::surfaceContainerLow));
    EXPECT_EQ(neutral.foreground, light.color(ColorRole::onSurface));
    EXPECT_EQ(neutral.secondary, light.color(ColorRole::onSurfaceVariant));
    // A fully transparent accent together with the empty path below means that the neutral header
    // shows plain background and no pattern.
    EXPECT_EQ(neutral.accent.alpha(), 0);
    EXPECT_TRUE(writing_mood_pattern::path(WritingMood::neutral, 400, 56).isEmpty());

    const AppTheme dark = AppTheme::build(AppThemePalette::ink, Brightness::dark);
    // The two schemes differ in both palette and brightness, so equality shows that none of their
    // colours gets into horror's palette.
    EXPECT_EQ(WritingMoodHeaderPalette::resolve(WritingMood::horror, light.scheme()),
              WritingMoodHeaderPalette::resolve(WritingMood::horror, dark.scheme()));
    const WritingMoodHeaderPalette novelDark = WritingMoodHeaderPalette::resolve(WritingMood::novel, dark.scheme());
    // Novel, unlike horror, has a separate dark set: its background is 2C181D here and F2E8E7
    // under the light theme used in the background test below.
    EXPECT_EQ(novelDark.background, QColor(0x2C181D));
    EXPECT_EQ(novelDark.accent, QColor(0xD98B96));
    EXPECT_EQ(WritingMoodHeaderPalette::resolve(WritingMood::technology, light.scheme()).foreground, QColor(0x163047));
}

TEST(WritingMoodPattern, MotifsRepeatAlongTheWidthByEachMoodsRule)
{
    // Positions are x offsets from the left edge. Articles start at 24 and step by 96, so a width
    // of 130 gives 24 and 120; fantasy starts at 34 and steps by 92, so 218 falls outside 200. A
    // position may lie beyond the width, as novel's 190 does at 100 and romance's 18 at 10. Poetry
    // at exactly 18 has none, so its start must be strictly inside, while the detective's 30 is
    // there even at width 0.
    const struct {
        WritingMood mood;
        double width;
        std::vector<double> positions;
    } cases[] = {
        {WritingMood::articles, 100, {24}},
        {WritingMood::articles, 130, {24, 120}},
        {WritingMood::novel, 100, {40, 190}},
        {WritingMood::romance, 10, {18}},
        {WritingMood::fantasy, 200, {34, 126}},
        {WritingMood::history, 40, {28}},
        {WritingMood::poetry, 18, {}},
        {WritingMood::detective, 0, {30}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(writing_mood_pattern::motifPositions(c.mood, c.width), c.positions)
            << enumName(c.mood).toStdString() << " " << c.width;
    EXPECT_EQ(writing_mood_pattern::lineWidth(WritingMood::horror), 1.5);
    EXPECT_EQ(writing_mood_pattern::lineWidth(WritingMood::poetry), 1.2);
}

// The path's straight segments as (from, to) pairs.
std::vector<std::pair<QPointF, QPointF>> lines(const QPainterPath &path)
{
    std::vector<std::pair<QPointF, QPointF>> result;
    // Starts at 1 because a segment needs the element before it as its starting point. Move
    // elements open a new subpath and add no segment.
    for (int i = 1; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        const QPainterPath::Element before = path.elementAt(i - 1);
        // A line drawn after a curve is included correctly: the element before it is then the
        // curve's last one, which holds the curve's end point.
        if (e.isLineTo() && !before.isCurveTo())
            result.emplace_back(QPointF(before), QPointF(e));
    }
    return result;
}

// Direction matters: a line drawn from to to from does not match. The small tolerance on each
// coordinate is for computed values such as 23.2, which a double cannot hold exactly.
bool hasLine(const QPainterPath &path, QPointF from, QPointF to)
{
    for (const auto &[a, b] : lines(path)) {
        if (std::abs(a.x() - from.x()) < 1e-9 && std::abs(a.y() - from.y()) < 1e-9 && std::abs(b.x() - to.x()) < 1e-9
            && std::abs(b.y() - to.y()) < 1e-9)
            return true;
    }
    return false;
}

TEST(WritingMoodPattern, ShapesLieWhereTheirMoodPutsThem)
{
    // history, 40 high: the timeline at 23.2, the marker's line from 18.2 up to 10.
    const QPainterPath history = writing_mood_pattern::path(WritingMood::history, 200, 40);
    EXPECT_TRUE(hasLine(history, {0, 23.2}, {200, 23.2}));
    EXPECT_TRUE(hasLine(history, {28, 18.2}, {28, 10}));
    EXPECT_TRUE(hasLine(history, {114, 18.2}, {114, 10}));
    // This is the box of a circle of radius 5 around (28, 23.2). The timeline stays at 23.2 and
    // the checked vertical lines go up from 18.2, so none of them accounts for the bounds reaching
    // down to 28.2.
    EXPECT_TRUE(history.boundingRect().contains(QRectF(23, 18.2, 10, 10)));

    // articles, 56 high: the rule, and lines at 17, 28, 39 and 50 (below 51).
    const QPainterPath articles = writing_mood_pattern::path(WritingMood::articles, 100, 56);
    // The rule stands at the motif position 24 and stops 10 above the bottom, 56 - 10 = 46. The
    // text lines start 9 to its right, at 33, and run to the full width.
    EXPECT_TRUE(hasLine(articles, {24, 12}, {24, 46}));
    for (const double y : {17.0, 28.0, 39.0, 50.0})
        EXPECT_TRUE(hasLine(articles, {33, y}, {100, y})) << y;
    // 61 would be the next step of 11 after 50, but the limit is the height less 5, here 51.
    EXPECT_FALSE(hasLine(articles, {33, 61}, {100, 61}));
    const QPainterPath lowArticles = writing_mood_pattern::path(WritingMood::articles, 100, 50);
    EXPECT_FALSE(hasLine(lowArticles, {33, 50}, {100, 50})); // 50 is not below 45

    // poetry: four lines of the stanza's lengths.
    const QPainterPath poetry = writing_mood_pattern::path(WritingMood::poetry, 100, 56);
    // The lines start at 18 and are 12 apart; their lengths are 52, 82, 34 and 68.
    EXPECT_TRUE(hasLine(poetry, {18, 12}, {70, 12}));
    EXPECT_TRUE(hasLine(poetry, {18, 24}, {100, 24}));
    EXPECT_TRUE(hasLine(poetry, {18, 36}, {52, 36}));
    EXPECT_TRUE(hasLine(poetry, {18, 48}, {86, 48}));

    // fantasy: sparkles alternate high and low.
    const QPainterPath fantasy = writing_mood_pattern::path(WritingMood::fantasy, 300, 56);
    // The centres are the motif positions 34, 126 and 218, and the arms reach 8 to either side: 34
    // gives 26 to 42. The height goes 18, 38, 18.
    EXPECT_TRUE(hasLine(fantasy, {26, 18}, {42, 18}));
    EXPECT_TRUE(hasLine(fantasy, {118, 38}, {134, 38}));
    EXPECT_TRUE(hasLine(fantasy, {210, 18}, {226, 18}));

    // horror's scratches and the detective's handle.
    const QPainterPath horror = writing_mood_pattern::path(WritingMood::horror, 10, 56);
    EXPECT_TRUE(hasLine(horror, {30, 6}, {58, 51}));
    EXPECT_TRUE(hasLine(horror, {80, 11}, {93, 54}));
    const QPainterPath detective = writing_mood_pattern::path(WritingMood::detective, 10, 50);
    // The handle ends at y 69 although the height is 50, so shapes may also run past the bottom
    // edge.
    EXPECT_TRUE(hasLine(detective, {58, 51}, {78, 69}));
    // The largest arc reaches its radius to the left of the centre.
    EXPECT_NEAR(detective.boundingRect().left(), 30 - 37, 0.5);

    // technology: the trace and its two pads.
    const QPainterPath technology = writing_mood_pattern::path(WritingMood::technology, 10, 56);
    EXPECT_TRUE(hasLine(technology, {20, 8}, {52, 8}));
    EXPECT_TRUE(hasLine(technology, {90, 48}, {122, 48}));
    // The box of a circle of radius 2.5 around (90, 48), the point where the lower line begins.
    EXPECT_TRUE(technology.boundingRect().contains(QRectF(87.5, 45.5, 5, 5)));
}

TEST(WritingMoodHeaderBackground, DrawsItsPatternAgainOnlyWhenMoodColourOrSizeChanges)
{
    const AppTheme theme = AppTheme::build(AppThemePalette::graphite, Brightness::light);
    const auto palette = [&](WritingMood mood) { return WritingMoodHeaderPalette::resolve(mood, theme.scheme()); };
    WritingMoodHeaderBackground background(WritingMood::novel, palette(WritingMood::novel));
    background.resize(300, 56);
    // grab() paints the widget into a pixmap even though it was never shown. The pattern is
    // counted during painting, so each step below needs its own grab() before the count is read.
    const QImage first = background.grab().toImage();
    EXPECT_EQ(background.patternDrawCount(), 1);
    // The background colour fills a spot the pattern does not reach.
    EXPECT_EQ(first.pixelColor(1, 1), QColor(0xF2E8E7));

    background.setMood(WritingMood::novel, palette(WritingMood::novel));
    background.grab();
    EXPECT_EQ(background.patternDrawCount(), 1);
    WritingMoodHeaderPalette otherText = palette(WritingMood::novel);
    // The text colour has no part in the pattern, so a palette that differs in foreground alone
    // must reuse the drawing already made.
    otherText.foreground = Qt::red;
    background.setMood(WritingMood::novel, otherText);
    background.grab();
    EXPECT_EQ(background.patternDrawCount(), 1);

    background.setMood(WritingMood::horror, palette(WritingMood::horror));
    background.grab();
    EXPECT_EQ(background.patternDrawCount(), 2);
    // The motifs repeat along the width, so a pattern drawn for 300 cannot serve 400 and has to be
    // made again.
    background.resize(400, 56);
    background.grab();
    EXPECT_EQ(background.patternDrawCount(), 3);
}

TEST(WritingMoodPickerDialog, MarksTheCurrentMoodAndAnswersOnlyATappedCard)
{
    WritingMoodPickerDialog picker(WritingMood::poetry);
    // An assertion that stops the test, because the loop and the card taken by index further down
    // rely on the number of options.
    ASSERT_EQ(picker.options().size(), 11u);
    for (std::size_t i = 0; i < picker.options().size(); ++i) {
        EXPECT_EQ(picker.options()[i]->mood(), allWritingMoods[i]);
        // The cards follow the order of allWritingMoods, in which poetry is the last, at index 10.
        EXPECT_EQ(picker.options()[i]->isSelected(), i == 10);
    }
    EXPECT_EQ(WritingMoodPickerDialog::columnsFor(720), 3);
    EXPECT_EQ(WritingMoodPickerDialog::columnsFor(480), 2);
    // The step from two to three columns falls between 490 and 491. That fits width / 245 rounded
    // up: 490 gives exactly 2, while 491 and 720 both give 3.
    EXPECT_EQ(WritingMoodPickerDialog::columnsFor(490), 2);
    EXPECT_EQ(WritingMoodPickerDialog::columnsFor(491), 3);

    // open() returns at once, where exec() would block here until the dialog closed and the click
    // below could never be sent.
    picker.open();
    QTest::mouseClick(child<IconButton>(picker, u"WritingMoodPickerClose"_s), Qt::LeftButton);
    EXPECT_FALSE(picker.chosenMood());
    EXPECT_EQ(picker.result(), QDialog::Rejected);

    WritingMoodPickerDialog again(WritingMood::neutral);
    again.open();
    // QDialog turns Escape into a rejection, so this way out leaves no mood behind, just like the
    // close button.
    QTest::keyClick(&again, Qt::Key_Escape);
    EXPECT_FALSE(again.chosenMood());

    // A new dialog for each way of closing, so that no earlier answer or result can be mistaken
    // for this one.
    WritingMoodPickerDialog tapped(WritingMood::neutral);
    tapped.resize(760, 500);
    tapped.open();
    // Index 4 is horror in the order checked above, and it differs from the neutral mood the
    // dialog was opened with.
    QWidget *card = tapped.options()[4];
    QTest::mouseClick(card, Qt::LeftButton, {}, card->rect().center());
    EXPECT_EQ(tapped.chosenMood(), WritingMood::horror);
    EXPECT_EQ(tapped.result(), QDialog::Accepted);
}

// The window redraws on every change; a menu the user has open stays (its
// entries still follow their commands), and the next redraw after it closed
// brings a new one.
TEST(ZembraWorkspaceAppBar, AnOpenMenuSurvivesARedraw)
{
    RecordingCommands commands;
    // Disabled before the bar is built, so the menu starts without this entry enabled. It can
    // become enabled later only by following its command while the menu is open.
    commands.setEnabled(command_ids::showTrash, false);
    ZembraWorkspaceAppBarInputs in = sampleInputs();
    ZembraWorkspaceAppBar bar(commands.registry, in);
    QMenu *open = bar.projectMenu();
    // popup() shows the menu and returns, where exec() would wait for the user.
    open->popup(QPoint(0, 0));
    ASSERT_TRUE(open->isVisible());
    commands.setEnabled(command_ids::showTrash, true);
    bar.refresh(in);
    EXPECT_EQ(bar.projectMenu(), open);
    EXPECT_TRUE(enabledEntries(open).contains(u"trash"_s));
    open->hide();
    bar.refresh(in);
    // The old pointer is just compared and no longer followed, since its menu may be deleted once
    // it has been replaced.
    EXPECT_NE(bar.projectMenu(), open);
    EXPECT_TRUE(enabledEntries(bar.projectMenu()).contains(u"trash"_s));
}

// The window asks the bar to redraw on every change of the session; it
// redraws only when it would show something else, or to replace a menu that
// stayed open through its last redraw.
TEST(ZembraWorkspaceAppBar, ARedrawOfWhatTheBarShowsAlreadyIsSkipped)
{
    RecordingCommands commands;
    ZembraWorkspaceAppBarInputs in = sampleInputs();
    // A setter has to be present at the start so that the last change in the table has something
    // to take away. std::function objects cannot be compared with one another, only tested for
    // being empty.
    in.setWritingMood = [](WritingMood) {};
    ZembraWorkspaceAppBar bar(commands.registry, in);
    // Building the bar counts as its first draw, so the same inputs straight afterwards change
    // nothing.
    EXPECT_FALSE(bar.refreshIfChanged(in));
    const struct {
        const char *name;
        std::function<void(ZembraWorkspaceAppBarInputs &)> change;
    } changes[] = {
        {"title", [](ZembraWorkspaceAppBarInputs &i) { i.title = u"Renamed"_s; }},
        {"project title", [](ZembraWorkspaceAppBarInputs &i) { i.projectTitle = u"Book"_s; }},
        {"mood", [](ZembraWorkspaceAppBarInputs &i) { i.writingMood = WritingMood::horror; }},
        {"focus", [](ZembraWorkspaceAppBarInputs &i) { i.focusMode = true; }},
        {"project open", [](ZembraWorkspaceAppBarInputs &i) { i.projectOpen = false; }},
        {"text node", [](ZembraWorkspaceAppBarInputs &i) { i.selectionIsTextNode = false; }},
        {"locked", [](ZembraWorkspaceAppBarInputs &i) { i.currentVersionLocked = true; }},
        {"no mood setter", [](ZembraWorkspaceAppBarInputs &i) { i.setWritingMood = nullptr; }},
    };
    for (const auto &c : changes) {
        ZembraWorkspaceAppBarInputs changed = in;
        c.change(changed);
        EXPECT_TRUE(bar.refreshIfChanged(changed)) << c.name;
        EXPECT_FALSE(bar.refreshIfChanged(changed)) << c.name;
        // Going back to the starting inputs is a change as well. It also lets each row differ from
        // the bar's state by its own field alone.
        EXPECT_TRUE(bar.refreshIfChanged(in)) << c.name;
    }
    EXPECT_EQ(bar.inputs().title, u"Chapter"_s);

    QMenu *open = bar.projectMenu();
    open->popup(QPoint(0, 0));
    ASSERT_TRUE(open->isVisible());
    ZembraWorkspaceAppBarInputs renamed = in;
    renamed.title = u"Renamed"_s;
    // The new title is drawn although a menu is open; the menu is all that this redraw leaves in
    // place.
    EXPECT_TRUE(bar.refreshIfChanged(renamed));
    EXPECT_EQ(bar.projectMenu(), open);
    open->hide();
    // The inputs are the same as in the last call, yet the bar redraws, because the menu kept open
    // through that redraw still has to be replaced. Once that is done, the next call returns
    // false.
    EXPECT_TRUE(bar.refreshIfChanged(renamed));
    EXPECT_NE(bar.projectMenu(), open);
    EXPECT_FALSE(bar.refreshIfChanged(renamed));
}

// An entry may open a modal dialog; while it waits, the window redraws and
// makes new menus. The menu the entry came from lives on until the entry
// returns (Qt writes to it then), and goes once it has.
TEST(ZembraWorkspaceAppBar, AMenuEntryWaitingOnADialogKeepsItsMenu)
{
    RecordingCommands commands;
    ZembraWorkspaceAppBarInputs in = sampleInputs();
    ZembraWorkspaceAppBar bar(commands.registry, in);
    for (const QString &entry : {u"backupHistory"_s, u"trash"_s}) {
        // A QPointer turns null when its menu is deleted, which lets the test see the deletion
        // without touching freed memory.
        QPointer<QMenu> menu = bar.projectMenu();
        bool menuLivedThroughTheWait = false;
        bool redrawn = false;
        // Holds this round's locals by reference and stays in the registry as the handler, so its
        // entry may run only while the round lasts.
        const auto openDialog = [&]() {
            QDialog dialog(&bar);
            // The timer fires inside exec() below, while the entry that opened the dialog has not
            // returned. With the dialog as its context, it cannot fire after the dialog is gone.
            QTimer::singleShot(0, &dialog, [&]() {
                bar.refresh(in);
                // What the dialog's own event loop does next.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                // By now all pending deferred deletions have been carried out, so a menu released
                // too early would already be gone and the QPointer null.
                redrawn = bar.projectMenu() != menu;
                dialog.reject();
            });
            dialog.exec();
            // Read after the wait but before the handler returns, the stretch during which the
            // menu has to stay alive.
            menuLivedThroughTheWait = !menu.isNull();
        };
        commands.registry.setHandler(QString::fromLatin1(entry == u"backupHistory"_s ? command_ids::showBackupManager
                                                                                       : command_ids::showTrash),
                                     openDialog);
        bar.refresh(in);
        // The refresh may have replaced the menu, so the pointer is taken again; the click has to
        // go to the menu the bar holds now.
        menu = bar.projectMenu();
        menu->popup(QPoint(0, 0));
        QAction *action = menu->findChild<QAction *>(entry);
        ASSERT_NE(action, nullptr);
        const QPoint at = menu->actionGeometry(action).center();
        // A real click rather than trigger(), so that the call comes from within QMenu's own mouse
        // handling, which carries on after the handler returns. mouseClick() therefore returns
        // only after the dialog has closed.
        QTest::mouseClick(menu, Qt::LeftButton, {}, at);
        EXPECT_TRUE(redrawn) << entry.toStdString();
        EXPECT_TRUE(menuLivedThroughTheWait) << entry.toStdString();
        // The entry has returned, so the old menu may go; running the deferred deletions now shows
        // that it is released and not kept for good.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(menu.isNull()) << entry.toStdString();
    }
}

// A button's press may likewise redraw the bar and hand the button a new
// callback before the old one has returned; the running one stays whole.
TEST(IconButton, APressThatReplacesItsOwnCallbackRunsToTheEnd)
{
    // Static, so the callback reaches these without capturing them. They stay readable even if the
    // running callback and its captures were destroyed by the replacement.
    static IconButton *button = nullptr;
    static std::weak_ptr<int> watched;
    static bool heldToTheEnd = false;
    IconButton pressed(u"save"_s, u"Save"_s, nullptr);
    button = &pressed;
    auto state = std::make_shared<int>(1);
    watched = state;
    // The move leaves the callback as sole owner of state, so the weak pointer expires exactly
    // when the last copy of the callback is destroyed.
    pressed.setOnPressed([state = std::move(state)]() {
        // This drops the callback the button stores. watched can still be alive on the next line
        // only if the press keeps the running callback alive by itself.
        button->setOnPressed([]() {});
        heldToTheEnd = !watched.expired();
    });
    QTest::mouseClick(&pressed, Qt::LeftButton);
    EXPECT_TRUE(heldToTheEnd);
    // After the press nothing holds the old callback any more, so keeping it for the call must not
    // turn into keeping it for good.
    EXPECT_TRUE(watched.expired());
}
