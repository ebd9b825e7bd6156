// Every screen of scripts/screens follows a change of theme or of interface
// language while it is shown, at once: pictured after the change, it is the
// same picture as the screen built afresh in the new theme and language.
// (A screen that sets a colour or formats a text once, when it is built,
// keeps the old one.) Pictures built a moment apart are compared, so no
// screen shows a time taken from the clock while it was built.
#include "painted_texts.h"
#include "picture_difference.h"
#include "screen_registry.h"
#include "screen_scope_restore.h"

#include "l10n/app_localizations.h"
#include "theme/app_theme.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QLocale>
#include <QImage>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <tuple>

using namespace zembra;
using namespace zembra::screens;

namespace {

// A screen's appearance: its brightness, the language of its sample data
// and the interface language.
struct Look {
    Brightness brightness;
    bool russianSample;
    bool russian;

    QString name() const
    {
        const auto language = [](bool inRussian) { return inRussian ? QStringLiteral("ru") : QStringLiteral("en"); };
        QString shown = QStringLiteral("%1-%2").arg(
            brightness == Brightness::dark ? QStringLiteral("dark") : QStringLiteral("light"), language(russian));
        if (russianSample != russian)
            shown += QStringLiteral("(sample %1)").arg(language(russianSample));
        return shown;
    }
    friend bool operator<(const Look &a, const Look &b)
    {
        return std::tuple(int(a.brightness), a.russianSample, a.russian)
               < std::tuple(int(b.brightness), b.russianSample, b.russian);
    }
};

struct Change {
    Look from;
    Look to;
};

// Both directions of each switch. A language switch keeps the sample data
// the screen was built with: the fresh picture is built with it too.
constexpr Change changes[] = {
    {{Brightness::light, false, false}, {Brightness::dark, false, false}},
    {{Brightness::dark, false, false}, {Brightness::light, false, false}},
    {{Brightness::light, false, false}, {Brightness::light, false, true}},
    {{Brightness::light, true, true}, {Brightness::light, true, false}},
};

ScreenContext contextOf(const QTemporaryDir &work, Look look)
{
    return {work.path(), AppThemePalette::graphite, look.brightness, look.russianSample, look.russian};
}

// A text the screen paints that holds a date and a minute of the clock
// between `from` and `to` (when the screen was built and pictured): a
// picture built a minute later differs there, whatever the theme or
// language. Empty when there is none.
QString clockTimeShown(QWidget &screen, const QDateTime &from, const QDateTime &to)
{
    QStringList minutes;
    const QDateTime first(from.date(), QTime(from.time().hour(), from.time().minute()));
    for (QDateTime minute = first; minute <= to; minute = minute.addSecs(60))
        minutes << minute.toString(QStringLiteral("HH:mm"));
    QStringList dates;
    for (QDate day = from.date(); day <= to.date(); day = day.addDays(1)) {
        for (const QString &format : {QStringLiteral("dd.MM.yyyy"), QStringLiteral("d.M.yyyy"),
                                      QStringLiteral("yyyy-MM-dd"), QStringLiteral("MM/dd/yyyy")})
            dates << day.toString(format);
        for (const QLocale &locale : {QLocale(QLocale::English), QLocale(QLocale::Russian)}) {
            for (const QLocale::FormatType type : {QLocale::ShortFormat, QLocale::LongFormat})
                dates << locale.toString(day, type);
        }
    }
    const auto holdsAny = [](const QString &text, const QStringList &parts) {
        return std::any_of(parts.cbegin(), parts.cend(), [&text](const QString &part) { return text.contains(part); });
    };
    for (const test::PaintedText &painted : test::paintedTexts(screen)) {
        if (holdsAny(painted.text, minutes) && holdsAny(painted.text, dates))
            return painted.text;
    }
    return {};
}

// The screens in a few shards, so that ctest runs them side by side.
constexpr int shardCount = 8;

class LiveSwitchTest : public test::RestoresScreenScope<::testing::TestWithParam<int>>
{
};

TEST_P(LiveSwitchTest, everyScreenFollowsAThemeAndALanguageChangeAtOnce)
{
    const std::vector<ScreenRecipe> &screens = registeredScreens();
    ASSERT_GT(screens.size(), 150u);
    // Set to a folder, the pictures of every screen that differs are kept
    // there for looking at; a list of names (a,b) checks only those screens.
    const QString keep = qEnvironmentVariable("ZEMBRA_SWITCH_PICTURES");
    const QStringList only = qEnvironmentVariable("ZEMBRA_SWITCH_SCREENS").split(u',', Qt::SkipEmptyParts);
    QStringList differing;
    int compared = 0;
    for (std::size_t i = std::size_t(GetParam()); i < screens.size(); i += shardCount) {
        const ScreenRecipe &screen = screens[i];
        if (!only.isEmpty() && !only.contains(screen.name))
            continue;
        std::map<Look, QImage> fresh;
        for (const Change &change : changes) {
            QString failure;
            QImage switched;
            {
                QTemporaryDir work;
                const std::unique_ptr<QWidget> widget = showScreen(screen, contextOf(work, change.from), &failure);
                ASSERT_TRUE(widget) << screen.name.toStdString() << ": " << failure.toStdString();
                ASSERT_TRUE(switchScreen(screen, widget.get(), contextOf(work, change.to), &failure))
                    << screen.name.toStdString() << ": " << failure.toStdString();
                switched = screenPicture(*widget);
            }
            if (!fresh.count(change.to)) {
                QTemporaryDir work;
                const QDateTime built = QDateTime::currentDateTime();
                const std::unique_ptr<QWidget> widget = showScreen(screen, contextOf(work, change.to), &failure);
                ASSERT_TRUE(widget) << screen.name.toStdString() << ": " << failure.toStdString();
                fresh[change.to] = screenPicture(*widget);
                if (fresh.size() == 1) {
                    const QString clock = clockTimeShown(*widget, built, QDateTime::currentDateTime());
                    if (!clock.isEmpty())
                        differing << QStringLiteral("%1 shows a time of the clock: \"%2\"").arg(screen.name, clock);
                }
            }
            ++compared;
            const QString found = test::pictureDifference(switched, fresh[change.to]);
            if (found.isEmpty())
                continue;
            if (!keep.isEmpty() && QDir().mkpath(keep)) {
                const QString base = QDir(keep).filePath(screen.name + u'-' + change.from.name() + u'-' +
                                                         change.to.name());
                switched.save(base + QStringLiteral("-switched.png"));
                fresh[change.to].save(base + QStringLiteral("-fresh.png"));
            }
            const QString step = change.from.name() + QStringLiteral(" to ") + change.to.name();
            differing << QStringLiteral("%1, %2: %3").arg(screen.name, step, found);
        }
    }
    EXPECT_TRUE(compared > 0 || !only.isEmpty());
    EXPECT_TRUE(differing.isEmpty())
        << "Screens that keep the old theme or language after a switch, or show the clock:\n"
        << differing.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Shards, LiveSwitchTest, ::testing::Range(0, shardCount));

} // namespace
