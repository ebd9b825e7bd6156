/*
 * Exercises EditorialProofreader::check, which takes a text and a language code and returns
 * findings with a rule code, a span, suggestions and a message. Two tables carry the bulk:
 * triggerCases lists texts that must give one finding of a rule, and quietCases lists similar
 * texts on which the rule must stay silent. Both go through findingsOf, which runs the whole check
 * and keeps one rule's findings, so other rules may fire on the same text. The near-miss test
 * reads triggerCases too, to prove its rule codes. Later tests cover sorting, length limits,
 * ignored ranges and language choice.
 */
#include "data/checks/editorial_proofreader.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <set>
#include <string>
#include <string_view>
#include <vector>

using namespace zembra;

namespace {

// Decodes UTF-8 into UTF-16, because expected offsets and lengths count QString units, not bytes:
// "Привет" takes 12 bytes in the source but six units in the text under test.
QString q(const char *utf8) { return QString::fromUtf8(utf8); }

// Filters by exact rule code after a full run and keeps the order that check returned. A misspelt
// ruleCode yields an empty vector and no error, so a test that expects nothing has to prove the
// code some other way.
std::vector<EditorialFinding> findingsOf(const QString &text, const char *language, const char *ruleCode)
{
    std::vector<EditorialFinding> out;
    for (const EditorialFinding &f : EditorialProofreader::check(text, QString::fromLatin1(language))) {
        if (f.ruleCode == QLatin1String(ruleCode))
            out.push_back(f);
    }
    return out;
}

// Converts to std::string so that suggestions compare with the table's UTF-8 literals. Order and
// count are kept, so an extra suggestion fails the comparison.
std::vector<std::string> utf8List(const QStringList &list)
{
    std::vector<std::string> out;
    for (const QString &s : list)
        out.push_back(s.toStdString());
    return out;
}

// `count` distinct words (no word repeats, none is a known typo or filler).
QString wordsText(int count, bool russian)
{
    QStringList words;
    for (int i = 0; i < count; ++i) {
        // Digits are appended from the lowest up, with 0 as the first letter: i = 0 gives "word",
        // 1 gives "wordb", 10 gives "wordab" and 12 gives "wordcb". The last letter stands for a
        // leading digit, which is not 0, so two numbers cannot give the same word. Russian words
        // take their letters from U+0430 to U+0439 and so stay within one alphabet; otherwise
        // mixed_alphabet could fire.
        QString word = russian ? q("слово") : QStringLiteral("word");
        // Letters only: encode the number in letters so every word differs.
        for (int n = i; n > 0; n /= 10)
            word.append(QChar((russian ? 0x0430 : 'a') + n % 10));
        words.append(word);
    }
    return words.join(QLatin1Char(' '));
}

// One row of triggerCases. For "Teh cat" the finding must start at 0, run for 3 units, match "Teh"
// and suggest "The". Suggestions are compared as a whole list, so {} demands a finding without
// any, as for mixed_alphabet, which names the word but offers no replacement.
struct TriggerCase
{
    const char *language;
    const char *text;
    const char *ruleCode;
    // Counted in UTF-16 code units. In "Привет 😀 teh cat" the typo starts at 10: six letters, a
    // space, two units for the emoji and another space.
    qsizetype offset;
    // Can cover more than the word itself: for "the the" it is 4, the space plus the second "the".
    qsizetype length;
    const char *matched;
    // The case of the first letter follows the match: "Teh" expects "The", "teh" expects "the",
    // and "ALOT" in capitals expects "A lot".
    std::vector<std::string> suggestions;
    const char *message; // nullptr: not checked here
};

// One text per rule and language that must give exactly one finding of the rule.
const std::vector<TriggerCase> triggerCases = {
    // English
    {"en", "Teh cat", "known_typo", 0, 3, "Teh", {"The"}, "Possible spelling mistake: \"Teh\"."},
    {"en", "We recieve it.", "known_typo", 3, 7, "recieve", {"receive"}, nullptr},
    {"en", "ALOT here", "known_typo", 0, 4, "ALOT", {"A lot"}, nullptr},
    {"en", "A wоrd here", "mixed_alphabet", 2, 4, "wоrd", {}, "The word \"wоrd\" mixes Cyrillic and Latin characters."},
    {"en", "the the", "adjacent_repetition", 3, 4, " the", {""}, "The word \"the\" is repeated."},
    {"en", "It was The\n the end", "adjacent_repetition", 10, 5, "\n the", {""}, "The word \"the\" is repeated."},
    {"en", "Hello ,world", "space_before_punctuation", 5, 1, " ", {""}, "Remove the space before the punctuation mark."},
    {"en", "Hello ,world", "missing_space_after_punctuation", 6, 1, ",", {", "}, "Add a space after the punctuation mark."},
    {"en", "It ended.Then more.", "joined_sentences", 8, 1, ".", {". "}, "Sentences appear to be joined without a space."},
    {"en", "Wait....", "repeated_punctuation", 4, 4, "....", {"."}, "Check the repeated punctuation."},
    {"en", "What?!?", "repeated_punctuation", 4, 3, "?!?", {"?"}, nullptr},
    {"en", "One,, two", "repeated_punctuation", 3, 2, ",,", {","}, nullptr},
    {"en", "a  b", "repeated_spaces", 1, 2, "  ", {" "}, "Replace repeated spaces with a single space."},
    {"en", "Wait...", "ascii_ellipsis", 4, 3, "...", {"…"}, "Three periods can be replaced with an ellipsis character."},
    {"en", "—Yes,", "dialogue_dash_spacing", 0, 1, "—", {"— "}, "Add a space after the dialogue dash."},
    {"en", "He came.\n  —Yes, he said.", "dialogue_dash_spacing", 9, 3, "  —", {"  — "}, nullptr},
    // A line also starts after CR, U+2028 and U+2029, not only after LF.
    {"en", "He came.\r—Yes.", "dialogue_dash_spacing", 9, 1, "—", {"— "}, nullptr},
    {"en", "He came.\u2028\t—Yes.", "dialogue_dash_spacing", 9, 2, "\t—", {"\t— "}, nullptr},
    {"en", "He came.\u2029—Yes.", "dialogue_dash_spacing", 9, 1, "—", {"— "}, nullptr},
    {"en", "“ Hello”", "space_after_opening_quote", 0, 2, "“ ", {"“"}, "Remove the space after the opening quotation mark."},
    {"en", "“Hello ”", "space_before_closing_quote", 6, 2, " ”", {"”"}, "Remove the space before the closing quotation mark."},
    {"en", "In order to win.", "bureaucratic_phrase", 0, 11, "In order to", {"To"}, "Possible bureaucratic wording: \"In order to\". Consider a simpler phrase."},
    {"en", "We utilize tools.", "bureaucratic_phrase", 3, 7, "utilize", {"use"}, nullptr},
    {"en", "the river and the river", "nearby_repetition", 18, 5, "river", {}, "The word \"river\" is repeated nearby. Check whether both uses are needed."},
    // A phrase may start right after a hyphen that joins it to a word before.
    {"en", "A well-in order to plan.", "bureaucratic_phrase", 7, 11, "in order to", {"to"}, nullptr},
    // Only the nearest earlier use counts: 8 words back is too far, 2 is near.
    {"en", "river a b c d e f g river h river", "nearby_repetition", 28, 5, "river", {}, nullptr},
    {"en", "He said yes. He said no. He said maybe.", "repeated_sentence_start", 24, 15, " He said maybe.", {}, "Three consecutive sentences begin with \"he said\"."},
    {"en", "A (note", "unbalanced_brackets", 2, 1, "(", {}, "Opening and closing parentheses do not match."},
    {"en", "a ] b", "unbalanced_brackets", 2, 1, "]", {}, "Opening and closing square brackets do not match."},
    {"en", "“Hi” and “there", "unbalanced_quotes", 9, 1, "“", {}, "Opening and closing quotation marks do not match."},
    {"en", "He said \"hi", "unbalanced_quotes", 8, 1, "\"", {}, "Check that straight quotation marks are paired."},
    {"en", "I just went, just sat, just left.", "frequent_filler", 2, 4, "just", {}, "The phrase \"just\" occurs 3 times in this section."},
    {"en", "Kind of odd, kind of sad, KIND OF done.", "frequent_filler", 0, 7, "Kind of", {}, "The phrase \"kind of\" occurs 3 times in this section."},
    // Russian
    {"ru", "Вообщем, да.", "known_typo", 0, 7, "Вообщем", {"В общем"}, "Возможная орфографическая ошибка: \"Вообщем\"."},
    {"ru", "Это слoво.", "mixed_alphabet", 4, 5, "слoво", {}, "В слове \"слoво\" смешаны кириллица и латиница."},
    {"ru", "Он он пришёл.", "adjacent_repetition", 2, 3, " он", {""}, "Слово \"он\" повторяется подряд."},
    {"ru", "Да , конечно.", "space_before_punctuation", 2, 1, " ", {""}, "Уберите пробел перед знаком препинания."},
    {"ru", "Да,конечно.", "missing_space_after_punctuation", 2, 1, ",", {", "}, "Добавьте пробел после знака препинания."},
    {"ru", "Конец.Ёлка.", "joined_sentences", 5, 1, ".", {". "}, "Между предложениями, вероятно, пропущен пробел."},
    {"ru", "Что???", "repeated_punctuation", 3, 3, "???", {"?"}, "Проверьте повторяющиеся знаки препинания."},
    {"ru", "Да  нет.", "repeated_spaces", 2, 2, "  ", {" "}, "Замените повторяющиеся пробелы одним."},
    {"ru", "Ну...", "ascii_ellipsis", 2, 3, "...", {"…"}, "Три точки можно заменить единым знаком многоточия."},
    {"ru", "—Да, — сказал он.", "dialogue_dash_spacing", 0, 1, "—", {"— "}, "После тире в начале реплики нужен пробел."},
    {"ru", "« Да»", "space_after_opening_quote", 0, 2, "« ", {"«"}, "Уберите пробел после открывающей кавычки."},
    {"ru", "«Да »", "space_before_closing_quote", 3, 2, " »", {"»"}, "Уберите пробел перед закрывающей кавычкой."},
    {"ru", "Данный вопрос.", "bureaucratic_phrase", 0, 6, "Данный", {"Этот"}, "Возможный канцеляризм: \"Данный\". Попробуйте выразить мысль проще."},
    {"ru", "Это является ошибкой.", "bureaucratic_phrase", 4, 8, "является", {}, nullptr},
    {"ru", "Река текла, и река шумела.", "nearby_repetition", 14, 4, "река", {}, "Слово \"река\" повторяется рядом. Проверьте, нужен ли повтор."},
    {"ru", "Он сказал да. Он сказал нет. Он сказал всё.", "repeated_sentence_start", 28, 15, " Он сказал всё.", {}, "Три предложения подряд начинаются одинаково: \"он сказал\"."},
    {"ru", "Да (нет", "unbalanced_brackets", 3, 1, "(", {}, "Количество открывающих и закрывающих скобок не совпадает."},
    {"ru", "Да ]", "unbalanced_brackets", 3, 1, "]", {}, "Количество открывающих и закрывающих квадратных скобок не совпадает."},
    {"ru", "«Да» и «нет", "unbalanced_quotes", 7, 1, "«", {}, "Проверьте парность кавычек «ёлочек»."},
    {"ru", "Он сказал \"да", "unbalanced_quotes", 10, 1, "\"", {}, "Проверьте парность прямых кавычек."},
    {"ru", "Просто он просто ушёл, просто так.", "frequent_filler", 0, 6, "Просто", {}, "Слово или выражение \"просто\" встречается в этом разделе 3 раз."},
    // Offsets are UTF-16 code units: Cyrillic letters count one, an emoji two.
    {"en", "Привет 😀 teh cat", "known_typo", 10, 3, "teh", {"the"}, nullptr},
    {"ru", "😀😀 Ёж вообщем тут", "known_typo", 8, 7, "вообщем", {"в общем"}, nullptr},
    {"ru", "Ёж 👍🏽 да ,нет", "space_before_punctuation", 10, 1, " ", {""}, nullptr},
    // Spans next to an ignored range, but not overlapping it, are checked.
    {"en", "`x`teh", "known_typo", 3, 3, "teh", {"the"}, nullptr},
    {"en", "See https://example.com/a teh", "known_typo", 26, 3, "teh", {"the"}, nullptr},
};

// Compares the rule's single finding field by field. Findings of other rules do not disturb a row:
// "Hello ,world" stands in the table twice, once for the space before the comma and once for the
// missing one after it.
TEST(EditorialProofreaderTest, EachRuleFindsItsSpanWithSuggestionAndMessage)
{
    for (const TriggerCase &c : triggerCases) {
        SCOPED_TRACE(std::string(c.language) + " | " + c.text + " | " + c.ruleCode);
        const auto found = findingsOf(q(c.text), c.language, c.ruleCode);
        // Not fatal, because ASSERT_EQ would leave the test at the first bad row. The guard after
        // it keeps front() from being called on an empty vector and moves on to the next row.
        EXPECT_EQ(found.size(), 1u);
        if (found.size() != 1)
            continue;
        const EditorialFinding &f = found.front();
        EXPECT_EQ(f.offset, c.offset);
        EXPECT_EQ(f.length, c.length);
        EXPECT_EQ(f.matchedText.toStdString(), c.matched);
        EXPECT_EQ(utf8List(f.suggestions), c.suggestions);
        // Comparing a std::string with a null const char * would be undefined behaviour, so rows
        // without a message have to be skipped here.
        if (c.message) {
            EXPECT_EQ(f.message.toStdString(), c.message);
        }
    }
}

struct QuietCase
{
    const char *language;
    const char *text;
    const char *ruleCode;
};

// Texts close to a rule's trigger that the rule must leave alone.
const std::vector<QuietCase> quietCases = {
    {"en", "The cat sat.", "known_typo"},
    {"en", "`teh` and https://teh.example/teh and ![teh](teh.png)", "known_typo"},
    {"en", "Ж and Q and 5я", "mixed_alphabet"},
    {"en", "the, the", "adjacent_repetition"},
    {"en", "the `the` the", "adjacent_repetition"},
    {"en", "Hello, world. See ![img](a.png)", "space_before_punctuation"},
    {"en", "`a ,b` https://example.com/a,b zembra-image:12", "space_before_punctuation"},
    {"en", "`a ,b` https://example.com/a,b zembra-image:12", "missing_space_after_punctuation"},
    {"en", "Pi is 3,14; a, b: c! d? e", "missing_space_after_punctuation"},
    {"en", "See file.txt or e.g. this.", "joined_sentences"},
    {"en", "Why?! No... Yes!!", "repeated_punctuation"},
    {"en", "a b\tc \t d", "repeated_spaces"},
    {"en", "Wait.. Wait....", "ascii_ellipsis"},
    {"en", "— Yes.\nA—B and — no.\n—", "dialogue_dash_spacing"},
    // NEL is no line terminator here, and only spaces and tabs may precede the dash.
    {"en", "Yes\u0085—no and\n\u00a0—no", "dialogue_dash_spacing"},
    {"en", "“Hello” «hi»", "space_after_opening_quote"},
    {"en", "“Hello” «hi»", "space_before_closing_quote"},
    {"en", "Reorder to win; in order tomorrow; `in order to`.", "bureaucratic_phrase"},
    {"en", "Anna saw Anna.", "nearby_repetition"},
    {"en", "river river", "nearby_repetition"},
    {"en", "the river. And the river.", "nearby_repetition"},
    {"en", "They said that they said that they said that.", "nearby_repetition"},
    {"en", "A river is the one thing a calm sea can never be, river.", "nearby_repetition"},
    {"en", "He said yes. He said no. He ran. He said maybe.", "repeated_sentence_start"},
    {"en", "(a) [b] `(` [site](https://example.com/a) (see https://example.com)", "unbalanced_brackets"},
    {"en", "“Hi” \"yes\" \\\" `\"` «", "unbalanced_quotes"},
    {"en", "I just adjust; just in justice.", "frequent_filler"},
    {"ru", "В общем, вряд ли.", "known_typo"},
    {"ru", "Ж и Q, 5я", "mixed_alphabet"},
    {"ru", "он, он", "adjacent_repetition"},
    {"ru", "Да, конечно. Смотри ![рис](а.png)", "space_before_punctuation"},
    {"ru", "Да, конечно; 3,5 и `а,б`", "missing_space_after_punctuation"},
    {"ru", "См. файл.txt и т.д. здесь.", "joined_sentences"},
    {"ru", "Что?! Ну... Да!!", "repeated_punctuation"},
    {"ru", "Да нет\tи \tнет", "repeated_spaces"},
    {"ru", "Ну.. Ну....", "ascii_ellipsis"},
    {"ru", "— Да.\nА—Б", "dialogue_dash_spacing"},
    {"ru", "«Да» и “нет”", "space_after_opening_quote"},
    {"ru", "«Да» и “нет”", "space_before_closing_quote"},
    {"ru", "(да) [нет] `(`", "unbalanced_brackets"},
    {"ru", "Он сказал “да", "unbalanced_quotes"},
    {"ru", "Просто упрощённо, просторный зал, просто.", "frequent_filler"},
    {"ru", "Анна видела Анну, а Анна нет.", "nearby_repetition"},
    {"ru", "Он был там, и он был тут, и был.", "nearby_repetition"},
    {"ru", "Данные верны.", "bureaucratic_phrase"},
    {"ru", "Он сказал да. Он ушёл. Он сказал нет.", "repeated_sentence_start"},
};

// Guards the edges of the rules against false alarms. For instance, the comma in "3,14" needs no
// space after it, and "Wait...." is no ascii_ellipsis, since four periods fall under
// repeated_punctuation.
TEST(EditorialProofreaderTest, NearMissesGiveNoFinding)
{
    for (const QuietCase &c : quietCases) {
        SCOPED_TRACE(std::string(c.language) + " | " + c.text + " | " + c.ruleCode);
        // Only a rule shown to fire above makes a near miss: a misspelt code
        // would give no finding whatever the text.
        EXPECT_TRUE(std::any_of(triggerCases.begin(), triggerCases.end(), [&](const TriggerCase &t) {
            // string_view compares characters, whereas == on two const char * would compare
            // addresses. The language must match as well: a rule seen to fire in English proves
            // nothing about Russian.
            return std::string_view(t.language) == c.language && std::string_view(t.ruleCode) == c.ruleCode;
        }));
        const auto found = findingsOf(q(c.text), c.language, c.ruleCode);
        // The streamed details are evaluated on failure alone, when found has at least one
        // element, so front() is valid there.
        EXPECT_TRUE(found.empty()) << found.front().matchedText.toStdString() << " at " << found.front().offset;
    }
}

// Covers a null string and one that has length but no visible content: a no-break space, U+FEFF
// and an ideographic space besides the usual white space.
TEST(EditorialProofreaderTest, BlankTextGivesNothing)
{
    for (const char *language : {"en", "ru", ""}) {
        EXPECT_TRUE(EditorialProofreader::check(QString(), QString::fromLatin1(language)).empty());
        EXPECT_TRUE(EditorialProofreader::check(q(" \n\t\u00a0\ufeff\u3000"), QString::fromLatin1(language)).empty());
    }
}

// Puts one typo of each language into the same text, so the word that is reported tells which rule
// set ran.
TEST(EditorialProofreaderTest, LanguageCodeChoosesTheRules)
{
    const QString text = q("Вообщем teh.");
    auto codes = [&](const char *language) {
        std::vector<std::string> out;
        for (const auto &f : findingsOf(text, language, "known_typo"))
            out.push_back(f.matchedText.toStdString());
        return out;
    };
    // Letter case does not matter and the region after the hyphen is ignored, so "RU-ru" behaves
    // like "ru".
    EXPECT_EQ(codes("RU-ru"), std::vector<std::string>{"Вообщем"});
    EXPECT_EQ(codes("ru"), std::vector<std::string>{"Вообщем"});
    // Other codes fall back to the English rules, Ukrainian included, although it too is written
    // in Cyrillic. "de-RU" shows that the part before the hyphen decides.
    for (const char *other : {"uk", "en", "", "de-RU"})
        EXPECT_EQ(codes(other), std::vector<std::string>{"teh"}) << other;
}

TEST(EditorialProofreaderTest, FindingsAreSortedByOffsetThenRuleCode)
{
    // Two rules at offset 3: adjacent_repetition sorts before repeated_spaces.
    const auto findings = EditorialProofreader::check(q("the  the"), QStringLiteral("en"));
    // Must be fatal, because the lines below index the first two elements.
    ASSERT_EQ(findings.size(), 2u);
    EXPECT_EQ(findings[0].ruleCode, QStringLiteral("adjacent_repetition"));
    EXPECT_EQ(findings[0].offset, 3);
    // The repetition takes in both spaces and the second "the", 2 + 3 = 5 units, while
    // repeated_spaces covers the two spaces alone.
    EXPECT_EQ(findings[0].length, 5);
    EXPECT_EQ(findings[1].ruleCode, QStringLiteral("repeated_spaces"));
    EXPECT_EQ(findings[1].offset, 3);
    EXPECT_EQ(findings[1].length, 2);

    // A text whose rules run in another order than the offsets.
    const auto mixed = EditorialProofreader::check(q("Hello ,world (teh  end"), QStringLiteral("en"));
    // The whole list is compared, so an extra finding of another rule fails here too. In the text
    // the space is at 5, the comma at 6, the bracket at 13, "teh" at 14 to 16 and the double space
    // at 17.
    std::vector<std::pair<qsizetype, std::string>> order;
    for (const auto &f : mixed)
        order.emplace_back(f.offset, f.ruleCode.toStdString());
    const std::vector<std::pair<qsizetype, std::string>> expected = {
        {5, "space_before_punctuation"},
        {6, "missing_space_after_punctuation"},
        {13, "unbalanced_brackets"},
        {14, "known_typo"},
        {17, "repeated_spaces"},
    };
    EXPECT_EQ(order, expected);
}

TEST(EditorialProofreaderTest, CategoriesAndSeverities)
{
    struct Expect { const char *code; EditorialIssueCategory category; EditorialIssueSeverity severity; };
    // A rule added here also needs a trigger in the text below, or the check of seen at the end
    // fails. long_sentence and long_paragraph have no row in triggerCases, since they need
    // generated words.
    const std::vector<Expect> table = {
        {"known_typo", EditorialIssueCategory::spelling, EditorialIssueSeverity::warning},
        {"mixed_alphabet", EditorialIssueCategory::spelling, EditorialIssueSeverity::warning},
        {"adjacent_repetition", EditorialIssueCategory::style, EditorialIssueSeverity::warning},
        {"space_before_punctuation", EditorialIssueCategory::typography, EditorialIssueSeverity::warning},
        {"missing_space_after_punctuation", EditorialIssueCategory::punctuation, EditorialIssueSeverity::warning},
        {"joined_sentences", EditorialIssueCategory::punctuation, EditorialIssueSeverity::warning},
        {"repeated_punctuation", EditorialIssueCategory::punctuation, EditorialIssueSeverity::info},
        {"repeated_spaces", EditorialIssueCategory::typography, EditorialIssueSeverity::info},
        {"ascii_ellipsis", EditorialIssueCategory::typography, EditorialIssueSeverity::info},
        {"dialogue_dash_spacing", EditorialIssueCategory::dialogue, EditorialIssueSeverity::warning},
        {"space_after_opening_quote", EditorialIssueCategory::dialogue, EditorialIssueSeverity::info},
        {"space_before_closing_quote", EditorialIssueCategory::dialogue, EditorialIssueSeverity::info},
        {"bureaucratic_phrase", EditorialIssueCategory::style, EditorialIssueSeverity::info},
        {"nearby_repetition", EditorialIssueCategory::style, EditorialIssueSeverity::info},
        {"repeated_sentence_start", EditorialIssueCategory::style, EditorialIssueSeverity::info},
        {"unbalanced_brackets", EditorialIssueCategory::punctuation, EditorialIssueSeverity::warning},
        {"unbalanced_quotes", EditorialIssueCategory::dialogue, EditorialIssueSeverity::warning},
        {"long_sentence", EditorialIssueCategory::style, EditorialIssueSeverity::info},
        {"long_paragraph", EditorialIssueCategory::style, EditorialIssueSeverity::info},
        {"frequent_filler", EditorialIssueCategory::style, EditorialIssueSeverity::info},
    };
    // One text that trips every rule at least once.
    const QString text = wordsText(40, false) + q(".\n\n") + wordsText(125, false).replace(q(" "), q(", ")) + q(".\n\n")
        + q("Teh wоrd the the , x,y.Z What??? a  b wait... “ hi ” in order to. (a [b \"c "
            "river and the river. He said a. He said b. He said c. just just, just.\n—Yes “x");
    // The first paragraph is a sentence of 40 words, above the English limit of 35, and the second
    // has 125 words, above the paragraph limit of 120. The third packs the short triggers
    // together; "x,y.Z", for example, holds both a comma without a space and two joined sentences.
    const auto findings = EditorialProofreader::check(text, QStringLiteral("en"));
    for (const Expect &e : table) {
        SCOPED_TRACE(e.code);
        // Without this flag a rule that reported nothing would pass, because the loop would have
        // no category or severity to compare.
        bool seen = false;
        for (const auto &f : findings) {
            if (f.ruleCode != QLatin1String(e.code))
                continue;
            seen = true;
            EXPECT_EQ(f.category, e.category);
            EXPECT_EQ(f.severity, e.severity);
        }
        EXPECT_TRUE(seen);
    }
}

TEST(EditorialProofreaderTest, LongSentenceAndParagraphLimits)
{
    struct Case { const char *language; int words; bool sentence; bool paragraph; };
    // The limit itself is still allowed: English accepts 35 words and reports 36, Russian accepts
    // 32 and reports 33.
    const std::vector<Case> table = {
        {"en", 35, false, false}, {"en", 36, true, false},
        {"ru", 32, false, false}, {"ru", 33, true, false},
    };
    for (const Case &c : table) {
        SCOPED_TRACE(std::string(c.language) + " " + std::to_string(c.words));
        const bool russian = std::string(c.language) == "ru";
        // The short first sentence fills offsets 0 to 5, so the long one does not start at 0 and
        // the test can see to which sentence the space between them belongs.
        const QString text = q("Start. ") + wordsText(c.words, russian) + q(".");
        const auto found = findingsOf(text, c.language, "long_sentence");
        ASSERT_EQ(found.size(), c.sentence ? 1u : 0u);
        if (c.sentence) {
            // The sentence begins after the first one, its leading space included.
            EXPECT_EQ(found.front().offset, 6);
            EXPECT_EQ(found.front().length, text.size() - 6);
            EXPECT_EQ(found.front().message.toStdString(),
                      russian ? "Длинное предложение: 33 слов. Возможно, его стоит разделить."
                              : "Long sentence: 36 words. Consider splitting it.");
        }
    }

    // Paragraphs: pieces between a line feed, optional white space and a line
    // feed; sentences of 30 words keep the sentence rule quiet.
    auto paragraph = [](int words, bool russian) {
        // Cuts the words into sentences of 30 with a shorter last one: 91 words become 30, 30, 30
        // and 1. wordsText starts over for each sentence, which leaves the word count unchanged.
        QStringList sentences;
        for (int done = 0; done < words; done += 30)
            sentences.append(wordsText(std::min(30, words - done), russian) + QLatin1Char('.'));
        return sentences.join(QLatin1Char(' '));
    };
    for (const auto &[language, limit] : std::vector<std::pair<const char *, int>>{{"en", 120}, {"ru", 110}}) {
        const bool russian = std::string(language) == "ru";
        // Exactly at the limit, so it must stay quiet. It stands both before and after the long
        // paragraph, which shows that counts are not carried over.
        const QString shortOne = paragraph(limit, russian);
        // A single line break does not end a paragraph.
        const QString longOne = paragraph(limit - 29, russian) + q("\n") + paragraph(30, russian);
        // The long paragraph is one word above the limit: 120 - 29 + 30 = 121 in English, 110 - 29
        // + 30 = 111 in Russian. The first separator has a space and a no-break space between its
        // line feeds and must still end the paragraph.
        const QString text = shortOne + q("\n \u00a0\n\n") + longOne + q("\n\n") + shortOne;
        const auto found = findingsOf(text, language, "long_paragraph");
        ASSERT_EQ(found.size(), 1u) << language;
        // The separator is five units long: a line feed, a space, a no-break space and two line
        // feeds. None of them belongs to the paragraph's span.
        EXPECT_EQ(found.front().offset, shortOne.size() + 5);
        EXPECT_EQ(found.front().length, longOne.size());
        EXPECT_EQ(found.front().message.toStdString(),
                  russian ? "Длинный абзац: 111 слов. Возможно, его стоит разделить."
                          : "Long paragraph: 121 words. Consider splitting it.");
        EXPECT_TRUE(findingsOf(text, language, "long_sentence").empty());
    }
}

TEST(EditorialProofreaderTest, RepeatedSentenceStartReportsOnlyTheThird)
{
    const QString text = q("He said a. He said b. He said c. He said d.\nShe ran. He said e.");
    const auto found = findingsOf(text, "en", "repeated_sentence_start");
    ASSERT_EQ(found.size(), 1u);
    // The span includes the space before the sentence. The fourth "He said" adds no finding, and
    // "He said e." starts afresh after "She ran."
    EXPECT_EQ(found.front().matchedText.toStdString(), " He said c.");

    // An ignored sentence or a one-word one resets the run.
    EXPECT_TRUE(findingsOf(q("He said a. He said `b`. He said c. He said d."), "en", "repeated_sentence_start").empty());
    // Here "Yes." cuts the run after two sentences. If it were skipped over instead, "He said c."
    // would count as the third and be reported.
    EXPECT_TRUE(findingsOf(q("He said a. He said b. Yes. He said c."), "en", "repeated_sentence_start").empty());
}

TEST(EditorialProofreaderTest, NearbyRepetitionReportsAWordOncePerSentence)
{
    // "river" at word numbers 0, 2, 4 and 12: reported once, at the second one;
    // words beyond seven apart are not neighbours.
    const auto once = findingsOf(q("river a river b river. river one two three four five six seven eight river."),
                                 "en", "nearby_repetition");
    ASSERT_EQ(once.size(), 1u);
    // The second "river" starts after "river a ", 8 units in. The third is near too but stands in
    // the same sentence, so it adds nothing; in the next sentence the two uses are 9 words apart.
    EXPECT_EQ(once.front().offset, 8);

    // Seven words in between put the two uses 8 positions apart, one too many. With six in between
    // they are 7 apart, which is still near.
    const auto far = findingsOf(q("river one two three four five six seven river"), "en", "nearby_repetition");
    EXPECT_TRUE(far.empty());
    const auto near = findingsOf(q("river one two three four five six river"), "en", "nearby_repetition");
    EXPECT_EQ(near.size(), 1u);
}

// Tests the ranges from both directions: silence inside them, and findings once the same oddities
// stand in plain text. Without the second half, a check that reported nothing at all would pass.
TEST(EditorialProofreaderTest, IgnoredRangesCoverCodeImagesWebAddressesAndImageReferences)
{
    // Everything odd here sits inside an ignored range.
    const QString text = q("Text `teh ,x  y...` and ![teh ,pic](http://a.b/teh.png) and "
                           "HTTPS://example.com/teh,,x and ZEMBRA-IMAGE:42 end");
    // The web address runs on to the next white space, so its ",," is covered too, and HTTPS in
    // capitals shows that the scheme is recognised in either letter case.
    const auto findings = EditorialProofreader::check(text, QStringLiteral("en"));
    for (const auto &f : findings)
        ADD_FAILURE() << f.ruleCode.toStdString() << " at " << f.offset;

    // The same pieces outside the ranges are found.
    std::set<std::string> rules;
    // Collected in a set because a rule can fire more than once here: "teh" occurs twice.
    for (const auto &f : EditorialProofreader::check(q("Text teh ,x  y... and teh,,x end"), QStringLiteral("en")))
        rules.insert(f.ruleCode.toStdString());
    // The extra parentheses keep the commas inside the braces from being read as separate macro
    // arguments.
    EXPECT_EQ(rules, (std::set<std::string>{"ascii_ellipsis", "known_typo", "missing_space_after_punctuation",
                                            "repeated_punctuation", "repeated_spaces", "space_before_punctuation"}));
}

TEST(EditorialProofreaderTest, PhraseOffsetsStayExactAfterCharactersWhoseLowerCaseIsLonger)
{
    // "İ" lower-cases to two code units in a full mapping; offsets must not drift.
    const auto found = findingsOf(q("İİ in order to go"), "en", "bureaucratic_phrase");
    ASSERT_EQ(found.size(), 1u);
    // Two letters and a space come first, hence 3. Taken from a copy in which each "İ" fills two
    // units, the offset would be 5 and the span would cover the wrong characters.
    EXPECT_EQ(found.front().offset, 3);
    EXPECT_EQ(found.front().matchedText.toStdString(), "in order to");
    EXPECT_EQ(utf8List(found.front().suggestions), std::vector<std::string>{"to"});
}

} // namespace
