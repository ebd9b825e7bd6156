// The sample page: every text style, every colour role, each kind of button
// and twenty icons in the theme in force, for checking palettes and the
// Russian interface at a glance.
#include "l10n/app_localizations.h"
#include "l10n/icon_button.h"
#include "l10n/localized_button.h"
#include "l10n/localized_text.h"
#include "l10n/tooltip.h"
#include "screen_registry.h"
#include "theme/app_theme.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace zembra::screens {

namespace {

// Width handed to the registration at the end of the file. The fixed grids have to fit in it: ten
// icon cells in a row, five colour swatches in a row.
constexpr int pageWidth = 1040;
constexpr int sectionSpacing = 20;
constexpr int swatchHeight = 46;

// Indexed by int(context.palette) in buildSamplePage with no range check, so there must be one
// entry for each palette value, in the order of the enum. A palette inserted in the middle shifts
// the names of those after it.
const char *const paletteNames[] = {uiKey("Classic teal"), uiKey("Midnight ink"),
                                    uiKey("Forest study"), uiKey("Burgundy editorial"),
                                    uiKey("Graphite studio")};
// Parallel to paletteNames: entry 2 here describes entry 2 there, and both are read with the same
// index. Change the two arrays together.
const char *const paletteDescriptions[] = {uiKey("Teal, warm paper, and editorial gold"),
                                           uiKey("Deep blue, cyan, and warm amber"),
                                           uiKey("Evergreen, brass, and muted blue"),
                                           uiKey("Wine red, steel blue, and soft rose"),
                                           uiKey("Neutral graphite, cobalt, and amber")};

// Icons the screens use, with the texts they go with.
const char *const sampleIcons[20] = {
    "save",         "delete",     "edit",          "search",        "close",
    "settings",     "translate",  "palette",       "auto_awesome",  "spellcheck",
    "menu_book",    "article",    "restore_from_trash", "delete_forever", "download",
    "light_mode",   "dark_mode",  "brightness_auto", "check_circle", "edit_note",
};

// The text is looked up by its English wording, so callers pass the English key and not a
// translated string. The label has no parent yet; the layout it is added to takes it over.
LocalizedText *heading(const char *english)
{
    auto *label = new LocalizedText(QString::fromUtf8(english));
    applyTextStyle(label, AppTextStyle::titleLarge);
    return label;
}

// Unlike heading(), this makes a plain QLabel that shows the string exactly as given. It is meant
// for identifiers such as style and icon names, which stay the same in either interface language.
QLabel *caption(const QString &text)
{
    auto *label = new QLabel(text);
    applyTextStyle(label, AppTextStyle::labelSmall);
    setThemeForeground(label, ColorRole::onSurfaceVariant);
    return label;
}

// The role that text on a swatch of `role` is drawn in.
ColorRole textRoleOn(ColorRole role, const AppTheme &theme)
{
    // Roles that have a partner made for text on them return that partner directly. Only roles
    // without one fall through to the contrast comparison below, whose result can differ from
    // theme to theme.
    switch (role) {
    case ColorRole::primary: return ColorRole::onPrimary;
    case ColorRole::primaryContainer: return ColorRole::onPrimaryContainer;
    case ColorRole::secondary: return ColorRole::onSecondary;
    case ColorRole::secondaryContainer: return ColorRole::onSecondaryContainer;
    case ColorRole::tertiary: return ColorRole::onTertiary;
    case ColorRole::tertiaryContainer: return ColorRole::onTertiaryContainer;
    case ColorRole::error: return ColorRole::onError;
    case ColorRole::errorContainer: return ColorRole::onErrorContainer;
    case ColorRole::surfaceVariant: return ColorRole::onSurfaceVariant;
    case ColorRole::inverseSurface: return ColorRole::inverseOnSurface;
    default: break;
    }
    // With no fixed partner, the text takes whichever of onSurface and inverseOnSurface stands out
    // more against the swatch. For example, ratios of 12 and 1.5 give onSurface, and 2 and 9 give
    // inverseOnSurface; a tie goes to onSurface because of the >=.
    const QColor background = theme.color(role);
    return contrastRatio(theme.color(ColorRole::onSurface), background)
                   >= contrastRatio(theme.color(ColorRole::inverseOnSurface), background)
               ? ColorRole::onSurface
               : ColorRole::inverseOnSurface;
}

// Lays out one row per text style: the style's name in column 0 and a sample drawn in that style
// in column 1. Styles are reached by casting the row number, so AppTextStyle must run without gaps
// from 0 to textStyleCount - 1.
QWidget *textStyles()
{
    auto *box = new QWidget;
    // The object name lets code outside this function find the box with findChild; renaming it
    // breaks such lookups.
    box->setObjectName(QStringLiteral("sampleTextStyles"));
    auto *grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(2);
    for (int i = 0; i < textStyleCount; ++i) {
        const auto style = AppTextStyle(i);
        grid->addWidget(caption(QString::fromLatin1(textStyleName(style))), i, 0,
                        Qt::AlignRight | Qt::AlignVCenter);
        // The big styles get a short text so each stays on one line.
        const char *english = i < 3   ? uiKey("Just write")
                              : i < 6 ? uiKey("Every draft stays within reach")
                                      : uiKey("Your work stays local");
        // Row numbers choose the sample: rows 0 to 2 get the shortest text, rows 3 to 5 the longer
        // one, and the rest the last one. Reordering the styles in the enum would therefore give a
        // large style the wrong text.
        auto *sample = new LocalizedText(QString::fromUtf8(english));
        applyTextStyle(sample, style);
        grid->addWidget(sample, i, 1);
    }
    // Only the sample column stretches, so the column of names stays as narrow as its longest name
    // and extra width goes to the samples.
    grid->setColumnStretch(1, 1);
    return box;
}

// Makes one swatch per colour role, filled with that role and labelled with its name and current
// value. As with the text styles, the loop index is cast to the enum, so the roles must be
// numbered from 0 without gaps.
QWidget *colorRoles()
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("sampleColorRoles"));
    auto *grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(4);
    constexpr int columns = 5;
    for (std::size_t i = 0; i < colorRoleCount; ++i) {
        const auto role = ColorRole(i);
        auto *swatch = new QLabel;
        // A minimum and not a fixed height, so that the two lines of text can make the swatch
        // taller if the font needs it.
        swatch->setMinimumHeight(swatchHeight);
        swatch->setMargin(6);
        applyTextStyle(swatch, AppTextStyle::labelSmall);
        setThemeBackground(swatch, role);
        // The colour's value and the role its text takes on it are the
        // theme's: both change with it.
        followTheme(swatch, [swatch, role]() {
            // The theme is read anew inside the callback. Capturing a reference outside would
            // leave the swatch with the value and text colour of the theme that was in force when
            // the page was built.
            const AppTheme &theme = ThemeScope::instance().theme();
            // Both values go into one arg() call, which fills the two places in a single pass.
            // QColor::name() gives lower-case hex, so #00aabb is shown as #00AABB.
            swatch->setText(QStringLiteral("%1\n%2").arg(QString::fromLatin1(colorRoleName(role)),
                                                          theme.color(role).name().toUpper()));
            setThemeForeground(swatch, textRoleOn(role, theme));
        });
        // Fills the grid row by row: with five columns, role 7 lands in row 1, column 2.
        grid->addWidget(swatch, int(i) / columns, int(i) % columns);
    }
    return box;
}

// Builds the same row twice, first enabled and then disabled, so each kind can be compared in both
// states one above the other.
QWidget *buttons()
{
    auto *box = new QWidget;
    auto *rows = new QVBoxLayout(box);
    rows->setContentsMargins(0, 0, 0, 0);
    for (bool enabled : {true, false}) {
        auto *row = new QHBoxLayout;
        row->setSpacing(10);
        // Captures the current row and enabled flag by reference, which is sound only because the
        // lambda is used within the same pass of the loop. A null icon leaves the button without
        // one.
        auto add = [&](const char *english, ButtonKind kind, const char *icon) {
            auto *button = new LocalizedButton(QString::fromUtf8(english), kind);
            if (icon)
                button->setIconName(QString::fromLatin1(icon));
            button->setEnabled(enabled);
            row->addWidget(button);
        };
        add(uiKey("Create a book"), ButtonKind::filled, "menu_book");
        add(uiKey("Create an article collection"), ButtonKind::filledTonal, "article");
        add(uiKey("Retry"), ButtonKind::elevated, nullptr);
        add(uiKey("Cancel"), ButtonKind::outlined, nullptr);
        add(uiKey("Skip"), ButtonKind::text, nullptr);
        row->addSpacing(12);
        // The icon buttons get no setEnabled() call. Their state comes from the handler: an empty
        // lambda in the first row, an empty std::function in the second. Both branches must have
        // the type std::function for the conditional to compile.
        const std::function<void()> press = enabled ? std::function<void()>([] {}) : nullptr;
        row->addWidget(new IconButton(QStringLiteral("close"), QStringLiteral("Close"), press));
        auto *selected = new IconButton(QStringLiteral("push_pin"), QStringLiteral("Pinned section"), press);
        // One icon button is shown selected and the next one in the tonal variant, so the row
        // covers the plain, the selected and the tonal look.
        selected->setSelected(true);
        row->addWidget(selected);
        auto *tonal = new IconButton(QStringLiteral("auto_awesome"), QStringLiteral("AI tools"), press);
        tonal->setVariant(IconButtonVariant::filledTonal);
        row->addWidget(tonal);
        // The stretch takes up the spare width, so the buttons keep their natural size at the
        // left.
        row->addStretch(1);
        rows->addLayout(row);
    }
    return box;
}

// Draws each sample icon above its own name, ten to a row. The loop bound 20 repeats the size of
// sampleIcons, so the two have to change together.
QWidget *icons()
{
    auto *box = new QWidget;
    auto *grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(6);
    constexpr int columns = 10;
    for (int i = 0; i < 20; ++i) {
        const QString name = QString::fromLatin1(sampleIcons[i]);
        auto *cell = new QWidget;
        auto *column = new QVBoxLayout(cell);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(2);
        auto *glyph = new QLabel;
        // The icon is bound to a colour role and not painted in a fixed colour, so that it can
        // follow the theme. 28 is its size.
        setThemeIcon(glyph, name, 28, ColorRole::onSurface);
        glyph->setAlignment(Qt::AlignCenter);
        column->addWidget(glyph, 0, Qt::AlignHCenter);
        auto *label = caption(name);
        label->setAlignment(Qt::AlignCenter);
        column->addWidget(label);
        // Index 13, for example, goes to row 1, column 3.
        grid->addWidget(cell, i / columns, i % columns);
    }
    return box;
}

// Shows the input widgets side by side: a search field over a text area on the left and a list on
// the right, with equal stretch so that each half gets the same share of the width.
QWidget *fields()
{
    auto *box = new QWidget;
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto *column = new QVBoxLayout;
    auto *search = new QLineEdit;
    // The placeholder is set only here. A plain QLineEdit does not know about translations, so the
    // callback has to fetch the text again for the language in force.
    followLanguage(search, [search]() { search->setPlaceholderText(uiText(QStringLiteral("Search current text"))); });
    column->addWidget(search);
    // A sample text in the interface language, its first four words selected.
    auto *text = new QPlainTextEdit;
    followLanguage(text, [text]() {
        text->setPlainText(uiText(QStringLiteral(
            "Open a chapter and start typing. You do not have to configure the whole project first: "
            "add structure, characters, idea maps, goals, and analytics gradually, when they become useful.")));
        // setPlainText() replaces the document and drops any selection, so the selection is made
        // again on each change of language. NextWord stops at the start of a word: in English,
        // four steps from 0 select "Open a chapter and " with its last space.
        QTextCursor cursor = text->textCursor();
        cursor.setPosition(0);
        cursor.movePosition(QTextCursor::NextWord, QTextCursor::KeepAnchor, 4);
        // textCursor() returns a copy, so the selection shows only once the cursor is handed back.
        text->setTextCursor(cursor);
    });
    text->setFixedHeight(96);
    column->addWidget(text);
    row->addLayout(column, 1);

    auto *list = new QListWidget;
    // Static, so the language callback below can use the array without capturing it and after this
    // function has returned.
    static const char *const kinds[] = {uiKey("Book"),    uiKey("Part"),         uiKey("Chapter"),
                                        uiKey("Subchapter"), uiKey("Section"), uiKey("Scene"),
                                        uiKey("Note"),    uiKey("Appendix"),     uiKey("Introduction"),
                                        uiKey("Folder")};
    // The items are created with their English keys before followLanguage() is called, because the
    // callback only renames rows that exist. Row i has to stay kinds[i], so the list must not be
    // sorted.
    for (const char *english : kinds)
        list->addItem(QString::fromUtf8(english));
    followLanguage(list, [list]() {
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setText(uiText(QString::fromUtf8(kinds[i])));
    });
    // Row 2 is "Chapter"; the selection is there to show the colours of a selected row.
    list->setCurrentRow(2);
    list->setFixedHeight(140);
    row->addWidget(list, 1);
    return box;
}

// Stacks a title bar for the palette in force and five headed sections. Everything made here ends
// up in the page's layout, so deleting the page deletes it all.
QWidget *buildSamplePage(const ScreenContext &context)
{
    auto *page = new QWidget;
    // A plain QWidget does not fill its background as a child, so without this the page could show
    // what lies behind it.
    page->setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(24, 20, 24, 24);
    layout->setSpacing(8);

    auto *bar = new QWidget;
    setThemeBackground(bar, ColorRole::surfaceContainerLow);
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(16, 10, 16, 10);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(0);
    // The palette is taken once from the context, so this name does not change afterwards; only
    // the brightness label below follows a switch of theme.
    auto *name = new LocalizedText(QString::fromUtf8(paletteNames[int(context.palette)]));
    applyTextStyle(name, AppTextStyle::headlineSmall);
    titles->addWidget(name);
    auto *description = new LocalizedText(QString::fromUtf8(paletteDescriptions[int(context.palette)]));
    applyTextStyle(description, AppTextStyle::bodyMedium);
    setThemeForeground(description, ColorRole::onSurfaceVariant);
    titles->addWidget(description);
    barRow->addLayout(titles, 1);
    // The brightness in force, which a switch of theme changes.
    auto *mode = new LocalizedText;
    followTheme(mode, [mode]() {
        const bool dark = ThemeScope::instance().theme().brightness() == Brightness::dark;
        // The label is created without text and gets it only here. It is given the English key, so
        // the shown word can still change with the language.
        mode->setEnglishText(QString::fromUtf8(dark ? uiKey("Dark") : uiKey("Light")));
    });
    applyTextStyle(mode, AppTextStyle::labelLarge);
    setThemeForeground(mode, ColorRole::primary);
    barRow->addWidget(mode);
    layout->addWidget(bar);

    // Adds 10 pixels of space, half of sectionSpacing, then the heading and the content. The calls
    // below set the order of the sections on the page.
    auto section = [&](const char *title, QWidget *content) {
        layout->addSpacing(sectionSpacing / 2);
        layout->addWidget(heading(title));
        layout->addWidget(content);
    };
    section(uiKey("Text styles"), textStyles());
    section(uiKey("Colors"), colorRoles());
    section(uiKey("Quick actions"), buttons());
    section(uiKey("Details"), icons());
    section(uiKey("Find"), fields());
    layout->addStretch(1);
    return page;
}

// Constructed during static initialization, before main() has made a QApplication. That is why
// only the address of the builder is passed: no widget may be created this early.
const RegisterScreen samplePage{{QStringLiteral("sample_page"), {pageWidth, 0}, &buildSamplePage,
                                 /*allPalettes=*/true}};

} // namespace

} // namespace zembra::screens
