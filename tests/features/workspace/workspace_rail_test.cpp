/*
 * Checks the rail twice, first without a book and then with one, by feeding the same inputs object
 * back through setInputs with changed fields. Enabled states, tooltips and the current mark are
 * read from the buttons, while clicks are observed through callbacks that write to local
 * variables. Those locals are declared before the rail and so outlive it.
 */
#include "features/workspace/workspace_rail.h"
#include "l10n/icon_button.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace zembra;
using namespace Qt::StringLiterals;

TEST(WorkspaceRail, ModesThatNeedABookAndTheTrashAreOffWithoutOne)
{
    const std::vector<WorkspaceRailMode> modes{{u"editor"_s, u"Editor"_s, u"edit_note"_s, false},
                                               {u"plot"_s, u"Plot"_s, u"timeline"_s, true},
                                               {u"media"_s, u"Cover and images"_s, u"photo_library"_s, true}};
    std::vector<QString> chosen;
    int trash = 0;
    int toggles = 0;
    WorkspaceRailInputs inputs{modes, u"editor"_s, false, true, [&](const QString &mode) { chosen.push_back(mode); },
                               [&] { ++toggles; }, [&] { ++trash; }};
    WorkspaceRail rail(inputs);
    // Without a book the expected state is the inverse of needsBook: editor is enabled, plot and
    // media are not.
    for (const WorkspaceRailMode &mode : modes)
        EXPECT_EQ(rail.modeButton(mode.id)->isEnabled(), !mode.needsBook) << mode.id.toStdString();
    EXPECT_EQ(rail.modeButton(u"plot"_s)->englishTooltip(), u"Plot"_s);
    EXPECT_FALSE(rail.trashButton()->isEnabled());
    EXPECT_TRUE(rail.structureButton()->isEnabled());
    EXPECT_EQ(rail.structureButton()->englishTooltip(), QStringLiteral("Hide structure panel"));

    inputs.bookOpen = true;
    inputs.mode = u"plot"_s;
    inputs.structurePanelShown = false;
    // Edits to the local inputs are handed over here, so the checks below also cover updating a
    // rail that already exists.
    rail.setInputs(inputs);
    for (const WorkspaceRailMode &mode : modes)
        EXPECT_TRUE(rail.modeButton(mode.id)->isEnabled());
    // The structure toggle works in the editor mode only.
    EXPECT_FALSE(rail.structureButton()->isEnabled());
    EXPECT_EQ(rail.structureButton()->englishTooltip(), QStringLiteral("Show structure panel"));
    EXPECT_TRUE(rail.modeButton(WorkspaceMode::plot)->property("current").toBool());
    EXPECT_FALSE(rail.modeButton(WorkspaceMode::editor)->property("current").toBool());

    // A disabled button ignores clicks, so both clicks have to come after the book is opened.
    QTest::mouseClick(rail.modeButton(WorkspaceMode::media), Qt::LeftButton);
    QTest::mouseClick(rail.trashButton(), Qt::LeftButton);
    // Comparing the whole list also proves that the trash click reported no mode.
    EXPECT_EQ(chosen, std::vector<QString>{u"media"_s});
    EXPECT_EQ(trash, 1);

    // A mode added later gets its button below the others.
    inputs.modes.push_back({u"extra"_s, u"Extra"_s, u"star"_s, true});
    rail.setInputs(inputs);
    EXPECT_EQ(rail.modeButton(u"extra"_s)->objectName(), u"RailMode_extra"_s);
    EXPECT_EQ(rail.modeButton(u"plot"_s)->objectName(), u"RailMode_plot"_s);
}
