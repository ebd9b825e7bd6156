#include "features/workspace/workspace_rail.h"
#include "l10n/icon_button.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace zembra;

TEST(WorkspaceRail, ModesOtherThanTheEditorAndTheTrashNeedABook)
{
    std::vector<WorkspaceMode> chosen;
    int trash = 0;
    int toggles = 0;
    WorkspaceRailInputs inputs{WorkspaceMode::editor, false, true,
                               [&](WorkspaceMode mode) { chosen.push_back(mode); }, [&] { ++toggles; },
                               [&] { ++trash; }};
    WorkspaceRail rail(inputs);
    for (WorkspaceMode mode : allWorkspaceModes)
        EXPECT_EQ(rail.modeButton(mode)->isEnabled(), mode == WorkspaceMode::editor) << enumName(mode).toStdString();
    EXPECT_FALSE(rail.trashButton()->isEnabled());
    EXPECT_TRUE(rail.structureButton()->isEnabled());
    EXPECT_EQ(rail.structureButton()->englishTooltip(), QStringLiteral("Hide structure panel"));

    inputs.bookOpen = true;
    inputs.mode = WorkspaceMode::plot;
    inputs.structurePanelShown = false;
    rail.setInputs(inputs);
    for (WorkspaceMode mode : allWorkspaceModes)
        EXPECT_TRUE(rail.modeButton(mode)->isEnabled());
    // The structure toggle works in the editor mode only.
    EXPECT_FALSE(rail.structureButton()->isEnabled());
    EXPECT_EQ(rail.structureButton()->englishTooltip(), QStringLiteral("Show structure panel"));
    EXPECT_TRUE(rail.modeButton(WorkspaceMode::plot)->property("current").toBool());
    EXPECT_FALSE(rail.modeButton(WorkspaceMode::editor)->property("current").toBool());

    QTest::mouseClick(rail.modeButton(WorkspaceMode::media), Qt::LeftButton);
    QTest::mouseClick(rail.trashButton(), Qt::LeftButton);
    EXPECT_EQ(chosen, std::vector<WorkspaceMode>{WorkspaceMode::media});
    EXPECT_EQ(trash, 1);
}
