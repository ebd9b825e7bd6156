/*
 * Checks one text against fixed spelling, punctuation, typography, dialogue and style rules and
 * returns the findings sorted by position. check() picks the rule set of the language and runs a
 * Proofreading object built for that one call. The object first collects the ranges to leave
 * alone, then the words, then the sentences; the rule passes that follow read these shared lists
 * and report through add(), which keeps findings clear of markup. Offsets are UTF-16 code units of
 * the original text, and the lowered copy has the same length, so one offset serves both.
 */
#include "data/checks/editorial_proofreader.h"

#include "data/text/manuscript_markup.h"
#include "data/util/ecma_whitespace.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringView>
#include <algorithm>
#include <array>
#include <bit>
#include <optional>

namespace zembra {

namespace {

using Category = EditorialIssueCategory;
using Severity = EditorialIssueSeverity;

// A span of the text that the rules leave alone. `webAddress` marks the
// ranges of web addresses, which swallow a link's closing parenthesis.
struct SkippedRange
{
    // Half-open: `start` is the first code unit of the range and `end` the one after its last.
    qsizetype start = 0;
    qsizetype end = 0;
    bool webAddress = false;
};

// A half-open piece of the text, used for words, sentences and phrase occurrences; end - start is
// its length in code units.
struct Span
{
    qsizetype start = 0;
    qsizetype end = 0;
};

// Letters of the word pattern: Latin and Cyrillic (А–я, Ё, ё). Digits and
// other scripts are not word characters.
constexpr bool isLatin(char16_t c) noexcept
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

constexpr bool isCyrillic(char16_t c) noexcept
{
    return (c >= 0x0410 && c <= 0x044F) || c == 0x0401 || c == 0x0451;
}

// Decides where a word begins and ends for the whole check. The letter class in patternRules()
// lists the same letters, so a change here has to be made there as well.
constexpr bool isWordLetter(char16_t c) noexcept
{
    return isLatin(c) || isCyrillic(c);
}

constexpr bool isSentenceEnd(char16_t c) noexcept
{
    return c == u'.' || c == u'!' || c == u'?';
}

// Lower case code unit by code unit, so that offsets in the lowered text are
// offsets in the original (a full lower-case mapping can change the length).
QString lowerUnits(QStringView text)
{
    // The buffer starts without defined contents; the loop below writes each position exactly
    // once.
    QString out(text.size(), Qt::Uninitialized);
    QChar *target = out.data();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // Basic Latin and the Cyrillic capitals directly; the rest by Qt.
        if (c < 0x80)
            target[i] = QChar(c >= u'A' && c <= u'Z' ? char16_t(c + 0x20) : c);
        else if (c >= 0x0410 && c <= 0x042F)
            target[i] = QChar(char16_t(c + 0x20));
        else if (c >= 0x0400 && c <= 0x040F)
            target[i] = QChar(char16_t(c + 0x50));
        else
            target[i] = QChar::isSurrogate(c) ? QChar(c) : QChar(c).toLower();
    }
    return out;
}

QString quoted(QStringView text)
{
    QString out;
    out.reserve(text.size() + 2);
    out.append(QLatin1Char('"')).append(text).append(QLatin1Char('"'));
    return out;
}

// Carries over the case of the first letter and nothing more: "Recieve" gives "Receive", while
// "TEH" gives "The". A match that begins in lower case gets the replacement as the table has it.
QString preserveInitialCase(QStringView matched, const QString &replacement)
{
    if (matched.isEmpty() || replacement.isEmpty())
        return replacement;
    const QChar first = matched.front();
    if (first != first.toUpper())
        return replacement;
    return replacement.left(1).toUpper() + replacement.mid(1);
}

bool startsWithCapital(QStringView word)
{
    if (word.isEmpty())
        return false;
    const QChar c = word.front();
    // The second comparison rules out characters without case, which equal both their upper and
    // their lower form.
    return c == c.toUpper() && c != c.toLower();
}

// ---------------------------------------------------------------- tables

struct PhraseEntry
{
    // Has to be lower case, because it is compared with the lowered text character for character.
    // Its single spaces therefore do not match a line feed or a double space in the text.
    QString phrase;
    // Without a value the phrase is still reported, but with no suggested replacement.
    std::optional<QString> replacement;
};

// One language's tables and limits. The two lookup containers hold views of characters owned by
// the tables beside them, so a table entry must not be changed or removed once finishTables() has
// run.
struct LanguageRules
{
    bool russian = false;
    std::vector<std::pair<QString, QString>> typoTable;
    QHash<QStringView, QString> typos; // keys view into typoTable
    std::vector<PhraseEntry> phrases;  // longest phrase first
    std::vector<QString> frequentWordTable;
    QSet<QStringView> frequentWords;   // views into frequentWordTable
    std::vector<QString> fillers;
    // The most words a sentence may have without being reported; a limit of 35 lets 35 pass and
    // reports 36. The paragraph limit works in the same way.
    qsizetype longSentenceLimit = 0;
    qsizetype longParagraphLimit = 0;
    // The directional quotation marks whose balance is checked for this language; straight quotes
    // are handled apart from them.
    char16_t openingQuote = 0;
    char16_t closingQuote = 0;
};

// Builds the lookup containers from the filled tables, so it must come after the last table entry.
// Words added to a table later would not be found by the rules.
void finishTables(LanguageRules &rules)
{
    for (const auto &[word, correction] : rules.typoTable)
        rules.typos.insert(QStringView(word), correction);
    for (const QString &word : rules.frequentWordTable)
        rules.frequentWords.insert(QStringView(word));
    // Phrases are reported in table order and the final sort is stable, so when two phrases match
    // at the same place the longer one comes first. Phrases of equal length keep the order in
    // which they were written.
    std::stable_sort(rules.phrases.begin(), rules.phrases.end(),
                     [](const PhraseEntry &a, const PhraseEntry &b) {
                         return a.phrase.size() > b.phrase.size();
                     });
}

const LanguageRules &englishRules()
{
    // C++ runs the initialisation of a local static once, even when several threads arrive
    // together. The tables are constant afterwards, so the threads can read the same object.
    static const LanguageRules rules = [] {
        LanguageRules r;
        // Keys are lower case and must be whole words as collectWords() cuts them: letters with at
        // most one inner joiner. A replacement may contain a space, as "a lot" does.
        r.typoTable = {
            {"alot", "a lot"}, {"alright", "all right"}, {"definately", "definitely"},
            {"occured", "occurred"}, {"recieve", "receive"}, {"seperate", "separate"},
            {"wich", "which"}, {"teh", "the"}, {"untill", "until"}, {"becouse", "because"},
            {"begining", "beginning"}, {"enviroment", "environment"}, {"goverment", "government"},
            {"wierd", "weird"}, {"accomodate", "accommodate"}, {"adress", "address"},
            {"arguement", "argument"}, {"calender", "calendar"}, {"concious", "conscious"},
            {"embarass", "embarrass"}, {"independant", "independent"},
            {"maintenence", "maintenance"}, {"sucessful", "successful"},
        };
        // This table and the fillers may each hold 32 entries at most, because phraseOccurrences()
        // gives each phrase one bit of a 32-bit mask.
        r.phrases = {
            {"in order to", QStringLiteral("to")},
            {"at this point in time", QStringLiteral("now")},
            {"due to the fact that", QStringLiteral("because")},
            {"make use of", QStringLiteral("use")},
            {"utilize", QStringLiteral("use")},
            {"has the ability to", QStringLiteral("can")},
            {"is able to", QStringLiteral("can")},
            {"for the purpose of", QStringLiteral("to")},
        };
        // Words that addNearbyWordRepetitions() does not report. Words under four letters are
        // passed over there by length and need no entry.
        r.frequentWordTable = {
            "about", "after", "again", "been", "before", "could", "from", "have", "into",
            "just", "like", "said", "that", "their", "them", "then", "there", "they", "this",
            "were", "what", "when", "where", "which", "with", "would", "your",
        };
        r.fillers = {"actually", "basically", "in fact", "kind of", "sort of",
                     "literally", "really", "just", "you know"};
        r.longSentenceLimit = 35;
        r.longParagraphLimit = 120;
        r.openingQuote = 0x201C; // “
        r.closingQuote = 0x201D; // ”
        finishTables(r);
        return r;
    }();
    return rules;
}

const LanguageRules &russianRules()
{
    static const LanguageRules rules = [] {
        LanguageRules r;
        r.russian = true;
        // Matching is by exact form, so each inflected form needs its own entry, as "будующий" and
        // "будующее" show. Spellings with е and ё are separate too: "прийдет" and "прийдёт".
        r.typoTable = {
            {QStringLiteral("вообщем"), QStringLiteral("в общем")},
            {QStringLiteral("вобщем"), QStringLiteral("в общем")},
            {QStringLiteral("врядли"), QStringLiteral("вряд ли")},
            {QStringLiteral("извените"), QStringLiteral("извините")},
            {QStringLiteral("извенение"), QStringLiteral("извинение")},
            {QStringLiteral("будующий"), QStringLiteral("будущий")},
            {QStringLiteral("будующее"), QStringLiteral("будущее")},
            {QStringLiteral("координально"), QStringLiteral("кардинально")},
            {QStringLiteral("учавствовать"), QStringLiteral("участвовать")},
            {QStringLiteral("симпотичный"), QStringLiteral("симпатичный")},
            {QStringLiteral("прийдет"), QStringLiteral("придет")},
            {QStringLiteral("прийдёт"), QStringLiteral("придёт")},
            {QStringLiteral("скурпулезный"), QStringLiteral("скрупулезный")},
            {QStringLiteral("дермантин"), QStringLiteral("дерматин")},
            {QStringLiteral("экспрессо"), QStringLiteral("эспрессо")},
            {QStringLiteral("агенство"), QStringLiteral("агентство")},
            {QStringLiteral("инцендент"), QStringLiteral("инцидент")},
            {QStringLiteral("компроментировать"), QStringLiteral("компрометировать")},
            {QStringLiteral("подскользнуться"), QStringLiteral("поскользнуться")},
            {QStringLiteral("прецендент"), QStringLiteral("прецедент")},
            {QStringLiteral("рассчет"), QStringLiteral("расчет")},
        };
        r.phrases = {
            {QStringLiteral("в целях"), QStringLiteral("чтобы")},
            {QStringLiteral("в настоящее время"), QStringLiteral("сейчас")},
            {QStringLiteral("данный"), QStringLiteral("этот")},
            {QStringLiteral("имеет место"), std::nullopt},
            {QStringLiteral("осуществлять"), std::nullopt},
            {QStringLiteral("производить оплату"), QStringLiteral("оплачивать")},
            {QStringLiteral("оказывать содействие"), QStringLiteral("помогать")},
            {QStringLiteral("по причине того что"), QStringLiteral("потому что")},
            {QStringLiteral("является"), std::nullopt},
        };
        r.frequentWordTable = {
            QStringLiteral("был"), QStringLiteral("была"), QStringLiteral("были"),
            QStringLiteral("будет"), QStringLiteral("быть"), QStringLiteral("его"),
            QStringLiteral("её"), QStringLiteral("или"), QStringLiteral("как"),
            QStringLiteral("когда"), QStringLiteral("который"), QStringLiteral("меня"),
            QStringLiteral("мне"), QStringLiteral("может"), QStringLiteral("она"),
            QStringLiteral("они"), QStringLiteral("оно"), QStringLiteral("потом"),
            QStringLiteral("сказал"), QStringLiteral("сказала"), QStringLiteral("себя"),
            QStringLiteral("так"), QStringLiteral("тебя"), QStringLiteral("только"),
            QStringLiteral("тоже"), QStringLiteral("уже"), QStringLiteral("чтобы"),
            QStringLiteral("этот"),
        };
        r.fillers = {
            QStringLiteral("как бы"), QStringLiteral("на самом деле"), QStringLiteral("в принципе"),
            QStringLiteral("так сказать"), QStringLiteral("собственно говоря"),
            QStringLiteral("по сути"), QStringLiteral("просто"),
        };
        r.longSentenceLimit = 32;
        r.longParagraphLimit = 110;
        r.openingQuote = 0x00AB; // «
        r.closingQuote = 0x00BB; // »
        finishTables(r);
        return r;
    }();
    return rules;
}

// ---------------------------------------------------------------- patterns
//
// Sections are proofread on several threads at once; each thread compiles its
// own patterns, so no compiled expression is ever matched from two threads.

QRegularExpression compiled(const QString &pattern,
                            QRegularExpression::PatternOptions options = QRegularExpression::NoPatternOption)
{
    // A mistake in a pattern stops a debug build at this assertion; in a build without assertions
    // the invalid expression would match nothing. optimize() compiles the pattern now instead of
    // at a later match.
    QRegularExpression re(pattern, options);
    Q_ASSERT_X(re.isValid(), "EditorialProofreader", qPrintable(re.errorString()));
    re.optimize();
    return re;
}

// A non-white-space character in ECMAScript's sense (`\S`).
QString nonSpace()
{
    // The function called supplies just the inside of a bracket class, which is wrapped here in a
    // negated one. Callers add their own quantifier.
    return QLatin1String("[^") + ecma::whiteSpaceClass() + QLatin1Char(']');
}

const QRegularExpression &ignoredMarkdownPattern()
{
    // Inline code span, image, web address (to the next white space), image
    // reference; letter case ignored. The stored text writes the colon of a
    // bare address escaped ("https\://"), so that it stays text.
    thread_local const QRegularExpression re = compiled(
        QStringLiteral("`[^`]+`|!\\[[^\\]]*\\]\\([^)]*\\)|https?\\\\?://") + nonSpace()
            + QStringLiteral("+|zembra-image:[0-9]+"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

const QRegularExpression &paragraphBreakPattern()
{
    // The greedy class stretches the match to the last line feed of the run: in "a\n \n\nb" the
    // match covers all four characters between the letters, so one run makes one break.
    thread_local const QRegularExpression re = compiled(
        QStringLiteral("\\n[") + ecma::whiteSpaceClass() + QStringLiteral("]*\\n"));
    return re;
}

// How addPatternFindings() forms the replacement: a fixed text, the match with a space added, or
// the first or last character of the match alone. `fixedSuggestion` is read for the first kind and
// ignored for the others.
enum class SuggestionKind { fixed, matchAndSpace, firstCharacter, lastCharacter };

struct PatternRule
{
    QString ruleCode;
    Category category;
    Severity severity;
    QRegularExpression pattern;
    SuggestionKind suggestionKind;
    QString fixedSuggestion;
    QString englishMessage;
    QString russianMessage;
};

// The rules run in this order over the text, but the final sort decides the order in which
// findings are returned. Rule codes take part in that sort, so renaming one can change the order
// of findings at the same offset.
const std::vector<PatternRule> &patternRules()
{
    thread_local const std::vector<PatternRule> rules = [] {
        const QString letter = QStringLiteral("[A-Za-z\\x{0410}-\\x{044F}\\x{0401}\\x{0451}]");
        const QString capital = QStringLiteral("[A-Z\\x{0410}-\\x{042F}\\x{0401}]");
        std::vector<PatternRule> r;
        // The mark is just looked at, not matched, so the finding covers the spaces alone. The
        // second lookahead spares the space before "![", where the exclamation mark opens a
        // Markdown image.
        r.push_back({QStringLiteral("space_before_punctuation"), Category::typography, Severity::warning,
                     compiled(QStringLiteral("[ \\t]+(?=[,.;:!?])(?!!\\[)")),
                     SuggestionKind::fixed, QString(),
                     QStringLiteral("Remove the space before the punctuation mark."),
                     QStringLiteral("Уберите пробел перед знаком препинания.")});
        // For "one,two" the match is the comma and the suggestion a comma with a space. The period
        // is left out here and handled by the next rule, which asks for a capital letter.
        r.push_back({QStringLiteral("missing_space_after_punctuation"), Category::punctuation, Severity::warning,
                     compiled(QStringLiteral("[,;:!?](?=") + letter + QLatin1Char(')')),
                     SuggestionKind::matchAndSpace, QString(),
                     QStringLiteral("Add a space after the punctuation mark."),
                     QStringLiteral("Добавьте пробел после знака препинания.")});
        // "End.Next" matches at the period, while "file.txt" and "3.14" do not, since a small
        // letter or a digit follows.
        r.push_back({QStringLiteral("joined_sentences"), Category::punctuation, Severity::warning,
                     compiled(QStringLiteral("\\.(?=") + capital + QLatin1Char(')')),
                     SuggestionKind::matchAndSpace, QString(),
                     QStringLiteral("Sentences appear to be joined without a space."),
                     QStringLiteral("Между предложениями, вероятно, пропущен пробел.")});
        // Three periods are left to the ellipsis rule, so periods count here from four on.
        // Exclamation and question marks may be mixed: "?!?" matches and the suggestion is its
        // first character, "?".
        r.push_back({QStringLiteral("repeated_punctuation"), Category::punctuation, Severity::info,
                     compiled(QStringLiteral("[!?]{3,}|\\.{4,}|,{2,}|;{2,}")),
                     SuggestionKind::firstCharacter, QString(),
                     QStringLiteral("Check the repeated punctuation."),
                     QStringLiteral("Проверьте повторяющиеся знаки препинания.")});
        r.push_back({QStringLiteral("repeated_spaces"), Category::typography, Severity::info,
                     compiled(QStringLiteral(" {2,}")),
                     SuggestionKind::fixed, QStringLiteral(" "),
                     QStringLiteral("Replace repeated spaces with a single space."),
                     QStringLiteral("Замените повторяющиеся пробелы одним.")});
        // The checks on both sides demand exactly three periods; a run of four or more belongs to
        // the rule for repeated punctuation.
        r.push_back({QStringLiteral("ascii_ellipsis"), Category::typography, Severity::info,
                     compiled(QStringLiteral("(?<!\\.)\\.\\.\\.(?!\\.)")),
                     SuggestionKind::fixed, QStringLiteral("…"),
                     QStringLiteral("Three periods can be replaced with an ellipsis character."),
                     QStringLiteral("Три точки можно заменить единым знаком многоточия.")});
        // At the start of any line: after the start of the text or after a
        // line terminator (LF, CR, U+2028, U+2029).
        r.push_back({QStringLiteral("dialogue_dash_spacing"), Category::dialogue, Severity::warning,
                     compiled(QStringLiteral("(?:^|(?<=[\\n\\r\\x{2028}\\x{2029}]))[ \\t]*\\x{2014}(?=")
                              + nonSpace() + QLatin1Char(')')),
                     SuggestionKind::matchAndSpace, QString(),
                     QStringLiteral("Add a space after the dialogue dash."),
                     QStringLiteral("После тире в начале реплики нужен пробел.")});
        // The match holds the quotation mark and the spaces after it, so keeping the first
        // character removes just the spaces.
        r.push_back({QStringLiteral("space_after_opening_quote"), Category::dialogue, Severity::info,
                     compiled(QStringLiteral("[\\x{00AB}\\x{201C}][ \\t]+")),
                     SuggestionKind::firstCharacter, QString(),
                     QStringLiteral("Remove the space after the opening quotation mark."),
                     QStringLiteral("Уберите пробел после открывающей кавычки.")});
        // The mirror of the rule above: the quotation mark comes last in the match, so the last
        // character is kept.
        r.push_back({QStringLiteral("space_before_closing_quote"), Category::dialogue, Severity::info,
                     compiled(QStringLiteral("[ \\t]+[\\x{00BB}\\x{201D}]")),
                     SuggestionKind::lastCharacter, QString(),
                     QStringLiteral("Remove the space before the closing quotation mark."),
                     QStringLiteral("Уберите пробел перед закрывающей кавычкой.")});
        return r;
    }();
    return rules;
}

// ---------------------------------------------------------------- the check

class Proofreading
{
public:
    // Keeps references to the text and the rules, so both must outlive the object. The lowered
    // copy and the markup spans are made here once and used by the passes below.
    Proofreading(const QString &text, const LanguageRules &rules)
        : m_text(text), m_lower(lowerUnits(text)), m_rules(rules), m_ru(rules.russian),
          m_markup(ManuscriptMarkup::spans(text))
    {
    }

    std::vector<EditorialFinding> run()
    {
        // The order of these three steps matters: collectWords() asks isIgnored() about each word,
        // which needs the ranges, and the rule passes need words and sentences.
        collectIgnoredRanges();
        collectWords();
        collectSentences();
        addWordFindings();
        addAdjacentRepetitions();
        addPatternFindings();
        addPhraseFindings();
        addNearbyWordRepetitions();
        addRepeatedSentenceStarts();
        addPairBalanceFindings();
        addLongSentences();
        addLongParagraphs();
        addRepeatedFillerFindings();
        // Each pass adds its findings in its own order, so they are brought into text order here.
        // Findings with equal offset and rule code stay in the order in which they were added.
        std::stable_sort(m_findings.begin(), m_findings.end(),
                         [](const EditorialFinding &a, const EditorialFinding &b) {
                             if (a.offset != b.offset)
                                 return a.offset < b.offset;
                             return a.ruleCode < b.ruleCode;
                         });
        // Hands the list over and leaves the member moved from, so run() is meant for one call per
        // object.
        return std::move(m_findings);
    }

private:
    // Returns a reference to one of its arguments. Callers pass temporaries, so the result has to
    // be used within the same full expression, as the calls here do with arg() or add().
    const QString &msg(const QString &english, const QString &russian) const
    {
        return m_ru ? russian : english;
    }

    // A finding never touches the format's markup: one with a replacement
    // that would change markup is dropped, and one that only points at a
    // stretch of text (a sentence, a paragraph) is narrowed to begin and end
    // outside markup.
    void add(Category category, Severity severity, const QString &ruleCode, const QString &message,
             qsizetype start, qsizetype end, QStringList suggestions = {})
    {
        if (ManuscriptMarkup::overlaps(m_markup, start, end)) {
            // A replacement covers the whole range and cannot be narrowed without changing its
            // meaning, so such a finding is given up.
            if (!suggestions.isEmpty())
                return;
            if (const TextSpan *span = ManuscriptMarkup::spanAt(m_markup, start))
                start = span->end;
            // Looks at the last code unit inside the range, and at the start as already moved.
            // With markup at [0, 2) and [18, 20), a finding over [0, 20) becomes [2, 18); markup
            // in the middle stays inside.
            if (const TextSpan *span = end > start ? ManuscriptMarkup::spanAt(m_markup, end - 1) : nullptr)
                end = span->start;
            // Nothing but markup was covered, so there is no text left to point at.
            if (end <= start)
                return;
        }
        EditorialFinding f;
        f.category = category;
        f.severity = severity;
        f.ruleCode = ruleCode;
        f.message = message;
        f.offset = start;
        f.length = end - start;
        // Cut after the narrowing, so the matched text fits the offset and length reported with
        // it.
        f.matchedText = m_text.mid(start, end - start);
        f.suggestions = std::move(suggestions);
        m_findings.push_back(std::move(f));
    }

    QStringView slice(qsizetype start, qsizetype end) const { return QStringView(m_text).mid(start, end - start); }
    // Takes the same offsets as slice(), which works because lowerUnits() keeps the length.
    // Comparing these views compares words without regard to case and without copying them.
    QStringView lowerSlice(qsizetype start, qsizetype end) const { return QStringView(m_lower).mid(start, end - start); }

    // --- shared definitions

    void collectIgnoredRanges()
    {
        // Matches come from left to right and do not overlap, which gives the sorted, disjoint
        // list that isIgnored() and addUnbalancedPair() rely on.
        auto it = ignoredMarkdownPattern().globalMatch(m_text);
        while (it.hasNext()) {
            const auto match = it.next();
            const qsizetype start = match.capturedStart();
            // The first character tells which alternative matched: a code span begins with a
            // backtick, an image with an exclamation mark, an image reference with "z" and a web
            // address with "h" in either case.
            const char16_t first = m_text.at(start).toLower().unicode();
            m_ignored.push_back({start, match.capturedEnd(), first == u'h'});
        }
    }

    // Two half-open intervals overlap when each begins before the other ends.
    // Ignored ranges are sorted and disjoint, so a binary search on their ends
    // finds the only candidate.
    bool isIgnored(qsizetype start, qsizetype end) const
    {
        // Finds the first range that ends after `start`. With ranges [5, 10) and [20, 30), the
        // query [10, 20) gets the second one, whose start 20 is not below 20, so the query is
        // free.
        auto it = std::upper_bound(m_ignored.begin(), m_ignored.end(), start,
                                   [](qsizetype value, const SkippedRange &r) { return value < r.end; });
        return it != m_ignored.end() && it->start < end;
    }

    bool hasWordBoundary(qsizetype start, qsizetype end) const
    {
        if (start > 0 && isWordLetter(m_text.at(start - 1).unicode()))
            return false;
        if (end < m_text.size() && isWordLetter(m_text.at(end).unicode()))
            return false;
        return true;
    }

    // A word is a run of letters that may be joined once, inside, by a hyphen,
    // an apostrophe or a typographic apostrophe (U+2019) to more letters.
    void collectWords()
    {
        const QChar *data = m_text.constData();
        const qsizetype size = m_text.size();
        qsizetype i = 0;
        while (i < size) {
            if (!isWordLetter(data[i].unicode())) {
                ++i;
                continue;
            }
            const qsizetype start = i;
            while (i < size && isWordLetter(data[i].unicode()))
                ++i;
            // A joiner needs a letter after it to belong to the word, so the test makes sure that
            // a following character exists before reading it.
            if (i + 1 < size) {
                const char16_t joiner = data[i].unicode();
                // One joiner at most is accepted: "mother-in-law" becomes the two words
                // "mother-in" and "law".
                if ((joiner == u'-' || joiner == u'\'' || joiner == 0x2019) && isWordLetter(data[i + 1].unicode())) {
                    i += 1;
                    while (i < size && isWordLetter(data[i].unicode()))
                        ++i;
                }
            }
            m_words.push_back({start, i});
            // Kept index for index beside m_words. An ignored word stays in the list, so it still
            // counts towards sentence and paragraph lengths and towards the distance between
            // words; rules on single words skip it by this flag.
            m_wordIgnored.push_back(isIgnored(start, i) || ManuscriptMarkup::overlaps(m_markup, start, i)
                                    || continuesAcrossReference(start, i));
        }
    }

    // Whether a letter written as a character reference (as the stored text
    // writes a letter beside an emphasis delimiter) stands right before or
    // after the word: the word is then only a piece of the word read, and
    // a rule on it would judge and change the wrong word.
    bool continuesAcrossReference(qsizetype start, qsizetype end) const
    {
        const QStringView text(m_text);
        const auto isLetterReference = [&](qsizetype from, qsizetype to) {
            const char32_t c = ManuscriptMarkup::numericReferenceValue(text, from, to);
            // The range test has to come before the cast: U+10041 cut to 16 bits would become
            // U+0041 and pass as the letter A.
            return c != 0 && c <= 0xFFFF && isWordLetter(char16_t(c));
        };
        // A semicolon alone may be plain punctuation, so the search backwards starts only if it
        // lies inside markup.
        if (start > 0 && text[start - 1] == u';' && ManuscriptMarkup::spanAt(m_markup, start - 1)) {
            constexpr qsizetype longestReference = 10; // "&#1114111;"
            // Walks back to the nearest ampersand, no further than the longest reference allows.
            // In "&#1072;bc" the word starts at 7 and the ampersand is found at 0, a distance of
            // 7.
            for (qsizetype amp = start - 2; amp >= 0 && start - amp <= longestReference; --amp) {
                if (text[amp] != u'&')
                    continue;
                // The reference has to end exactly where the word starts; one that ends earlier is
                // not joined to the word.
                if (ManuscriptMarkup::characterReferenceLength(text, amp) == start - amp
                    && isLetterReference(amp, start))
                    return true;
                // The nearest ampersand decides; one further back could not belong to a reference
                // that reaches the word.
                break;
            }
        }
        // The same test for the other side. Here the reference begins at a known place, so no
        // search is needed.
        if (end < text.size() && text[end] == u'&' && ManuscriptMarkup::spanAt(m_markup, end)) {
            const qsizetype length = ManuscriptMarkup::characterReferenceLength(text, end);
            if (length > 0 && isLetterReference(end, end + length))
                return true;
        }
        return false;
    }

    // Sentences: everything up to and including the next run of ".", "!" and
    // "?"; a run of them at the start of the text belongs to no sentence.
    void collectSentences()
    {
        const QChar *data = m_text.constData();
        const qsizetype size = m_text.size();
        qsizetype i = 0;
        while (i < size) {
            if (isSentenceEnd(data[i].unicode())) {
                ++i;
                continue;
            }
            // The sentence starts right after the previous run of marks, so it includes leading
            // white space: "Hi... Well?" gives [0, 5) and [5, 11). The last sentence may end with
            // the text instead of a mark.
            const qsizetype start = i;
            while (i < size && !isSentenceEnd(data[i].unicode()))
                ++i;
            while (i < size && isSentenceEnd(data[i].unicode()))
                ++i;
            m_sentences.push_back({start, i});
        }
    }

    // Indexes [first, last) into m_words of the words inside the span.
    std::pair<size_t, size_t> wordsIn(qsizetype start, qsizetype end) const
    {
        // Words are placed by where they start, and m_words is sorted by start, so two binary
        // searches are enough. With words at [0, 3), [4, 7) and [8, 12), the span [4, 8) gives the
        // indexes {1, 2}, which is one word.
        auto first = std::lower_bound(m_words.begin(), m_words.end(), start,
                                      [](const Span &w, qsizetype value) { return w.start < value; });
        auto last = std::lower_bound(first, m_words.end(), end,
                                     [](const Span &w, qsizetype value) { return w.start < value; });
        return {size_t(first - m_words.begin()), size_t(last - m_words.begin())};
    }

    // --- rules

    void addWordFindings()
    {
        static const QString typoCode = QStringLiteral("known_typo");
        static const QString mixedCode = QStringLiteral("mixed_alphabet");
        for (size_t n = 0; n < m_words.size(); ++n) {
            if (m_wordIgnored[n])
                continue;
            const Span w = m_words[n];
            const QStringView word = slice(w.start, w.end);
            // Looks the word up in lower case, so "Teh" is found under "teh"; the suggestion then
            // takes its first letter's case from the text as written.
            const auto typo = m_rules.typos.constFind(lowerSlice(w.start, w.end));
            if (typo != m_rules.typos.cend()) {
                add(Category::spelling, Severity::warning, typoCode,
                    msg(QStringLiteral("Possible spelling mistake: %1."),
                        QStringLiteral("Возможная орфографическая ошибка: %1."))
                        .arg(quoted(word)),
                    w.start, w.end, {preserveInitialCase(word, typo.value())});
            }
            // A single letter cannot mix two alphabets. From two letters on, one letter of each is
            // enough for a finding, such as a Latin "c" at the start of an otherwise Cyrillic
            // word.
            if (word.size() >= 2) {
                bool cyrillic = false;
                bool latin = false;
                for (QChar c : word) {
                    cyrillic = cyrillic || isCyrillic(c.unicode());
                    latin = latin || isLatin(c.unicode());
                }
                if (cyrillic && latin) {
                    add(Category::spelling, Severity::warning, mixedCode,
                        msg(QStringLiteral("The word %1 mixes Cyrillic and Latin characters."),
                            QStringLiteral("В слове %1 смешаны кириллица и латиница."))
                            .arg(quoted(word)),
                        w.start, w.end);
                }
            }
        }
    }

    // Compares each word that is not ignored with the one before it, regardless of case. Three
    // equal words in a row give two findings, because the second copy becomes the new `previous`.
    void addAdjacentRepetitions()
    {
        static const QString code = QStringLiteral("adjacent_repetition");
        std::optional<Span> previous;
        for (size_t n = 0; n < m_words.size(); ++n) {
            if (m_wordIgnored[n])
                continue;
            const Span w = m_words[n];
            if (previous && lowerSlice(previous->start, previous->end) == lowerSlice(w.start, w.end)) {
                // Punctuation between the two words makes the repetition acceptable. An ignored
                // word between them also fails this test, since its letters are no white space, so
                // skipping it above creates no false neighbours.
                bool onlySpace = true;
                for (qsizetype i = previous->end; i < w.start && onlySpace; ++i)
                    onlySpace = ecma::isWhiteSpace(m_text.at(i));
                if (onlySpace) {
                    // The range runs from the end of the first copy to the end of the second: in
                    // "the the" it covers offsets 3 to 7, the space and the second word, so taking
                    // it out leaves one copy.
                    add(Category::style, Severity::warning, code,
                        msg(QStringLiteral("The word %1 is repeated."),
                            QStringLiteral("Слово %1 повторяется подряд."))
                            .arg(quoted(slice(w.start, w.end))),
                        previous->end, w.end, {QString()});
                }
            }
            previous = w;
        }
    }

    void addPatternFindings()
    {
        for (const PatternRule &rule : patternRules()) {
            auto it = rule.pattern.globalMatch(m_text);
            while (it.hasNext()) {
                const auto match = it.next();
                const qsizetype start = match.capturedStart();
                const qsizetype end = match.capturedEnd();
                // A match that merely touches an ignored range is dropped as a whole, so nothing
                // is reported inside code spans, images or web addresses.
                if (isIgnored(start, end))
                    continue;
                QString suggestion;
                switch (rule.suggestionKind) {
                case SuggestionKind::fixed: suggestion = rule.fixedSuggestion; break;
                case SuggestionKind::matchAndSpace: suggestion = match.captured() + QLatin1Char(' '); break;
                case SuggestionKind::firstCharacter: suggestion = m_text.mid(start, 1); break;
                case SuggestionKind::lastCharacter: suggestion = m_text.mid(end - 1, 1); break;
                }
                // A suggestion goes with each of these findings, so add() drops those that overlap
                // markup instead of narrowing them.
                add(rule.category, rule.severity, rule.ruleCode,
                    msg(rule.englishMessage, rule.russianMessage), start, end, {suggestion});
            }
        }
    }

    // For each lower-case phrase, its occurrences that are not ignored and
    // stand as whole words, in text order. One pass over the text serves every
    // phrase: a whole-word occurrence starts where the character before is no
    // letter, so only those places are compared. No phrase has a proper
    // prefix that is also its suffix without a letter before it, so two
    // occurrences of one phrase that stand as whole words never overlap.
    std::vector<std::vector<Span>> phraseOccurrences(const std::vector<const QString *> &phrases) const
    {
        std::vector<std::vector<Span>> found(phrases.size());
        // The phrases by their first character (they are Latin or Cyrillic).
        constexpr char16_t firstLimit = 0x0500;
        // Holds one mask per possible first character, with bit p set when phrase p begins with
        // it. Most positions are dismissed by a single lookup in this array.
        std::array<quint32, firstLimit> startingWith{};
        // Bit p has to fit into 32 bits, so a longer phrase table would need a wider mask.
        Q_ASSERT(phrases.size() <= 32);
        for (size_t p = 0; p < phrases.size(); ++p) {
            const QString &phrase = *phrases[p];
            if (!phrase.isEmpty() && phrase.front().unicode() < firstLimit)
                startingWith[phrase.front().unicode()] |= quint32(1) << p;
        }
        const QChar *text = m_text.constData();
        const QChar *lower = m_lower.constData();
        const qsizetype size = m_text.size();
        qsizetype i = 0;
        while (i < size) {
            // Keeps the candidate's start while `i` already moves on to the next place where a
            // phrase could begin.
            const qsizetype at = i;
            // Inside a run of letters no phrase can start, so the scan jumps
            // to the run's end.
            if (isWordLetter(text[i].unicode())) {
                while (i < size && isWordLetter(text[i].unicode()))
                    ++i;
            } else {
                ++i;
            }
            const char16_t first = lower[at].unicode();
            if (first >= firstLimit || startingWith[first] == 0)
                continue;
            // Visits the set bits from lowest to highest: countr_zero gives the index of the
            // lowest one and mask &= mask - 1 clears it. The mask 0110 yields phrase 1 and then
            // phrase 2.
            for (quint32 mask = startingWith[first]; mask != 0; mask &= mask - 1) {
                const size_t p = size_t(std::countr_zero(mask));
                const QString &phrase = *phrases[p];
                // Has to come before the comparisons below, which read phrase.size() characters
                // from `at` on.
                if (phrase.size() > size - at)
                    continue;
                const qsizetype end = at + phrase.size();
                // Most candidates differ at the second character already.
                if ((phrase.size() > 1 && lower[at + 1] != phrase[1])
                    || QStringView(lower + at, phrase.size()) != phrase)
                    continue;
                // The end must be a word end as well, so "just" is not found in "justice".
                if (end < size && isWordLetter(text[end].unicode()))
                    continue;
                if (!isIgnored(at, end))
                    found[p].push_back({at, end});
            }
        }
        return found;
    }

    void addPhraseFindings()
    {
        static const QString code = QStringLiteral("bureaucratic_phrase");
        // The pointers refer to strings in the static rule tables and are passed in table order,
        // so found[p] belongs to m_rules.phrases[p].
        std::vector<const QString *> phrases;
        for (const PhraseEntry &entry : m_rules.phrases)
            phrases.push_back(&entry.phrase);
        const std::vector<std::vector<Span>> found = phraseOccurrences(phrases);
        for (size_t p = 0; p < m_rules.phrases.size(); ++p) {
            const PhraseEntry &entry = m_rules.phrases[p];
            for (const Span occurrence : found[p]) {
                const QStringView written = slice(occurrence.start, occurrence.end);
                QStringList suggestions;
                // An entry without a replacement leaves the list empty, so add() may narrow its
                // finding around markup; one with a replacement is dropped there.
                if (entry.replacement)
                    suggestions.append(preserveInitialCase(written, *entry.replacement));
                add(Category::style, Severity::info, code,
                    msg(QStringLiteral("Possible bureaucratic wording: %1. Consider a simpler phrase."),
                        QStringLiteral("Возможный канцеляризм: %1. Попробуйте выразить мысль проще."))
                        .arg(quoted(written)),
                    occurrence.start, occurrence.end, std::move(suggestions));
            }
        }
    }

    // A word repeated 2 to 7 words after its latest use in the same sentence.
    // Only the nearest earlier use counts, so looking back 7 words is enough.
    void addNearbyWordRepetitions()
    {
        static const QString code = QStringLiteral("nearby_repetition");
        constexpr size_t window = 7;
        // Worked out beforehand for all words, because the search backwards below asks about the
        // same word up to seven times more.
        std::vector<bool> counted(m_words.size());
        for (size_t n = 0; n < m_words.size(); ++n) {
            const Span w = m_words[n];
            // A word takes part if it is not ignored, has at least four code units and is not
            // among the language's frequent words.
            counted[n] = !m_wordIgnored[n] && w.end - w.start >= 4
                && !m_rules.frequentWords.contains(lowerSlice(w.start, w.end));
        }
        // The words already reported in the current sentence, so each is reported once per
        // sentence. The views point into m_lower and stay valid throughout.
        std::vector<QStringView> reported;
        for (const Span sentence : m_sentences) {
            reported.clear();
            const auto [first, last] = wordsIn(sentence.start, sentence.end);
            for (size_t n = first; n < last; ++n) {
                if (!counted[n])
                    continue;
                const Span w = m_words[n];
                const QStringView lower = lowerSlice(w.start, w.end);
                size_t previous = n;
                // Tests the distance before stepping back, so `m` goes from n - 1 down to n - 7
                // and not before the sentence's first word. Words that do not count still take up
                // a place in that distance.
                for (size_t m = n; m > first && n - m < window;) {
                    --m;
                    if (counted[m] && lowerSlice(m_words[m].start, m_words[m].end) == lower) {
                        previous = m;
                        break;
                    }
                }
                // previous == n means that no earlier use was found. A distance of 1 is left to
                // addAdjacentRepetitions().
                if (previous == n || n - previous < 2
                    || std::find(reported.begin(), reported.end(), lower) != reported.end())
                    continue;
                const Span earlier = m_words[previous];
                // Two capitalised uses, as with a repeated name, are accepted. The word is not
                // marked as reported, so a later use in lower case can still give a finding.
                if (startsWithCapital(slice(w.start, w.end)) && startsWithCapital(slice(earlier.start, earlier.end)))
                    continue;
                reported.push_back(lower);
                add(Category::style, Severity::info, code,
                    msg(QStringLiteral("The word %1 is repeated nearby. Check whether both uses are needed."),
                        QStringLiteral("Слово %1 повторяется рядом. Проверьте, нужен ли повтор."))
                        .arg(quoted(slice(w.start, w.end))),
                    w.start, w.end);
            }
        }
    }

    // Compares the first two words of neighbouring sentences in lower case. `count` is the length
    // of the current run of equal beginnings.
    void addRepeatedSentenceStarts()
    {
        static const QString code = QStringLiteral("repeated_sentence_start");
        int count = 0;
        QStringView previousFirst;
        QStringView previousSecond;
        for (const Span sentence : m_sentences) {
            const auto [first, last] = wordsIn(sentence.start, sentence.end);
            // A sentence with an ignored range in it, or with fewer than two words, breaks the
            // run; the next one starts counting at 1 again.
            if (isIgnored(sentence.start, sentence.end) || last - first < 2) {
                count = 0;
                continue;
            }
            const Span a = m_words[first];
            const Span b = m_words[first + 1];
            const QStringView firstWord = lowerSlice(a.start, a.end);
            const QStringView secondWord = lowerSlice(b.start, b.end);
            if (count > 0 && firstWord == previousFirst && secondWord == previousSecond) {
                ++count;
            } else {
                count = 1;
                previousFirst = firstWord;
                previousSecond = secondWord;
            }
            // Tests for exactly 3, so a run of four or more sentences gives one finding, placed on
            // the third.
            if (count == 3) {
                QString start = firstWord.toString();
                start.append(QLatin1Char(' ')).append(secondWord);
                add(Category::style, Severity::info, code,
                    msg(QStringLiteral("Three consecutive sentences begin with %1."),
                        QStringLiteral("Три предложения подряд начинаются одинаково: %1."))
                        .arg(quoted(start)),
                    sentence.start, sentence.end);
            }
        }
    }

    // Counts an opening and a closing character outside the ignored ranges.
    // Brackets inside a web address still count: the address runs to the next
    // white space and so takes in the closing parenthesis of a Markdown link
    // or of a parenthetical remark, whose opening one stands outside it.
    void addUnbalancedPair(char16_t opening, char16_t closing, bool countInWebAddresses,
                           Category category, const QString &ruleCode, const QString &message)
    {
        qsizetype openings = 0;
        qsizetype closings = 0;
        qsizetype lastOpening = -1;
        qsizetype lastClosing = -1;
        size_t range = 0;
        const QChar *data = m_text.constData();
        for (qsizetype i = 0; i < m_text.size(); ++i) {
            const char16_t c = data[i].unicode();
            if (c != opening && c != closing)
                continue;
            // Characters are visited in order and the ranges are sorted, so the index only moves
            // forward and one pass covers both lists.
            while (range < m_ignored.size() && m_ignored[range].end <= i)
                ++range;
            if (range < m_ignored.size() && m_ignored[range].start <= i
                && !(countInWebAddresses && m_ignored[range].webAddress))
                continue;
            // Brackets that belong to the format's markup do not take part in the count.
            if (ManuscriptMarkup::spanAt(m_markup, i))
                continue;
            if (c == opening) {
                ++openings;
                lastOpening = i;
            } else {
                ++closings;
                lastClosing = i;
            }
        }
        if (openings == closings)
            return;
        // Points at the last character of the kind that is in excess: "(a (b)" has two openings
        // and one closing, so offset 3 is reported. That kind occurred at least once, so the
        // offset cannot be -1.
        const qsizetype at = closings < openings ? lastOpening : lastClosing;
        add(category, Severity::warning, ruleCode, message, at, at + 1);
    }

    void addPairBalanceFindings()
    {
        static const QString brackets = QStringLiteral("unbalanced_brackets");
        static const QString quotes = QStringLiteral("unbalanced_quotes");
        // Parentheses and square brackets are counted apart but share one rule code, so a text can
        // give two findings under it.
        addUnbalancedPair(u'(', u')', true, Category::punctuation, brackets,
                          msg(QStringLiteral("Opening and closing parentheses do not match."),
                              QStringLiteral("Количество открывающих и закрывающих скобок не совпадает.")));
        addUnbalancedPair(u'[', u']', true, Category::punctuation, brackets,
                          msg(QStringLiteral("Opening and closing square brackets do not match."),
                              QStringLiteral("Количество открывающих и закрывающих квадратных скобок не совпадает.")));
        addUnbalancedPair(m_rules.openingQuote, m_rules.closingQuote, false, Category::dialogue, quotes,
                          msg(QStringLiteral("Opening and closing quotation marks do not match."),
                              QStringLiteral("Проверьте парность кавычек «ёлочек».")));

        qsizetype straight = 0;
        qsizetype lastStraight = -1;
        for (qsizetype i = 0; i < m_text.size(); ++i) {
            // Leaves out quotes after a backslash, quotes in ignored ranges and those inside
            // markup.
            if (m_text.at(i) != u'"' || (i > 0 && m_text.at(i - 1) == u'\\') || isIgnored(i, i + 1)
                || ManuscriptMarkup::spanAt(m_markup, i))
                continue;
            ++straight;
            lastStraight = i;
        }
        // Straight quotes look the same at both ends, so only an odd number shows that one lacks a
        // partner. The last one counted is reported.
        if (straight % 2 == 1) {
            add(Category::dialogue, Severity::warning, quotes,
                msg(QStringLiteral("Check that straight quotation marks are paired."),
                    QStringLiteral("Проверьте парность прямых кавычек.")),
                lastStraight, lastStraight + 1);
        }
    }

    void addLongSentences()
    {
        static const QString code = QStringLiteral("long_sentence");
        for (const Span sentence : m_sentences) {
            const auto [first, last] = wordsIn(sentence.start, sentence.end);
            const qsizetype count = qsizetype(last - first);
            // The limit itself is still accepted. A sentence that overlaps an ignored range at any
            // point is left out as a whole, however long it is.
            if (count <= m_rules.longSentenceLimit || isIgnored(sentence.start, sentence.end))
                continue;
            add(Category::style, Severity::info, code,
                msg(QStringLiteral("Long sentence: %1 words. Consider splitting it."),
                    QStringLiteral("Длинное предложение: %1 слов. Возможно, его стоит разделить."))
                    .arg(count),
                sentence.start, sentence.end);
        }
    }

    // Paragraphs are the pieces between blank lines; a word never crosses a
    // break (breaks are white space), so counting the words that start inside
    // a piece counts the piece's words.
    void addLongParagraphs()
    {
        static const QString code = QStringLiteral("long_paragraph");
        auto check = [&](qsizetype start, qsizetype end) {
            const auto [first, last] = wordsIn(start, end);
            const qsizetype count = qsizetype(last - first);
            // Ignored words are included in the count, and unlike long sentences a paragraph is
            // checked even when it contains an ignored range.
            if (count <= m_rules.longParagraphLimit)
                return;
            add(Category::style, Severity::info, code,
                msg(QStringLiteral("Long paragraph: %1 words. Consider splitting it."),
                    QStringLiteral("Длинный абзац: %1 слов. Возможно, его стоит разделить."))
                    .arg(count),
                start, end);
        };
        qsizetype pieceStart = 0;
        auto it = paragraphBreakPattern().globalMatch(m_text);
        while (it.hasNext()) {
            const auto match = it.next();
            // The piece before a break ends where the match starts and the next begins where it
            // ends, so the break's white space belongs to neither.
            check(pieceStart, match.capturedStart());
            pieceStart = match.capturedEnd();
        }
        // The text after the last break has no match to close it. Without any break this is the
        // whole text.
        check(pieceStart, m_text.size());
    }

    void addRepeatedFillerFindings()
    {
        static const QString code = QStringLiteral("frequent_filler");
        std::vector<const QString *> fillers;
        for (const QString &phrase : m_rules.fillers)
            fillers.push_back(&phrase);
        const std::vector<std::vector<Span>> occurrences = phraseOccurrences(fillers);
        for (size_t p = 0; p < m_rules.fillers.size(); ++p) {
            const QString &phrase = m_rules.fillers[p];
            const std::vector<Span> &found = occurrences[p];
            // Occurrences are counted over the whole text; two are accepted and the third makes
            // the phrase worth a finding.
            if (found.size() < 3)
                continue;
            // One finding per phrase, placed on its first occurrence. The two-argument arg() fills
            // both places in one step, so the inserted phrase is not searched for place markers.
            add(Category::style, Severity::info, code,
                msg(QStringLiteral("The phrase %1 occurs %2 times in this section."),
                    QStringLiteral("Слово или выражение %1 встречается в этом разделе %2 раз."))
                    .arg(quoted(phrase), QString::number(found.size())),
                found.front().start, found.front().end);
        }
    }

    const QString &m_text;
    // Has the same length as m_text, so offsets found in one are used in the other.
    const QString m_lower;
    const LanguageRules &m_rules;
    const bool m_ru;
    const std::vector<TextSpan> m_markup;
    // Sorted and free of overlaps, which the binary search in isIgnored() needs.
    std::vector<SkippedRange> m_ignored;
    std::vector<Span> m_words;
    // Has one flag for each entry of m_words, under the same index.
    std::vector<bool> m_wordIgnored;
    std::vector<Span> m_sentences;
    std::vector<EditorialFinding> m_findings;
};

} // namespace

std::vector<EditorialFinding> EditorialProofreader::check(const QString &text, const QString &languageCode)
{
    // Returns early for a text of white space alone, before any table or pattern is built.
    if (ecma::isBlank(text))
        return {};
    // "ru", "RU" and "ru-RU" choose Russian; any other code, an empty one included, gets the
    // English rules.
    const bool russian = languageCode.toLower().startsWith(QLatin1String("ru"));
    return Proofreading(text, russian ? russianRules() : englishRules()).run();
}

} // namespace zembra
