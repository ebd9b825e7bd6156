/*
 * Checks how a menu bar is turned into a channel value and read back. A sample bar goes through
 * the model's conversion and the byte codec in both directions and must come out equal. Malformed
 * values must give no menu bar at all, which is different from the empty menu bar that null stands
 * for.
 */
#include "platform/method_codec.h"
#include "platform/platform_menu.h"

#include <gtest/gtest.h>

namespace zembra {
namespace {

// Mixes the kinds of item with the optional parts set and left out: a command with a shortcut, a
// disabled one without, a divider, a nested submenu, a platform item, and a disabled submenu with
// no children. A field lost on the way then shows up as a difference.
std::vector<PlatformMenuItem> sampleMenuBar()
{
    return {
        PlatformMenuItem::submenu(QStringLiteral("File"),
                                  {PlatformMenuItem::command(1, QStringLiteral("New"), QKeySequence(Qt::CTRL | Qt::Key_N)),
                                   PlatformMenuItem::divider(),
                                   PlatformMenuItem::submenu(QStringLiteral("Export"),
                                                             {PlatformMenuItem::command(2, QStringLiteral("PDF…"), {},
                                                                                        false)}),
                                   PlatformMenuItem::platform(QStringLiteral("quit"))}),
        PlatformMenuItem::submenu(QStringLiteral("Empty"), {}, false),
    };
}

TEST(PlatformMenuModel, SurvivesTheChannelUnchanged)
{
    const std::vector<PlatformMenuItem> menuBar = sampleMenuBar();
    // The value goes through real bytes and not straight to the reader, so the reader gets the
    // types the codec delivers, such as 64-bit integers for the ids.
    const QVariant wire =
        method_codec::decodeValue(method_codec::encodeValue(platform_menu::toChannelValue(menuBar)));
    const auto decoded = platform_menu::fromChannelValue(wire);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_TRUE(*decoded == menuBar);

    // Null is the empty menu bar.
    ASSERT_TRUE(platform_menu::fromChannelValue(QVariant()).has_value());
    EXPECT_TRUE(platform_menu::fromChannelValue(QVariant())->empty());
}

TEST(PlatformMenuModel, RefusesMalformedModels)
{
    // Builds a menu bar of one valid command and applies the changes to it: a valid value replaces
    // or adds a field, an invalid QVariant removes it. For example, {"id", QVariant()} leaves only
    // the kind and the label.
    auto command = [](QVariantMap changes) {
        QVariantMap item{{QStringLiteral("kind"), QStringLiteral("command")},
                         {QStringLiteral("id"), qlonglong(1)},
                         {QStringLiteral("label"), QStringLiteral("Go")}};
        for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
            if (it.value().isValid())
                item.insert(it.key(), it.value());
            else
                item.remove(it.key());
        }
        return QVariant(QVariantList{item});
    };
    const struct {
        const char *name;
        QVariant value;
    } cases[] = {
        {"not a list", QStringLiteral("File")},
        {"item not a map", QVariantList{QStringLiteral("File")}},
        {"unknown kind", command({{QStringLiteral("kind"), QStringLiteral("button")}})},
        {"id missing", command({{QStringLiteral("id"), QVariant()}})},
        {"id a real", command({{QStringLiteral("id"), 1.5}})},
        {"label missing", command({{QStringLiteral("label"), QVariant()}})},
        {"enabled not a boolean", command({{QStringLiteral("enabled"), 1}})},
        {"platform item without a role", command({{QStringLiteral("kind"), QStringLiteral("platform")}})},
        {"shortcut not a text", command({{QStringLiteral("shortcut"), 5}})},
        {"submenu without children",
         QVariantList{QVariantMap{{QStringLiteral("kind"), QStringLiteral("submenu")},
                                  {QStringLiteral("label"), QStringLiteral("File")}}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(platform_menu::fromChannelValue(c.value).has_value());
    }
    // The counterpart to the cases above: with no changes the command is accepted, so a refusal
    // there comes from the changed field and not from the base item.
    EXPECT_TRUE(platform_menu::fromChannelValue(command({})).has_value());

    // Nesting has a bound.
    QVariant deep = QVariantList{};
    // Each turn wraps the list so far in one more submenu, giving 40 levels around an empty list.
    // Every level has its kind, label and children, so the depth is the only reason left to refuse
    // it.
    for (int i = 0; i < 40; ++i) {
        deep = QVariantList{QVariantMap{{QStringLiteral("kind"), QStringLiteral("submenu")},
                                        {QStringLiteral("label"), QStringLiteral("Deeper")},
                                        {QStringLiteral("children"), deep}}};
    }
    EXPECT_FALSE(platform_menu::fromChannelValue(deep).has_value());
}

} // namespace
} // namespace zembra
