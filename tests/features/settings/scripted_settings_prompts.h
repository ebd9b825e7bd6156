// The settings pages answered from a test's script.
#pragma once

#include "features/settings/settings_prompts.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <coroutine>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

namespace zembra::test {

// Resumes the awaiting coroutine at the timer's next timeout. (QCoro's signal
// awaiter would hand back the signal's private tag argument, a null reference.)
struct NextTimeout
{
    QTimer *timer;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = QObject::connect(timer, &QTimer::timeout, timer, [connection, handle] {
            QObject::disconnect(*connection);
            handle.resume();
        });
    }
    void await_resume() const noexcept {}
};

// Answers the settings pages from queues; an empty queue dismisses. While a
// gate is set, every page waits until the gate's timer fires.
class ScriptedSettingsPrompts : public SettingsPrompts
{
public:
    QCoro::Task<std::optional<QString>> chooseEntry(QString title, std::vector<SettingsChoiceEntry> entries) override
    {
        asked << title;
        shown.push_back(entries);
        if (gate)
            co_await NextTimeout{gate.data()};
        if (answers.empty())
            co_return std::nullopt;
        std::optional<QString> answer = answers.front();
        answers.pop_front();
        co_return answer;
    }
    QCoro::Task<std::optional<AppThemeSettings>> chooseAppearance(AppThemeSettings current) override
    {
        asked << QStringLiteral("Appearance");
        appearanceShownWith = current;
        if (gate)
            co_await NextTimeout{gate.data()};
        co_return appearance;
    }
    QCoro::Task<> showWhatsNew() override
    {
        asked << QStringLiteral("What's new");
        co_return;
    }

    std::deque<std::optional<QString>> answers;
    std::optional<AppThemeSettings> appearance;
    std::optional<AppThemeSettings> appearanceShownWith;
    QStringList asked;
    std::vector<std::vector<SettingsChoiceEntry>> shown;
    QPointer<QTimer> gate;
};

} // namespace zembra::test
