// The text analysis of the book analytics: tokens, sentence and paragraph
// figures, dialogue share, readability and the three frequency lists.
#include "data/analytics/book_analytics_service.h"

#include "data/analytics/book_text_scanner.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace zembra {

namespace {

// Entries are lower case because they are looked up with words already lowered by lowerLetter. The
// set is built on the first call and shared by later ones. A two-letter word such as "of" is not
// listed, yet the length test in _analyzeText still keeps it out of the frequent words.
const QSet<QString> &englishStopWords()
{
    static const QSet<QString> words{
        QStringLiteral("about"), QStringLiteral("after"), QStringLiteral("again"), QStringLiteral("all"), QStringLiteral("and"), QStringLiteral("are"), QStringLiteral("because"),
        QStringLiteral("been"), QStringLiteral("before"), QStringLiteral("but"), QStringLiteral("can"), QStringLiteral("could"), QStringLiteral("for"), QStringLiteral("from"),
        QStringLiteral("had"), QStringLiteral("has"), QStringLiteral("have"), QStringLiteral("her"), QStringLiteral("him"), QStringLiteral("his"), QStringLiteral("into"),
        QStringLiteral("its"), QStringLiteral("not"), QStringLiteral("she"), QStringLiteral("that"), QStringLiteral("the"), QStringLiteral("their"), QStringLiteral("them"),
        QStringLiteral("there"), QStringLiteral("they"), QStringLiteral("this"), QStringLiteral("was"), QStringLiteral("were"), QStringLiteral("what"), QStringLiteral("when"),
        QStringLiteral("where"), QStringLiteral("which"), QStringLiteral("who"), QStringLiteral("will"), QStringLiteral("with"), QStringLiteral("would"), QStringLiteral("you")};
    return words;
}

// Words are compared letter for letter and ё is not folded into е, so both "все" and "всё" have to
// be listed.
const QSet<QString> &russianStopWords()
{
    static const QSet<QString> words{
        QStringLiteral("без"), QStringLiteral("был"), QStringLiteral("была"), QStringLiteral("были"), QStringLiteral("быть"), QStringLiteral("вам"), QStringLiteral("вас"),
        QStringLiteral("весь"), QStringLiteral("вот"), QStringLiteral("все"), QStringLiteral("всё"), QStringLiteral("где"), QStringLiteral("для"), QStringLiteral("его"),
        QStringLiteral("если"), QStringLiteral("есть"), QStringLiteral("ещё"), QStringLiteral("или"), QStringLiteral("как"), QStringLiteral("когда"), QStringLiteral("который"),
        QStringLiteral("мне"), QStringLiteral("может"), QStringLiteral("мой"), QStringLiteral("она"), QStringLiteral("они"), QStringLiteral("оно"), QStringLiteral("от"),
        QStringLiteral("под"), QStringLiteral("при"), QStringLiteral("так"), QStringLiteral("там"), QStringLiteral("тебя"), QStringLiteral("тем"), QStringLiteral("то"),
        QStringLiteral("только"), QStringLiteral("тот"), QStringLiteral("уже"), QStringLiteral("что"), QStringLiteral("это")};
    return words;
}

// None of these is also a stop word, so a filler used three times or more can show up both in the
// filler list and in the frequent words.
const QSet<QString> &englishFillerWords()
{
    static const QSet<QString> words{QStringLiteral("actually"), QStringLiteral("basically"), QStringLiteral("just"),   QStringLiteral("literally"),
                                     QStringLiteral("quite"),    QStringLiteral("rather"),    QStringLiteral("really"), QStringLiteral("simply"),
                                     QStringLiteral("somehow"),  QStringLiteral("very")};
    return words;
}

// "как-то" can match because the tokenizer keeps one inner hyphen inside a word; an entry with a
// space or two hyphens would match nothing.
const QSet<QString> &russianFillerWords()
{
    static const QSet<QString> words{QStringLiteral("буквально"), QStringLiteral("весьма"),     QStringLiteral("довольно"), QStringLiteral("как-то"),
                                     QStringLiteral("некий"),     QStringLiteral("несколько"),  QStringLiteral("очень"),    QStringLiteral("просто"),
                                     QStringLiteral("реально"),   QStringLiteral("словно"),     QStringLiteral("фактически")};
    return words;
}

// The letters of a word: Latin A-Z and a-z, Cyrillic А-Я, а-я, Ё and ё.
bool isWordLetter(char16_t c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'\u0410' && c <= u'\u044F')
           || c == u'\u0401' || c == u'\u0451';
}

// Maps one code unit to one code unit, so the text can be lowered in place without moving any
// offset. It handles the letters that isWordLetter accepts and returns other characters unchanged.
char16_t lowerLetter(char16_t c)
{
    if (c >= u'A' && c <= u'Z')
        return char16_t(c + 32);
    if (c >= u'\u0410' && c <= u'\u042F')
        return char16_t(c + 0x20);
    // Ё stands outside the block А–Я and lies 0x50 from its small letter instead of 0x20, so it
    // needs its own case.
    if (c == u'\u0401')
        return u'\u0451';
    return c;
}

// Expects a lower-case letter. The language flag picks the vowel set, not the alphabet of the
// letter, so a Latin word in a Russian text has no vowels here and _syllableCount gives it 1.
bool isVowel(char16_t c, bool russian)
{
    static const QStringView english = u"aeiouy";
    static const QStringView cyrillic = u"аеёиоуыэюя";
    return (russian ? cyrillic : english).contains(QChar(c));
}

// One distinct word of the text and what the lists need to know of it.
struct WordEntry
{
    // A view into the lowered copy made in _analyzeText; it is valid just as long as that string
    // lives and keeps its buffer.
    QStringView text;
    // Starts at 0 because the token loop adds the first occurrence itself, right after the entry
    // is created.
    qint64 count = 0;
    int syllables = 1;
    bool stopWord = false;
    bool filler = false;
};

} // namespace

// "beautiful" has the vowel runs "eau", "i" and "u", which gives 3; "hmm" has none and is raised
// to 1.
int BookAnalyticsService::_syllableCount(QStringView word, bool russian)
{
    int runs = 0;
    bool previousVowel = false;
    for (const QChar c : word) {
        const bool vowel = isVowel(c.unicode(), russian);
        if (vowel && !previousVowel)
            ++runs;
        previousVowel = vowel;
    }
    return std::max(1, runs);
}

std::vector<BookTextFrequency> BookAnalyticsService::_frequencyList(std::vector<std::pair<QString, qint64>> counts,
                                                                    qint64 total, int limit, qint64 minimum)
{
    std::erase_if(counts, [minimum](const auto &entry) { return entry.second < minimum; });
    const auto before = [](const std::pair<QString, qint64> &a, const std::pair<QString, qint64> &b) {
        if (a.second != b.second)
            return a.second > b.second;
        return a.first < b.first;
    };
    // A negative limit counts as 0; converted directly to size_t it would become a huge number.
    const size_t kept = std::min(counts.size(), size_t(std::max(0, limit)));
    // Puts just the first `kept` places in order. With b 5, a 5, c 7 and a limit of 2 the result
    // is c, a, since the tie goes to the smaller text. The tie rule also makes the list
    // independent of the order in which a hash delivered the counts.
    std::partial_sort(counts.begin(), counts.begin() + qsizetype(kept), counts.end(), before);
    std::vector<BookTextFrequency> list;
    list.reserve(kept);
    for (size_t i = 0; i < kept; ++i) {
        const double share = total == 0 ? 0.0 : double(counts[i].second) / double(total);
        list.push_back(BookTextFrequency{std::move(counts[i].first), counts[i].second, share});
    }
    return list;
}

BookTextAnalytics BookAnalyticsService::_analyzeText(QStringView text, const QString &languageCode)
{
    const bool russian = languageCode.toLower().startsWith(u"ru");
    const QSet<QString> &stopWords = russian ? russianStopWords() : englishStopWords();
    const QSet<QString> &fillerWords = russian ? russianFillerWords() : englishFillerWords();

    // Words are the letter runs (with one inner hyphen or apostrophe), lower
    // cased in a copy of the text so that every word is a view into it; each
    // distinct word gets an index, and a phrase is the pair of its two indexes.
    QString lower = text.toString();
    // Points into the copy's own buffer. `lower` must not be resized from here on, since this
    // pointer, the hash keys and the word entries all refer to that buffer.
    char16_t *data = reinterpret_cast<char16_t *>(lower.data());
    const qsizetype size = lower.size();
    QHash<QStringView, int> indexes;
    std::vector<WordEntry> words;
    QHash<quint64, qint64> phrases;
    qint64 total = 0;
    qint64 syllables = 0;
    int previous = -1;

    qsizetype i = 0;
    while (i < size) {
        if (!isWordLetter(data[i])) {
            ++i;
            continue;
        }
        const qsizetype start = i;
        for (; i < size && isWordLetter(data[i]); ++i)
            data[i] = lowerLetter(data[i]);
        // Takes in one joiner at most, and just when a letter follows: "mother-in-law" gives
        // "mother-in" and "law", and a trailing hyphen stays outside the word.
        if (i + 1 < size && (data[i] == u'-' || data[i] == u'\'') && isWordLetter(data[i + 1])) {
            for (++i; i < size && isWordLetter(data[i]); ++i)
                data[i] = lowerLetter(data[i]);
        }
        const QStringView word(data + start, i - start);
        auto found = indexes.constFind(word);
        int index;
        if (found == indexes.constEnd()) {
            index = int(words.size());
            indexes.insert(word, index);
            const QString owned = word.toString();
            // Syllables and list lookups are worked out once per distinct word and reused for its
            // repeats.
            words.push_back(WordEntry{word, 0, _syllableCount(word, russian), stopWords.contains(owned),
                                      fillerWords.contains(owned)});
        } else {
            index = found.value();
        }
        // Taken after the push_back above, which may move the vector's storage.
        WordEntry &entry = words[size_t(index)];
        ++entry.count;
        ++total;
        syllables += entry.syllables;
        // A pair of neighbouring words counts unless both are stop words: "the house" counts, "and
        // the" does not. The first index fills the high 32 bits and the second the low 32, so
        // indexes 2 and 5 give 0x0000000200000005 and word order matters.
        if (previous >= 0 && !(words[size_t(previous)].stopWord && entry.stopWord))
            ++phrases[(quint64(quint32(previous)) << 32) | quint32(index)];
        previous = index;
    }

    constexpr int frequentLimit = 15;
    constexpr int phraseLimit = 12;
    constexpr qint64 repeatedMinimum = 3;

    std::vector<std::pair<QString, qint64>> frequent;
    std::vector<std::pair<QString, qint64>> fillers;
    for (const WordEntry &entry : words) {
        if (entry.text.size() >= 3 && !entry.stopWord && entry.count >= repeatedMinimum)
            frequent.emplace_back(entry.text.toString(), entry.count);
        if (entry.filler)
            fillers.emplace_back(entry.text.toString(), entry.count);
    }
    std::vector<std::pair<QString, qint64>> repeated;
    for (auto it = phrases.constBegin(); it != phrases.constEnd(); ++it) {
        if (it.value() < repeatedMinimum)
            continue;
        // Undoes the packing of the key: the high half is the first word, the low half the second.
        const WordEntry &first = words[size_t(it.key() >> 32)];
        const WordEntry &second = words[size_t(it.key() & 0xFFFFFFFFu)];
        QString phrase;
        phrase.reserve(first.text.size() + 1 + second.text.size());
        phrase.append(first.text).append(QLatin1Char(' ')).append(second.text);
        repeated.emplace_back(std::move(phrase), it.value());
    }

    // Scans the original text, because sentences and paragraphs depend on marks and line feeds
    // that the token loop passes over.
    const BookTextScanner::Figures figures = BookTextScanner::scan(text);
    BookTextAnalytics result;
    result.averageSentenceWords = figures.sentences == 0 ? 0.0 : double(total) / double(figures.sentences);
    result.averageParagraphWords = figures.paragraphs == 0 ? 0.0 : double(total) / double(figures.paragraphs);
    result.longSentences = figures.longSentences;
    result.longParagraphs = figures.longParagraphs;
    result.dialogueShare = total == 0 ? 0.0 : double(figures.dialogueWords) / double(total);
    if (total > 0) {
        const double asl = result.averageSentenceWords;
        const double asw = double(syllables) / double(total);
        // The Flesch reading-ease formula, with other weights for Russian. English with 15 words a
        // sentence and 1.5 syllables a word gives 206.835 - 15.225 - 126.9 = 64.71.
        const double score = russian ? 206.835 - 1.3 * asl - 60.1 * asw : 206.835 - 1.015 * asl - 84.6 * asw;
        // English with 40 words a sentence and 2 syllables a word comes to -2.965, which becomes
        // 0.
        result.readability = std::clamp(score, 0.0, 100.0);
    }
    result.frequentWords = _frequencyList(std::move(frequent), total, frequentLimit, repeatedMinimum);
    // n words form n - 1 neighbouring pairs, and a phrase's share is measured against those. The
    // maximum keeps the divisor at 1 or more for a text of one word or none.
    result.repeatedPhrases = _frequencyList(std::move(repeated), std::max<qint64>(1, total - 1), phraseLimit,
                                            repeatedMinimum);
    // The limit is the size of the filler set, so no filler found is cut off, and a single use is
    // enough to be listed.
    result.fillerWords = _frequencyList(std::move(fillers), total, int(fillerWords.size()), 1);
    return result;
}

} // namespace zembra
