// Looking up the text to show for an English interface text.
#include "data/library/project_backup_service.h"
#include "data/store/project_context.h"
#include "l10n/app_localizations.h"
#include "localization_scope_guard.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace zembra;

namespace {

// One row of the lookup table. The strings are UTF-8, and a row whose expected text equals its
// English text states that the lookup must hand the text back untouched.
struct LookupCase {
    const char *locale;
    const char *english;
    const char *expected;
};

// The locale's language decides; only Russian translates.
const LookupCase lookupCases[] = {
    {"en", "Skip", "Skip"},
    {"en", "12 words", "12 words"},
    {"en", "3 of 7 required items complete", "3 of 7 required items complete"},
    {"ru", "Skip", "Пропустить"},
    {"ru", "12 words", "12 слов"},
    {"ru_RU", "Skip", "Пропустить"},
    {"ru_RU", "12 words", "12 слов"},
    {"ru_UA", "Skip", "Пропустить"},
    {"uk", "Skip", "Skip"},
    {"uk", "12 words", "12 words"},
    {"de", "Skip", "Skip"},
    {"de", "12 words", "12 words"},
    {"be", "Skip", "Skip"},
    // Numbers with a unit: the number kept exactly as written, the unit in
    // the form the number asks for.
    {"ru", "12 345 words", "12 345 слов"},
    {"ru", "12 342 words", "12 342 слова"},
    {"ru", "+120 characters", "+120 знаков"},
    {"ru", "+122 characters", "+122 знака"},
    {"ru", "-3 paragraphs", "-3 абзаца"},
    {"ru", "-11 paragraphs", "-11 абзацев"},
    {"ru", "5 min", "5 мин"},
    {"ru", "1 words", "1 слово"},
    {"ru", "2 words", "2 слова"},
    {"ru", "21 words", "21 слово"},
    {"ru", "111 words", "111 слов"},
    {"ru", "900 tokens", "900 токенов"},
    {"ru", "21 tokens", "21 токен"},
    {"ru", "2 characters", "2 знака"},
    {"ru", "12  words", "12  слов"},
    {"ru", "99999999999999999999999 words", "99999999999999999999999 слов"},
    {"ru", "12 Words", "12 Words"},
    {"ru", " 12 words", " 12 words"},
    {"ru", "12 words.", "12 words."},
    {"ru", "12words", "12words"},
    {"ru", "12 words\n", "12 words\n"},
    {"ru", "+ 12 words", "+ 12 words"},
    {"ru", "١٢ words", "١٢ words"},
    // Completed items and structure items.
    {"ru", "3 of 7 required items complete", "3 из 7 обязательных пунктов готово"},
    {"ru", "3 of 7 required items complete.", "3 of 7 required items complete."},
    {"ru", "0 structure items", "0 элементов структуры"},
    {"ru", "1 structure items", "1 элемент структуры"},
    {"ru", "23 structure items", "23 элемента структуры"},
    {"ru", "1 of 1 required items complete", "1 из 1 обязательного пункта готово"},
    {"ru", "0 of 21 required items complete", "0 из 21 обязательного пункта готово"},
    {"ru", "one structure items", "one structure items"},
    {"ru", "-1 structure items", "-1 structure items"},
    // Texts the table leaves out stay English.
    {"ru", "DOCX", "DOCX"},
    {"ru", "Search manuscript", "Search manuscript"},
    {"ru", "tokens", "tokens"},
    {"ru", "Describe the beat, reveal, conflict, or change.",
     "Describe the beat, reveal, conflict, or change."},
    {"ru", "", ""},
    {"ru", "Уже по-русски", "Уже по-русски"},
    // Keys are exact: case, spaces and punctuation count.
    {"ru", "Approximate Flesch-style score: ", "Приблизительная оценка читаемости: "},
    {"ru", "Approximate Flesch-style score:", "Approximate Flesch-style score:"},
    {"ru", "skip", "skip"},
    {"ru", "Skip ", "Skip "},
    {"ru", "words", "слов"},
};

} // namespace

// The rows cover three outcomes. "Skip" is found in the table as it stands; "12 342 words" is not,
// so a pattern splits it into number and unit; "12 Words" fits neither and stays English. The
// unit's form follows the last digits: 21 gives "слово", 12 342 gives "слова", while 111 ends in
// 11 and gives "слов".
TEST(AppLocalizations, translatesByTableThenPatternsThenEnglish)
{
    for (const LookupCase &c : lookupCases) {
        const auto localizations = AppLocalizations::forLocale(QLocale(QString::fromUtf8(c.locale)));
        // EXPECT lets the loop go on after a mismatch, and the streamed locale and text tell which
        // row failed.
        EXPECT_EQ(localizations.text(QString::fromUtf8(c.english)), QString::fromUtf8(c.expected))
            << c.locale << " \"" << c.english << '"';
    }
}

TEST(AppLocalizations, russianIsTheLanguageCodeAlone)
{
    EXPECT_TRUE(AppLocalizations(QStringLiteral("ru")).isRussian());
    EXPECT_TRUE(AppLocalizations(QStringLiteral("ru"), QStringLiteral("RU")).isRussian());
    // A Russian country does not make the language Russian, just as leaving the country out two
    // lines above does not undo it.
    EXPECT_FALSE(AppLocalizations(QStringLiteral("en"), QStringLiteral("RU")).isRussian());
    EXPECT_FALSE(AppLocalizations().isRussian());
    EXPECT_EQ(AppLocalizations().languageCode(), QStringLiteral("en"));
    // forLocale splits the locale into its two codes: "ru_UA" is shown in Russian and still keeps
    // UA as its country.
    const auto ukrainianRussian = AppLocalizations::forLocale(QLocale(QStringLiteral("ru_UA")));
    EXPECT_EQ(ukrainianRussian.languageCode(), QStringLiteral("ru"));
    EXPECT_EQ(ukrainianRussian.countryCode(), QStringLiteral("UA"));
}

TEST(AppLocalizations, languagePreferenceChoosesTheLocale)
{
    // Two system locales, one with a translation and one without, show when the system's choice
    // counts: it decides under AppLanguage::system and is overruled by an explicit language.
    const QLocale russianSystem(QStringLiteral("ru_RU"));
    const QLocale germanSystem(QStringLiteral("de_DE"));
    EXPECT_TRUE(AppLocalizations::forLanguage(AppLanguage::system, russianSystem).isRussian());
    EXPECT_FALSE(AppLocalizations::forLanguage(AppLanguage::system, germanSystem).isRussian());
    // An unsupported system language is replaced, not carried along: the code becomes "en", not
    // "de".
    EXPECT_EQ(AppLocalizations::forLanguage(AppLanguage::system, germanSystem).languageCode(),
              QStringLiteral("en"));
    EXPECT_FALSE(AppLocalizations::forLanguage(AppLanguage::english, russianSystem).isRussian());
    EXPECT_TRUE(AppLocalizations::forLanguage(AppLanguage::russian, germanSystem).isRussian());

    // Support goes by language, whatever the country: "en_GB" counts as English although no row or
    // table names it.
    EXPECT_TRUE(AppLocalizations::isSupported(QLocale(QStringLiteral("en_GB"))));
    EXPECT_TRUE(AppLocalizations::isSupported(QLocale(QStringLiteral("ru"))));
    EXPECT_FALSE(AppLocalizations::isSupported(QLocale(QStringLiteral("uk"))));
}

TEST(AppLocalizations, templatesAreTranslatedBeforeTheirPlaceholdersAreFilled)
{
    const AppLocalizations russian(QStringLiteral("ru"));
    // The English template with its braces is the lookup key. Filled first, it would read "4
    // unresolved references will become notes", which is no longer that key, so text() has to come
    // before fillTemplate().
    EXPECT_EQ(fillTemplate(russian.text(QStringLiteral("{count} unresolved references will become notes")),
                           {{QStringLiteral("count"), QStringLiteral("4")}}),
              QStringLiteral("Неразрешённые ссылки станут заметками: 4"));
    // Placeholders may change their order; each is filled once, where it is.
    EXPECT_EQ(fillTemplate(russian.text(QStringLiteral("{images} images, {resolved} references resolved")),
                           {{QStringLiteral("images"), QStringLiteral("3")},
                            {QStringLiteral("resolved"), QStringLiteral("2")}}),
              QStringLiteral("3 изображений, разрешено ссылок: 2"));
    // Only the first occurrence of a placeholder is replaced; unknown names
    // leave the text alone.
    EXPECT_EQ(fillTemplate(QStringLiteral("{count} of {count}"),
                           {{QStringLiteral("count"), QStringLiteral("5")},
                            {QStringLiteral("other"), QStringLiteral("9")}}),
              QStringLiteral("5 of {count}"));
    // A value holding a placeholder's name is not filled again.
    EXPECT_EQ(fillTemplate(QStringLiteral("{cards} cards, {groups} groups"),
                           {{QStringLiteral("cards"), QStringLiteral("{groups}")},
                            {QStringLiteral("groups"), QStringLiteral("2")}}),
              QStringLiteral("{groups} cards, 2 groups"));
}

// uiText and uiTemplate take no language: they follow the scope's current localizations, so the
// same call gives another text after useRussian(). The fixture has to hand over a scope that is in
// English.
TEST_F(LocalizationTest, theScopeIsEnglishUntilALanguageIsSet)
{
    EXPECT_EQ(uiText(QStringLiteral("Skip")), QStringLiteral("Skip"));
    EXPECT_FALSE(AppLocalizations::current().isRussian());
    useRussian();
    EXPECT_EQ(uiText(QStringLiteral("Skip")), QStringLiteral("Пропустить"));
    // Translates and fills in one call, in the order that keeps the template usable as a key.
    EXPECT_EQ(uiTemplate(QStringLiteral("Created structure items: {count}"),
                         {{QStringLiteral("count"), QStringLiteral("7")}}),
              QStringLiteral("Создано элементов структуры: 7"));
}

TEST_F(LocalizationTest, languageChangedIsSignalledOnlyOnAChange)
{
    // The scope is a single shared instance, so the spy is attached before the first switch and
    // its count adds up over the whole test.
    QSignalSpy spy(&LocalizationScope::instance(), &LocalizationScope::languageChanged);
    // The scope is in English already, so setting it again must stay silent.
    useEnglish();
    EXPECT_EQ(spy.count(), 0);
    useRussian();
    EXPECT_EQ(spy.count(), 1);
    useRussian();
    EXPECT_EQ(spy.count(), 1);
    // A country of its own is another locale, though the same language.
    LocalizationScope::instance().setLocalizations(
        AppLocalizations(QStringLiteral("ru"), QStringLiteral("RU")));
    // The signal compares more than the language: going from Russian without this country to
    // Russian with RU raises the count from 1 to 2.
    EXPECT_EQ(spy.count(), 2);
    useEnglish();
    EXPECT_EQ(spy.count(), 3);
}

// The errors about files beside a book that another user made carry the
// file's path: their Russian text is their template's, with the same path,
// whether the error is shown alone or after the action's text.
TEST(AppLocalizations, errorMessagesWithAPathAreTranslatedThroughTheirTemplate)
{
    // The name contains a colon, a space and a brace pair on purpose. They look like parts of a
    // message or a template, and the path must still come through unchanged.
    const QString file = QStringLiteral("/shared/books/Book: one {file}.zembra-journal");
    const QString folder = QStringLiteral("/shared/books/backups");
    // Each case pairs a message with the path it must keep and the opening words of its
    // translation. The messages are taken from the exceptions themselves, so new English wording
    // without a matching template fails here.
    const struct
    {
        QString english;
        QString value;
        const char *russianStart;
    } cases[] = {
        {ProjectSideFileException(file, ProjectSideFileException::When::opening).message(), file,
         "Книга не открыта из-за "},
        {ProjectSideFileException(file, ProjectSideFileException::When::inUse).message(), file,
         "Книга не прочитана и не сохранена из-за "},
        {BackupFolderRefusedException(folder).message(), folder, "Папка резервных копий "},
    };
    const AppLocalizations russian(QStringLiteral("ru"));
    for (const auto &error : cases) {
        // Adds the message to any failure below, as the loop's checks look the same for each case.
        SCOPED_TRACE(error.english.toStdString());
        EXPECT_TRUE(error.english.contains(error.value));
        // English localizations return the message as it is.
        EXPECT_EQ(AppLocalizations().text(error.english), error.english);
        const QString translated = russian.text(error.english);
        EXPECT_TRUE(translated.startsWith(QString::fromUtf8(error.russianStart))) << translated.toStdString();
        EXPECT_TRUE(translated.contains(error.value)) << translated.toStdString();
        // The opening words and the path could both be right in a text translated halfway; a
        // leftover English word would give that away.
        EXPECT_FALSE(translated.contains(QStringLiteral("beside"))) << translated.toStdString();
    }
    // Only the whole message: one cut short, or with more after it, stays as it is.
    const QString whole = cases[0].english;
    // No match shows as the input handed back: even without its last character the message has to
    // miss the template.
    EXPECT_EQ(russian.text(whole.chopped(1)), whole.chopped(1));
    EXPECT_EQ(russian.text(whole + QStringLiteral(" More.")), whole + QStringLiteral(" More."));
}
