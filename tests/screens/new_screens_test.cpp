// The screens added last, as scripts/screens pictures them: in Russian they
// show no English word, and every text they paint reads on what it is drawn
// on in each palette and brightness.
#include "painted_texts.h"
#include "screen_registry.h"
#include "screen_scope_restore.h"

#include "l10n/app_localizations.h"
#include "data/util/enum_names.h"
#include "theme/app_theme.h"

#include <QApplication>
#include <QHash>
#include <QImage>
#include <QPalette>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QToolTip>
#include <QWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace zembra;
using namespace zembra::screens;
using zembra::test::PaintedText;

namespace {

// The planning, board, goals, analytics and publishing screens.
bool isNewScreen(const QString &name)
{
    static const QStringList prefixes{
        QStringLiteral("planning_"),        QStringLiteral("character_"),      QStringLiteral("plot_grid"),
        QStringLiteral("new_relationship"), QStringLiteral("new_plot_thread"), QStringLiteral("scene_board"),
        QStringLiteral("board_filter"),     QStringLiteral("writing_goal"),    QStringLiteral("node_goal"),
        QStringLiteral("deadline_picker"),  QStringLiteral("analytics_"),      QStringLiteral("publishing_"),
    };
    return std::any_of(prefixes.begin(), prefixes.end(), [&](const QString &prefix) { return name.startsWith(prefix); });
}

// The window's questions and the small dialogs of its main actions ("Create",
// "Save"), whose filled buttons carry dark captions on a pale fill in the
// dark scheme.
bool isQuestion(const QString &name)
{
    static const QStringList questions{
        QStringLiteral("unsaved_changes_dialog"), QStringLiteral("book_claim_question_dialog"),
        QStringLiteral("unsaved_words_quit_dialog"), QStringLiteral("move_to_trash_dialog"),
        QStringLiteral("delete_comment_dialog"), QStringLiteral("new_item_dialog"),
        QStringLiteral("rename_version_dialog"), QStringLiteral("new_comment_dialog"),
    };
    return questions.contains(name);
}

std::vector<const ScreenRecipe *> screensWhere(const std::function<bool(const QString &)> &wanted)
{
    std::vector<const ScreenRecipe *> screens;
    for (const ScreenRecipe &screen : registeredScreens())
        if (wanted(screen.name))
            screens.push_back(&screen);
    return screens;
}

std::vector<const ScreenRecipe *> newScreens()
{
    return screensWhere(&isNewScreen);
}

// Latin words that are names rather than English: formats and the like.
const QSet<QString> namesKeptAsTheyAre{
    QStringLiteral("DOCX"), QStringLiteral("EPUB"), QStringLiteral("PDF"),
    QStringLiteral("Markdown"), QStringLiteral("A4"), QStringLiteral("A5"),
};

// Latin words of a text; a token with a digit or an @ in it (a model's
// name, an address) is an identifier, not words.
QStringList englishWords(const QString &text)
{
    static const QRegularExpression token(QStringLiteral("[^\\s·,;:()«»\"]+"));
    static const QRegularExpression word(QStringLiteral("[A-Za-z]{2,}"));
    static const QRegularExpression identifier(QStringLiteral("[0-9@]"));
    QStringList words;
    for (auto tokens = token.globalMatch(text); tokens.hasNext();) {
        QString found = tokens.next().captured();
        // A compound is painted in runs by script: "PDF-" of "PDF-файл".
        while (found.endsWith(u'-'))
            found.chop(1);
        if (found.contains(identifier) || namesKeptAsTheyAre.contains(found))
            continue;
        for (auto it = word.globalMatch(found); it.hasNext();)
            words << it.next().captured();
    }
    return words;
}

// Texts that are not the interface's: the store's own error message on the
// screen of a project that could not be read, shown as it is.
const QSet<QString> notInterfaceTexts{QStringLiteral("file is not a database")};

// The colour most of a text's box is painted in: its background (a glyph
// covers far less of its line box than the ground does).
QColor backgroundUnder(const QImage &picture, const QRectF &box)
{
    const QRect area = box.toAlignedRect() & picture.rect();
    QHash<QRgb, int> counts;
    QRgb best = 0;
    int bestCount = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb pixel = picture.pixel(x, y) | 0xff000000u;
            if (const int count = ++counts[pixel]; count > bestCount) {
                best = pixel;
                bestCount = count;
            }
        }
    }
    return QColor::fromRgb(best);
}

// The colour around a mark: a filled icon may cover most of its own box.
QColor backgroundAround(const QImage &picture, const QRectF &box)
{
    const QRect ring = box.toAlignedRect().adjusted(-2, -2, 2, 2) & picture.rect();
    QHash<QRgb, int> counts;
    QRgb best = 0;
    int bestCount = 0;
    const auto count = [&](int x, int y) {
        const QRgb pixel = picture.pixel(x, y) | 0xff000000u;
        if (const int n = ++counts[pixel]; n > bestCount) {
            best = pixel;
            bestCount = n;
        }
    };
    for (int x = ring.left(); x <= ring.right(); ++x) {
        count(x, ring.top());
        count(x, ring.bottom());
    }
    for (int y = ring.top(); y <= ring.bottom(); ++y) {
        count(ring.left(), y);
        count(ring.right(), y);
    }
    return QColor::fromRgb(best);
}

class NewScreensTest : public test::RestoresScreenScope<testing::Test>
{
protected:
    std::unique_ptr<QWidget> show(const ScreenRecipe &screen, AppThemePalette palette, Brightness brightness,
                                  bool russian)
    {
        // Each screen gets an empty folder of its own for its sample files,
        // as the renderer gives it.
        _work = std::make_unique<QTemporaryDir>();
        QString failure;
        std::unique_ptr<QWidget> widget =
            showScreen(screen, {_work->path(), palette, brightness, russian, std::nullopt}, &failure);
        EXPECT_TRUE(widget != nullptr) << screen.name.toStdString() << ": " << failure.toStdString();
        return widget;
    }

    std::unique_ptr<QTemporaryDir> _work;
};

TEST_F(NewScreensTest, russianPicturesShowNoEnglishWord)
{
    const auto screens = newScreens();
    ASSERT_GT(screens.size(), 30u);
    for (const ScreenRecipe *screen : screens) {
        const std::unique_ptr<QWidget> widget = show(*screen, AppThemePalette::graphite, Brightness::light, true);
        if (!widget)
            continue;
        for (const PaintedText &painted : test::paintedTexts(*widget)) {
            if (notInterfaceTexts.contains(painted.text))
                continue;
            const QStringList words = englishWords(painted.text);
            EXPECT_TRUE(words.isEmpty()) << screen->name.toStdString() << ": \"" << painted.text.toStdString()
                                         << "\" shows " << words.join(u' ').toStdString();
        }
    }
}

// One appearance per test, so that the appearances run side by side.
class NewScreensContrastTest : public NewScreensTest,
                               public testing::WithParamInterface<std::tuple<AppThemePalette, Brightness>>
{
};

TEST_P(NewScreensContrastTest, everyTextReadsOnWhatItIsDrawnOn)
{
    const auto [palette, brightness] = GetParam();
    for (const ScreenRecipe *screen :
         screensWhere([](const QString &name) { return isNewScreen(name) || isQuestion(name); })) {
        const std::unique_ptr<QWidget> widget = show(*screen, palette, brightness, false);
        if (!widget)
            continue;
        const QImage picture = widget->grab().toImage();
        const test::PaintedContent content = test::paintedContent(*widget);
        for (const test::PaintedMark &mark : content.marks) {
            const QColor ground = backgroundAround(picture, mark.rect);
            const QColor ink = compositeOver(mark.color, mark.color.alphaF(), ground);
            EXPECT_GE(contrastRatio(ink, ground), 3.0)
                << screen->name.toStdString() << (brightness == Brightness::dark ? " dark" : " light")
                << ": a mark at " << mark.rect.x() << "," << mark.rect.y() << " " << ink.name().toStdString()
                << " on " << ground.name().toStdString();
        }
        // Texts of controls that are switched off (days the calendar does not
        // offer, a locked check box) are drawn faint on purpose.
        const QRgb disabled = QApplication::palette().color(QPalette::Disabled, QPalette::Text).rgb();
        for (const PaintedText &painted : content.texts) {
            if (painted.color.rgb() == disabled)
                continue;
            const QColor ground = backgroundUnder(picture, painted.rect);
            const QColor ink = compositeOver(painted.color, painted.color.alphaF(), ground);
            EXPECT_GE(contrastRatio(ink, ground), 4.5)
                << screen->name.toStdString() << (brightness == Brightness::dark ? " dark: \"" : " light: \"")
                << painted.text.toStdString() << "\" " << ink.name().toStdString() << " on "
                << ground.name().toStdString();
        }
    }
}

// A tooltip takes the style sheet of the widget it is shown for: a rule of
// that widget without a selector (a fill for its selected state) paints the
// tooltip too. Every tooltip of the window, shown over its widget, reads on
// its own ground.
TEST_P(NewScreensContrastTest, everyTooltipOfTheWindowReadsOnItsGround)
{
    const auto [palette, brightness] = GetParam();
    const ScreenRecipe *window = nullptr;
    for (const ScreenRecipe &screen : registeredScreens())
        if (screen.name == QStringLiteral("workspace_1400x900"))
            window = &screen;
    ASSERT_TRUE(window);
    const std::unique_ptr<QWidget> widget = show(*window, palette, brightness, false);
    ASSERT_TRUE(widget);
    int tooltips = 0;
    for (QWidget *owner : widget->findChildren<QWidget *>()) {
        if (!owner->isVisible() || owner->toolTip().isEmpty())
            continue;
        QToolTip::showText(owner->mapToGlobal(owner->rect().center()), owner->toolTip(), owner);
        QWidget *tip = nullptr;
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top->inherits("QTipLabel") && top->isVisible())
                tip = top;
        ASSERT_TRUE(tip) << owner->objectName().toStdString();
        ++tooltips;
        const QImage picture = tip->grab().toImage();
        for (const PaintedText &painted : test::paintedTexts(*tip)) {
            const QColor ground = backgroundUnder(picture, painted.rect);
            const QColor ink = compositeOver(painted.color, painted.color.alphaF(), ground);
            EXPECT_GE(contrastRatio(ink, ground), 4.5)
                << (brightness == Brightness::dark ? "dark: the tooltip of " : "light: the tooltip of ")
                << owner->objectName().toStdString() << " \"" << painted.text.toStdString() << "\" "
                << ink.name().toStdString() << " on " << ground.name().toStdString();
        }
    }
    QToolTip::hideText();
    EXPECT_GT(tooltips, 10);
}

INSTANTIATE_TEST_SUITE_P(EveryPaletteAndBrightness, NewScreensContrastTest,
                         testing::Combine(testing::Values(AppThemePalette::classic, AppThemePalette::ink,
                                                          AppThemePalette::forest, AppThemePalette::burgundy,
                                                          AppThemePalette::graphite),
                                          testing::Values(Brightness::light, Brightness::dark)),
                         [](const testing::TestParamInfo<std::tuple<AppThemePalette, Brightness>> &look) {
                             return enumName(std::get<0>(look.param)).toStdString()
                                    + (std::get<1>(look.param) == Brightness::dark ? "Dark" : "Light");
                         });

} // namespace
