#include "features/editor/autosave_timer.h"
#include "features/editor/editor_controller.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

using namespace zembra;
using namespace std::chrono_literals;
using std::chrono::milliseconds;

namespace {

// A clock the test moves; the alarm rings when the clock passes its time.
class ManualAlarm : public AutosaveAlarm
{
public:
    explicit ManualAlarm(Clock::time_point &now)
        : _now(now)
    {
    }
    Clock::time_point now() const override { return _now; }
    void arm(milliseconds after, std::function<void()> onAlarm) override
    {
        _due = _now + after;
        _onAlarm = std::move(onAlarm);
    }
    void disarm() override { _onAlarm = nullptr; }

    // Moves the clock to `to`, ringing on the way at each time the alarm is due.
    void advanceTo(Clock::time_point to)
    {
        while (_onAlarm && _due <= to) {
            _now = _due;
            auto callback = std::move(_onAlarm);
            _onAlarm = nullptr;
            callback();
        }
        _now = to;
    }

private:
    Clock::time_point &_now;
    Clock::time_point _due;
    std::function<void()> _onAlarm;
};

// The editing session of the program on the hand-moved clock; each keystroke
// adds a word, each save keeps its time and the words it stored.
struct TypingRig
{
    AutosaveAlarm::Clock::time_point start{};
    AutosaveAlarm::Clock::time_point now = start;
    ManualAlarm *alarm = nullptr;
    std::unique_ptr<EditorController> editor;
    std::map<milliseconds, int> typedAt; // time -> words typed by then
    std::vector<std::pair<milliseconds, int>> saves; // time, words stored
    int words = 0;

    explicit TypingRig(milliseconds delay = EditorController::kDefaultAutosaveDelay)
    {
        auto manual = std::make_unique<ManualAlarm>(now);
        alarm = manual.get();
        editor = std::make_unique<EditorController>(
            [] { return true; }, [] { return false; },
            [this]() -> QCoro::Task<> {
                const EditorDraft draft = editor->draft();
                if (!editor->beginSave())
                    co_return;
                saves.emplace_back(elapsed(), int(draft.content.count(u' ')));
                editor->completeSave(draft);
            },
            delay, std::make_unique<CappedAutosaveTimer>(CappedAutosaveTimer::kDefaultMaxWait, std::move(manual)));
        editor->load(QStringLiteral("Title"), QString());
    }
    milliseconds elapsed() const { return std::chrono::duration_cast<milliseconds>(now - start); }
    void advanceTo(milliseconds at) { alarm->advanceTo(start + at); }
    void typeAt(milliseconds at)
    {
        advanceTo(at);
        ++words;
        editor->contentController().setText(editor->contentController().text() + QStringLiteral("w "));
        typedAt[at] = words;
    }
    std::vector<milliseconds> saveTimes() const
    {
        std::vector<milliseconds> times;
        for (const auto &save : saves)
            times.push_back(save.first);
        return times;
    }
    // Words stored in the file at `at`.
    int storedAt(milliseconds at) const
    {
        int stored = 0;
        for (const auto &save : saves) {
            if (save.first <= at)
                stored = save.second;
        }
        return stored;
    }
};

std::vector<milliseconds> every(milliseconds from, milliseconds until, milliseconds step)
{
    std::vector<milliseconds> times;
    for (milliseconds t = from; t < until; t += step)
        times.push_back(t);
    return times;
}

std::vector<milliseconds> operator+(std::vector<milliseconds> a, const std::vector<milliseconds> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace

TEST(AutosaveTimerTest, SavesAfterAPauseAndAtMostFiveSecondsAfterTheFirstUnsavedKeystroke)
{
    struct Case
    {
        const char *name;
        std::vector<milliseconds> keystrokes;
        std::vector<milliseconds> saves; // including the one after the last keystroke
    };
    const std::vector<Case> cases = {
        {"one keystroke, then quiet", {0ms}, {2000ms}},
        {"a pause of two seconds saves at its start", {0ms, 1000ms, 4000ms}, {3000ms, 6000ms}},
        {"short pauses do not put the cap off", {0ms, 1500ms, 3000ms, 4500ms, 6000ms}, {5000ms, 8000ms}},
        {"twenty seconds without a pause", every(0ms, 20000ms, 200ms), {5000ms, 10000ms, 15000ms, 20000ms}},
        {"the cap counts from the first keystroke after a save",
         every(0ms, 1000ms, 250ms) + every(3500ms, 12000ms, 250ms), {2750ms, 8500ms, 13500ms}},
        {"keystrokes just under two seconds apart", {0ms, 1999ms, 3998ms, 5997ms}, {5000ms, 7997ms}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TypingRig rig;
        for (const milliseconds at : c.keystrokes)
            rig.typeAt(at);
        rig.advanceTo(c.keystrokes.back() + 60s);
        EXPECT_EQ(rig.saveTimes(), c.saves);
        // Nothing typed is left unsaved once typing stops.
        ASSERT_FALSE(rig.saves.empty());
        EXPECT_EQ(rig.saves.back().second, rig.words);
        EXPECT_TRUE(rig.editor->isSaved());
    }
}

TEST(AutosaveTimerTest, TwentySecondsOfTypingLeaveOnlyTheLastFiveSecondsUnsaved)
{
    // Keystrokes at an uneven pace (60 to 340 ms apart) for twenty seconds:
    // at every moment, each word typed at least five seconds earlier is stored.
    TypingRig rig;
    milliseconds at = 0ms;
    for (int i = 0; at < 20000ms; ++i) {
        rig.typeAt(at);
        at += milliseconds(60 + (i * 97) % 281);
    }
    for (milliseconds moment = 0ms; moment <= 20000ms; moment += 10ms) {
        rig.advanceTo(std::max(moment, rig.elapsed()));
        const auto typedBefore = rig.typedAt.upper_bound(moment - 5000ms);
        const int due = typedBefore == rig.typedAt.begin() ? 0 : std::prev(typedBefore)->second;
        ASSERT_GE(rig.storedAt(moment), due) << "at " << moment.count() << " ms";
    }
}

TEST(AutosaveTimerTest, TheCapIsThePropertyOfEveryTimerWhateverItsDelay)
{
    // The shorter delays of the other editing sessions keep their own pause
    // rule and the same cap.
    for (const milliseconds delay : {800ms, 900ms, 2000ms}) {
        SCOPED_TRACE(delay.count());
        TypingRig rig(delay);
        for (const milliseconds t : every(0ms, 7000ms, 100ms))
            rig.typeAt(t);
        rig.advanceTo(60s);
        EXPECT_EQ(rig.saveTimes(), (std::vector<milliseconds>{5000ms, 6900ms + delay}));
    }
    // A stopped timer forgets its cap; a running one restarts but keeps it.
    std::chrono::steady_clock::time_point now{};
    auto manual = std::make_unique<ManualAlarm>(now);
    ManualAlarm *alarm = manual.get();
    CappedAutosaveTimer timer(5000ms, std::move(manual));
    int fired = 0;
    timer.start(2000ms, [&] { ++fired; });
    alarm->advanceTo(now + 1900ms);
    timer.stop();
    EXPECT_FALSE(timer.isActive());
    alarm->advanceTo(now + 1000ms);
    timer.start(2000ms, [&] { ++fired; });
    alarm->advanceTo(now + 1999ms);
    EXPECT_EQ(fired, 0);
    alarm->advanceTo(now + 1ms);
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(timer.isActive());
}
