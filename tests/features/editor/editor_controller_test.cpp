#include "features/editor/editor_controller.h"

#include "feature_fixture.h"
#include "support/event_wait.h"

#include <gtest/gtest.h>

using namespace zembra;
using namespace std::chrono_literals;

namespace {

// An editor over a hand-driven timer whose save callback only counts.
struct EditorRig
{
    bool canSave = true;
    bool locked = false;
    int saves = 0;
    test::ManualAutosaveTimer *timer = nullptr;
    std::unique_ptr<EditorController> editor;

    explicit EditorRig(std::chrono::milliseconds delay = EditorController::kDefaultAutosaveDelay)
    {
        auto manual = std::make_unique<test::ManualAutosaveTimer>();
        timer = manual.get();
        editor = std::make_unique<EditorController>(
            [this] { return canSave; }, [this] { return locked; },
            [this]() -> QCoro::Task<> {
                ++saves;
                co_return;
            },
            delay, std::move(manual));
        editor->load(QStringLiteral("Title"), QStringLiteral("Body"));
    }
    void type(const QString &content) { editor->contentController().setText(content); }
};

} // namespace

TEST(EditorControllerTest, ChangesMoveBetweenSavedAndEditing)
{
    EditorRig rig;
    test::SignalCounter spy(rig.editor.get(), &EditorController::changed);

    rig.type(QStringLiteral("Body and more"));
    EXPECT_FALSE(rig.editor->isSaved());
    EXPECT_TRUE(rig.timer->isActive());
    EXPECT_EQ(rig.timer->delay(), 2000ms);
    EXPECT_EQ(spy.count(), 1);

    // A further change restarts the timer without another notification.
    rig.type(QStringLiteral("Body and more."));
    EXPECT_EQ(rig.timer->starts(), 2);
    EXPECT_EQ(spy.count(), 1);

    // Back to the persisted text before the delay: nothing is saved.
    rig.type(QStringLiteral("Body"));
    EXPECT_TRUE(rig.editor->isSaved());
    EXPECT_FALSE(rig.timer->isActive());
    EXPECT_EQ(spy.count(), 2);
    EXPECT_EQ(rig.saves, 0);

    // Moving the cursor is not an edit.
    rig.editor->contentController().setSelection(TextSelection{1, 3});
    EXPECT_TRUE(rig.editor->isSaved());
    EXPECT_FALSE(rig.timer->isActive());

    // Setting text and selection together is an edit like typing.
    rig.editor->contentController().setValue(QStringLiteral("Bodies"), TextSelection::collapsed(6));
    EXPECT_FALSE(rig.editor->isSaved());
    EXPECT_TRUE(rig.timer->fire());
    EXPECT_EQ(rig.saves, 1);
}

TEST(EditorControllerTest, LockedOrUnsavableTargetsStartNoTimer)
{
    {
        EditorRig rig;
        rig.locked = true;
        rig.type(QStringLiteral("Changed"));
        EXPECT_EQ(rig.editor->draft().content, QStringLiteral("Body"));
        EXPECT_TRUE(rig.editor->isSaved());
        EXPECT_FALSE(rig.timer->isActive());
    }
    {
        EditorRig rig;
        rig.canSave = false;
        rig.type(QStringLiteral("Changed"));
        EXPECT_FALSE(rig.editor->isSaved());
        EXPECT_FALSE(rig.timer->isActive());
    }
    {
        // The target became locked between the change and the timer.
        EditorRig rig;
        rig.type(QStringLiteral("Changed"));
        rig.locked = true;
        rig.timer->fire();
        EXPECT_EQ(rig.saves, 0);
    }
}

TEST(EditorControllerTest, SaveBookkeeping)
{
    EditorRig rig;
    rig.type(QStringLiteral("First"));
    const EditorDraft draft = rig.editor->draft();
    ASSERT_TRUE(rig.editor->beginSave());
    EXPECT_TRUE(rig.editor->isSaving());
    EXPECT_FALSE(rig.timer->isActive());
    EXPECT_FALSE(rig.editor->beginSave());

    // Typed during the save: the timer starts, but its expiry waits for the save.
    rig.type(QStringLiteral("First and second"));
    EXPECT_TRUE(rig.timer->fire());
    EXPECT_EQ(rig.saves, 0);

    rig.editor->completeSave(draft);
    EXPECT_EQ(rig.editor->persistedContent(), QStringLiteral("First"));
    EXPECT_FALSE(rig.editor->isSaved());
    EXPECT_TRUE(rig.timer->isActive());
    EXPECT_TRUE(rig.timer->fire());
    EXPECT_EQ(rig.saves, 1);

    // A failed save is retried after the delay; an aborted one is not.
    ASSERT_TRUE(rig.editor->beginSave());
    rig.editor->failSave();
    EXPECT_FALSE(rig.editor->isSaving());
    EXPECT_TRUE(rig.timer->isActive());
    ASSERT_TRUE(rig.editor->beginSave());
    rig.editor->abortSave();
    EXPECT_FALSE(rig.editor->isSaving());
    EXPECT_FALSE(rig.timer->isActive());
    EXPECT_FALSE(rig.editor->isSaved());

    // Without a running save both are harmless.
    test::SignalCounter spy(rig.editor.get(), &EditorController::changed);
    rig.editor->failSave();
    rig.editor->abortSave();
    EXPECT_EQ(spy.count(), 0);

    // A completed save of the texts shown is Saved.
    ASSERT_TRUE(rig.editor->beginSave());
    rig.editor->completeSave(rig.editor->draft());
    EXPECT_TRUE(rig.editor->isSaved());
    EXPECT_FALSE(rig.timer->isActive());
}

TEST(EditorControllerTest, ASaveHeldBackByAReaderIsTriedAgainSoonAndCountsItsWaitOnTheTimersClock)
{
    EditorRig rig;
    rig.type(QStringLiteral("Body and more"));

    // Held back: the draft stays unsaved, and the next try comes sooner than
    // the usual delay, typing or not.
    ASSERT_TRUE(rig.editor->beginSave());
    rig.editor->holdBackSave();
    EXPECT_FALSE(rig.editor->isSaving());
    EXPECT_FALSE(rig.editor->isSaved());
    EXPECT_TRUE(rig.editor->isHeldBack());
    EXPECT_TRUE(rig.timer->isActive());
    EXPECT_EQ(rig.timer->delay(), EditorController::kHeldBackRetryDelay);
    rig.type(QStringLiteral("Body and more."));
    EXPECT_EQ(rig.timer->delay(), EditorController::kHeldBackRetryDelay);

    // The wait is counted from the first save held back, not the last.
    rig.timer->advance(EditorController::kHeldBackNoticeAfter - 1ms);
    ASSERT_TRUE(rig.editor->beginSave());
    rig.editor->holdBackSave();
    EXPECT_FALSE(rig.editor->isHeldBackLong());
    rig.timer->advance(1ms);
    EXPECT_TRUE(rig.editor->isHeldBackLong());

    // A save that goes through ends it, and the usual delay is back.
    ASSERT_TRUE(rig.editor->beginSave());
    rig.editor->completeSave(rig.editor->draft());
    EXPECT_FALSE(rig.editor->isHeldBack());
    rig.type(QStringLiteral("Body and more.."));
    EXPECT_EQ(rig.timer->delay(), EditorController::kDefaultAutosaveDelay);

    // So do a failure of another kind, going back to the saved text, and
    // loading other text.
    const auto heldBackThen = [&rig](auto &&end) {
        ASSERT_TRUE(rig.editor->beginSave());
        rig.editor->holdBackSave();
        ASSERT_TRUE(rig.editor->isHeldBack());
        end();
        EXPECT_FALSE(rig.editor->isHeldBack());
    };
    heldBackThen([&] {
        ASSERT_TRUE(rig.editor->beginSave());
        rig.editor->failSave();
    });
    heldBackThen([&] { rig.type(rig.editor->persistedContent()); });
    rig.type(QStringLiteral("Other"));
    heldBackThen([&] { rig.editor->load(QStringLiteral("Next"), QStringLiteral("Next body")); });
}

TEST(EditorControllerTest, LoadAndDiscard)
{
    EditorRig rig;
    test::SignalCounter spy(rig.editor.get(), &EditorController::changed);
    rig.editor->load(QStringLiteral("Title"), QStringLiteral("Body"));
    EXPECT_EQ(spy.count(), 0);

    rig.editor->contentController().setSelection(TextSelection{0, 2});
    rig.type(QStringLiteral("Draft"));
    ASSERT_TRUE(rig.timer->isActive());
    // Discarding reverts the text and stops the pending save, so discarded
    // text is never written later.
    rig.editor->discardChanges();
    EXPECT_EQ(rig.editor->draft(), (EditorDraft{QStringLiteral("Title"), QStringLiteral("Body")}));
    EXPECT_TRUE(rig.editor->isSaved());
    EXPECT_FALSE(rig.timer->isActive());
    EXPECT_FALSE(rig.timer->fire());
    EXPECT_EQ(rig.saves, 0);

    // Load clears a running save and resets the selection.
    rig.type(QStringLiteral("Draft"));
    ASSERT_TRUE(rig.editor->beginSave());
    rig.editor->load(QStringLiteral("Other"), QStringLiteral("Text"));
    EXPECT_FALSE(rig.editor->isSaving());
    EXPECT_TRUE(rig.editor->isSaved());
    EXPECT_FALSE(rig.editor->contentController().selection().isValid());
    rig.editor->abortSave();
    EXPECT_EQ(rig.editor->persistedTitle(), QStringLiteral("Other"));
}

TEST(EditorControllerTest, DisposedControllerIgnoresChangesAndTimer)
{
    EditorRig rig;
    rig.type(QStringLiteral("Changed"));
    ASSERT_TRUE(rig.timer->isActive());
    rig.editor->dispose();
    EXPECT_TRUE(rig.editor->isDisposed());
    EXPECT_FALSE(rig.timer->isActive());
    rig.type(QStringLiteral("Changed again"));
    EXPECT_FALSE(rig.timer->fire());
    EXPECT_EQ(rig.saves, 0);
}

TEST(EditorControllerTest, OwnersChooseTheirDelay)
{
    for (auto delay : {2000ms, 900ms, 800ms}) {
        EditorRig rig(delay);
        rig.type(QStringLiteral("x"));
        EXPECT_EQ(rig.timer->delay(), delay);
    }
}

TEST(EditorControllerTest, TheRealTimerSavesAfterTheDelay)
{
    int saves = 0;
    EditorController editor([] { return true; }, [] { return false; },
                            [&saves]() -> QCoro::Task<> {
                                ++saves;
                                co_return;
                            },
                            10ms);
    editor.contentController().setText(QStringLiteral("typed"));
    EXPECT_TRUE(editor.isAutosavePending());
    EXPECT_TRUE(test::waitUntil([&] { return saves == 1; }));
}
