/*
 * Runs confirmLeaveUnsaved against a real EditorController for each answer an author can give, and
 * checks whether leaving is allowed, which text remains and whether the autosave is still pending.
 * The controller gets a hand-fired timer, so the test decides when an autosave comes due. Each
 * case loads a stored text, types over it if dirty, answers the question from a lambda and fires
 * the timer once more at the end.
 */
#include "features/editor/unsaved_changes_check.h"

#include "feature_fixture.h"
#include "support/event_wait.h"

#include "features/editor/editor_controller.h"

#include <gtest/gtest.h>

using namespace zembra;

TEST(UnsavedChangesCheckTest, Choices)
{
    struct Case
    {
        const char *name;
        bool dirty;
        std::optional<UnsavedChangesChoice> choice;
        bool saveSucceeds;
        bool answer;
        QString contentAfter;
        bool timerAfter;
    };
    // The clean case carries the choice cancel on purpose: its answer is still true, which shows
    // that the choice was not consulted.
    const std::vector<Case> cases{
        {"clean editor does not ask", false, UnsavedChangesChoice::cancel, false, true, QStringLiteral("stored"),
         false},
        {"save that works", true, UnsavedChangesChoice::save, true, true, QStringLiteral("typed"), false},
        {"save that fails", true, UnsavedChangesChoice::save, false, false, QStringLiteral("typed"), true},
        {"discard reverts and stops the autosave", true, UnsavedChangesChoice::discard, false, true,
         QStringLiteral("stored"), false},
        {"cancel", true, UnsavedChangesChoice::cancel, false, false, QStringLiteral("typed"), true},
        {"dismissed", true, std::nullopt, false, false, QStringLiteral("typed"), true},
    };
    for (const Case &c : cases) {
        auto manual = std::make_unique<test::ManualAutosaveTimer>();
        // Kept because the controller takes ownership of the timer below.
        test::ManualAutosaveTimer *timer = manual.get();
        int autosaves = 0;
        EditorController editor([] { return true; }, [] { return false; },
                                [&]() -> QCoro::Task<> {
                                    ++autosaves;
                                    co_return;
                                },
                                EditorController::kDefaultAutosaveDelay, std::move(manual));
        editor.load(QStringLiteral("Title"), QStringLiteral("stored"));
        if (c.dirty)
            editor.contentController().setText(QStringLiteral("typed"));

        int asked = 0;
        // The autosave comes due while the question is open: it saves nothing.
        int autosavesWhileAsked = -1;
        auto ask = [&, choice = c.choice]() -> QCoro::Task<std::optional<UnsavedChangesChoice>> {
            ++asked;
            timer->fire();
            autosavesWhileAsked = autosaves;
            co_return choice;
        };
        auto save = [&, works = c.saveSucceeds]() -> QCoro::Task<> {
            // A failing save returns without touching the editor, so the typed text stays unsaved
            // and the timer is expected to run on.
            if (works && editor.beginSave())
                editor.completeSave(editor.draft());
            co_return;
        };
        EXPECT_EQ(test::awaitTask(confirmLeaveUnsaved(&editor, ask, save)), c.answer) << c.name;
        EXPECT_EQ(asked, c.dirty ? 1 : 0) << c.name;
        EXPECT_EQ(autosavesWhileAsked, c.dirty ? 0 : -1) << c.name;
        EXPECT_EQ(editor.draft().content, c.contentAfter) << c.name;
        EXPECT_EQ(timer->isActive(), c.timerAfter) << c.name;
        // An autosave left pending must now save exactly once, and a stopped one not at all.
        timer->fire();
        EXPECT_EQ(autosaves, c.timerAfter ? 1 : 0) << c.name;
    }
}
