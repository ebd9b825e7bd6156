/*
 * Fills a project database with a book of random prose for the benchmarks to work on. generateBook
 * creates the chapters and scenes, has ProseWriter compose each scene from the word pools, stores
 * it as a version and, last of all, appends image references to some of the stored scenes. One
 * random generator, seeded from the options, is passed by reference through every step, so the
 * same build and options give the same text, while an added, removed or moved draw changes
 * everything after it. The returned ids and totals let a benchmark address scenes without
 * searching for them.
 */
#include "book_generator.h"

#include "data/text/word_count.h"

#include <SQLiteCpp/Database.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

namespace zembra::bench {

namespace {

// Word pools by role; sentences are drawn from simple patterns over them so the
// text reads like prose to a proofreader and a word counter.
const std::vector<QString> kEnglishNames = {
    QStringLiteral("Anna"), QStringLiteral("Mark"), QStringLiteral("Lydia"), QStringLiteral("Tom"),
    QStringLiteral("the captain"), QStringLiteral("the old woman"), QStringLiteral("her brother"),
    QStringLiteral("the stranger"), QStringLiteral("the doctor"), QStringLiteral("Mr Hale")};
// Nouns carry no article; sentence() or the link before them supplies it.
const std::vector<QString> kEnglishNouns = {
    QStringLiteral("house"), QStringLiteral("river"), QStringLiteral("letter"), QStringLiteral("window"),
    QStringLiteral("road"), QStringLiteral("garden"), QStringLiteral("voice"), QStringLiteral("morning"),
    QStringLiteral("evening"), QStringLiteral("door"), QStringLiteral("table"), QStringLiteral("light"),
    QStringLiteral("city"), QStringLiteral("train"), QStringLiteral("station"), QStringLiteral("rain"),
    QStringLiteral("silence"), QStringLiteral("story"), QStringLiteral("field"), QStringLiteral("bridge"),
    QStringLiteral("candle"), QStringLiteral("memory"), QStringLiteral("coat"), QStringLiteral("key"),
    QStringLiteral("winter"), QStringLiteral("promise"), QStringLiteral("shadow"), QStringLiteral("street")};
const std::vector<QString> kEnglishAdjectives = {
    QStringLiteral("quiet"), QStringLiteral("cold"), QStringLiteral("narrow"), QStringLiteral("bright"),
    QStringLiteral("old"), QStringLiteral("empty"), QStringLiteral("distant"), QStringLiteral("warm"),
    QStringLiteral("heavy"), QStringLiteral("strange"), QStringLiteral("grey"), QStringLiteral("small"),
    QStringLiteral("familiar"), QStringLiteral("broken"), QStringLiteral("patient"), QStringLiteral("long")};
// A verb of two words, such as "waited for", includes its preposition, because sentence() puts the
// object straight after it.
const std::vector<QString> kEnglishVerbs = {
    QStringLiteral("watched"), QStringLiteral("opened"), QStringLiteral("remembered"), QStringLiteral("crossed"),
    QStringLiteral("followed"), QStringLiteral("touched"), QStringLiteral("found"), QStringLiteral("left"),
    QStringLiteral("closed"), QStringLiteral("carried"), QStringLiteral("noticed"), QStringLiteral("reached"),
    QStringLiteral("forgot"), QStringLiteral("answered"), QStringLiteral("waited for"), QStringLiteral("read")};
// Each link ends in "the", since sentence() adds an article itself only before the first
// adjective.
const std::vector<QString> kEnglishLinks = {
    QStringLiteral("near the"), QStringLiteral("behind the"), QStringLiteral("across the"),
    QStringLiteral("under the"), QStringLiteral("beyond the"), QStringLiteral("along the"),
    QStringLiteral("inside the"), QStringLiteral("towards the")};
const std::vector<QString> kEnglishTails = {
    QStringLiteral("and said nothing"), QStringLiteral("as if it mattered"), QStringLiteral("without a word"),
    QStringLiteral("for a long time"), QStringLiteral("once again"), QStringLiteral("before dawn"),
    QStringLiteral("while the clock struck"), QStringLiteral("and then turned away")};

const std::vector<QString> kRussianNames = {
    QStringLiteral("Анна"), QStringLiteral("Марк"), QStringLiteral("Лидия"), QStringLiteral("Фёдор"),
    QStringLiteral("капитан"), QStringLiteral("старуха"), QStringLiteral("её брат"),
    QStringLiteral("незнакомец"), QStringLiteral("доктор"), QStringLiteral("Пётр Ильич")};
// The nouns stand in the accusative, as the object that sentence() puts after the verb.
const std::vector<QString> kRussianNouns = {
    QStringLiteral("дом"), QStringLiteral("реку"), QStringLiteral("письмо"), QStringLiteral("окно"),
    QStringLiteral("дорогу"), QStringLiteral("сад"), QStringLiteral("голос"), QStringLiteral("утро"),
    QStringLiteral("вечер"), QStringLiteral("дверь"), QStringLiteral("стол"), QStringLiteral("свет"),
    QStringLiteral("город"), QStringLiteral("поезд"), QStringLiteral("станцию"), QStringLiteral("тишину"),
    QStringLiteral("историю"), QStringLiteral("поле"), QStringLiteral("мост"), QStringLiteral("свечу"),
    QStringLiteral("память"), QStringLiteral("пальто"), QStringLiteral("ключ"), QStringLiteral("зиму"),
    QStringLiteral("тень"), QStringLiteral("улицу")};
const std::vector<QString> kRussianAdjectives = {
    QStringLiteral("тихий"), QStringLiteral("холодный"), QStringLiteral("узкий"), QStringLiteral("яркий"),
    QStringLiteral("старый"), QStringLiteral("пустой"), QStringLiteral("далёкий"), QStringLiteral("тёплый"),
    QStringLiteral("тяжёлый"), QStringLiteral("странный"), QStringLiteral("серый"), QStringLiteral("маленький")};
const std::vector<QString> kRussianVerbs = {
    QStringLiteral("увидел"), QStringLiteral("открыл"), QStringLiteral("вспомнил"), QStringLiteral("перешёл"),
    QStringLiteral("нашёл"), QStringLiteral("оставил"), QStringLiteral("закрыл"), QStringLiteral("заметил"),
    QStringLiteral("забыл"), QStringLiteral("прочитал"), QStringLiteral("ждал"), QStringLiteral("тронул")};
const std::vector<QString> kRussianLinks = {
    QStringLiteral("возле"), QStringLiteral("за"), QStringLiteral("через"), QStringLiteral("под"),
    QStringLiteral("вдоль"), QStringLiteral("внутри"), QStringLiteral("у самого")};
const std::vector<QString> kRussianTails = {
    QStringLiteral("и ничего не сказал"), QStringLiteral("как будто это было важно"),
    QStringLiteral("без единого слова"), QStringLiteral("очень долго"), QStringLiteral("ещё раз"),
    QStringLiteral("перед рассветом"), QStringLiteral("пока били часы"), QStringLiteral("и отвернулся")};

// The six pools of one language. They share a type, so the initialisers below have to keep this
// order: two swapped pools would still compile and only the sentences would show it.
struct Pools
{
    const std::vector<QString> &names, &nouns, &adjectives, &verbs, &links, &tails;
};

const Pools kEnglish{kEnglishNames, kEnglishNouns, kEnglishAdjectives, kEnglishVerbs, kEnglishLinks, kEnglishTails};
const Pools kRussian{kRussianNames, kRussianNouns, kRussianAdjectives, kRussianVerbs, kRussianLinks, kRussianTails};

// The application's own counter, so the length prose() aims at is measured in the same words as
// the rest of the program counts.
qint64 countWords(const QString &text)
{
    return wordCount(text);
}

// Composes text in one language. It keeps no state between calls except in the caller's random
// generator, which it holds by reference and which has to outlive it.
class ProseWriter
{
public:
    ProseWriter(std::mt19937 &random, bool russian, bool markupWithSlips)
        : m_random(random), m_pools(russian ? kRussian : kEnglish), m_russian(russian),
          m_markupWithSlips(markupWithSlips) {}

    // Adds whole paragraphs until the count reaches words, so the text usually runs over by part
    // of a paragraph. A target of 1 still gives a full paragraph, and zero or less gives an empty
    // string.
    QString prose(qint64 words)
    {
        QString text;
        text.reserve(int(words * 7));
        qint64 written = 0;
        bool breakUsed = false;
        while (written < words) {
            QString paragraph = this->paragraph();
            written += countWords(paragraph);
            if (!text.isEmpty())
                text += QStringLiteral("\n\n");
            text += paragraph;
            // A text of more than 400 words gets one scene break, after the paragraph that takes
            // it past the middle: for 1,000 words, the first to bring the count above 500.
            if (!breakUsed && written > words / 2 && words > 400) {
                text += QStringLiteral("\n\n* * *");
                // The break does not pass through countWords, so its three asterisks are added by
                // hand.
                written += 3;
                breakUsed = true;
            }
        }
        return text;
    }

private:
    // A number from 0 to n - 1. n has to be at least 1, as the distribution needs a lower bound no
    // greater than its upper one; so pick() must not be given an empty pool.
    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_random); }
    bool chance(int percent) { return below(100) < percent; }
    const QString &pick(const std::vector<QString> &pool) { return pool[size_t(below(int(pool.size())))]; }

    // A single roll decides: 0 to 5 gives italics (6%), 6 to 8 bold (3%), and the other 91% leave
    // the word plain.
    QString emphasised(const QString &word)
    {
        const int roll = below(100);
        if (roll < 6)
            return QLatin1Char('*') + word + QLatin1Char('*');
        if (roll < 9)
            return QStringLiteral("**") + word + QStringLiteral("**");
        return word;
    }

    // Joins name, verb, adjective and noun, then perhaps a second place and a tail, as in "Anna
    // opened the cold letter near the old bridge once again."
    QString sentence()
    {
        QString s = pick(m_pools.names) + QLatin1Char(' ') + pick(m_pools.verbs) + QLatin1Char(' ');
        if (!m_russian)
            s += QStringLiteral("the ");
        s += emphasised(pick(m_pools.adjectives)) + QLatin1Char(' ') + pick(m_pools.nouns);
        // Six sentences in ten get a second phrase, and three in ten of those a comma before it,
        // about 18% of all sentences.
        if (chance(60)) {
            s += (chance(30) ? QStringLiteral(", ") : QStringLiteral(" ")) + pick(m_pools.links) + QLatin1Char(' ');
            s += pick(m_pools.adjectives) + QLatin1Char(' ') + emphasised(pick(m_pools.nouns));
        }
        if (chance(40))
            s += QLatin1Char(' ') + pick(m_pools.tails);
        // Some names begin in lower case, such as "the captain". The name comes first and is not
        // emphasised, so the first character is a letter and not an asterisk.
        s[0] = s[0].toUpper();
        // Of twenty rolls, one each gives an exclamation mark, a question mark and an ellipsis,
        // and seventeen a full stop. Each mark is a single QChar, which unfinished() relies on.
        const int end = below(20);
        s += end == 0 ? QStringLiteral("!") : end == 1 ? QStringLiteral("?") : end == 2 ? QStringLiteral("…")
                                                                                     : QStringLiteral(".");
        return s;
    }

    // A sentence whose first word is written twice: "The the captain ...".
    QString doubledStart()
    {
        // There is always a space to find, since sentence() puts one after the name. The rest is
        // taken from that space on, so "Mr Hale" becomes "Mr mr Hale".
        const QString s = sentence();
        const QString first = s.left(s.indexOf(QLatin1Char(' ')));
        return first + QLatin1Char(' ') + first.toLower() + s.mid(first.size());
    }

    // A sentence without its closing mark.
    QString unfinished()
    {
        QString s = sentence();
        // Removes exactly one QChar, which takes off the ellipsis too because it is one character
        // and not three dots.
        s.chop(1);
        return s;
    }

    // A paragraph with markup and a slip right beside it.
    QString formatted()
    {
        // Five forms with equal odds: a callout, an aligned paragraph, coloured text, a link and a
        // table.
        switch (below(5)) {
        case 0:
            return QStringLiteral("> [!IMPORTANT]\n> ") + doubledStart() + QLatin1Char(' ') + sentence();
        case 1:
            return (below(2) ? QStringLiteral("<!-- zembra-align:center -->") : QStringLiteral("<!-- zembra-align:right -->"))
                + doubledStart() + QLatin1Char(' ') + sentence();
        case 2: {
            const bool colour = below(2);
            const QString kind = colour ? QStringLiteral("color") : QStringLiteral("background");
            // The slips are the space left before the full stop, just after the closing marker,
            // and the two spaces before the next sentence. Both arg() calls fill kind into their
            // own literal, so the opening and closing markers match.
            return sentence() + QStringLiteral(" <!-- zembra-%1:%2 -->").arg(kind, colour ? QStringLiteral("#B3261E") : QStringLiteral("#FFF59D"))
                + unfinished() + QStringLiteral("<!-- /zembra-%1 --> .").arg(kind) + QStringLiteral("  ") + sentence();
        }
        case 3:
            // The sentence loses its own mark so that the full stop can follow the link, with a
            // stray space before it.
            return unfinished() + QStringLiteral(", [%1](https://example.org/%2) .").arg(pick(m_pools.nouns)).arg(below(1000));
        default: {
            // Picked once and used twice in the row below, so that the cell holds a doubled word;
            // two picks would mostly give two different words.
            const QString adjective = pick(m_pools.adjectives);
            return QStringLiteral("| %1 | %2 |\n| :--- | :--- |\n| %3 %3 %4 | %5 |")
                .arg(pick(m_pools.names), pick(m_pools.nouns), adjective, pick(m_pools.nouns), pick(m_pools.names));
        }
        }
    }

    QString paragraph()
    {
        // One paragraph in eight. The flag is tested first, so with markup off no number is drawn
        // here and the random sequence is not spent on it.
        if (m_markupWithSlips && below(8) == 0)
            return formatted();
        // One roll sets the kind: 0 to 14 is dialogue (15%), 15 to 17 a quotation (3%), and the
        // rest is plain prose.
        const int kind = below(100);
        if (kind < 15) { // dialogue
            QString line = sentence();
            if (m_russian)
                return QStringLiteral("— ") + line + QStringLiteral(" — сказал ") + pick(m_pools.names) + QLatin1Char('.');
            return QStringLiteral("“") + line + QStringLiteral("” said ") + pick(m_pools.names) + QLatin1Char('.');
        }
        QString text;
        // Three to eight sentences.
        const int sentences = 3 + below(6);
        for (int i = 0; i < sentences; ++i) {
            if (i)
                text += QLatin1Char(' ');
            text += sentence();
        }
        // One marker is enough for the whole quotation, because the sentences are joined by spaces
        // and hold no line break.
        if (kind < 18)
            return QStringLiteral("> ") + text;
        return text;
    }

    std::mt19937 &m_random;
    const Pools &m_pools;
    bool m_russian;
    bool m_markupWithSlips;
};

// Sets PRAGMA synchronous for the life of the object: the generator writes
// hundreds of small transactions and needs no durability while it does.
class FastWrites
{
public:
    // The old setting is read in the initialiser list, before the body switches it off; the
    // destructor needs it to put back what the connection had.
    explicit FastWrites(SQLite::Database &db)
        : m_db(db), m_old(db.execAndGet("PRAGMA synchronous").getInt())
    {
        m_db.exec("PRAGMA synchronous = OFF");
    }
    ~FastWrites() { m_db.exec("PRAGMA synchronous = " + std::to_string(m_old)); }

private:
    // Held by reference, so the database has to stay open until this object is gone.
    SQLite::Database &m_db;
    int m_old;
};

// Stores the images and adds a reference to each at the end of one scene. Some
// images lack alternative text, a caption or rights, and a few are too small
// for print, so the checks have something to report.
void addImages(ProjectDatabase &db, const BookOptions &options, std::mt19937 &random, GeneratedBook &book)
{
    // Besides saving work, this keeps the code below from dividing by zero images and from taking
    // 1 off an empty list's size.
    if (options.images <= 0 || book.sceneIds.empty())
        return;
    // Fills the buffer with noise, four bytes at a time. The last copy is cut to what is left: 10
    // bytes are written as 4, 4 and 2.
    auto bytes = [&random](qint64 size) {
        QByteArray data(size, Qt::Uninitialized);
        for (qint64 i = 0; i < size; i += 4) {
            // mt19937 yields 32-bit values in a wider result type.
            const auto word = static_cast<quint32>(random());
            std::memcpy(data.data() + i, &word, size_t(std::min<qint64>(4, size - i)));
        }
        return data;
    };
    // Spreads the images over the book: 100 images in 1,900 scenes go to every 19th scene. With
    // more images than scenes the step is 1 and the index is held at the last scene, so 5 images
    // in 3 scenes go to scenes 0, 1, 2, 2 and 2.
    const size_t step = std::max<size_t>(1, book.sceneIds.size() / size_t(options.images));
    for (int i = 0; i < options.images; ++i) {
        // Leaves the text out whenever i is a multiple of every: alternative text for images 0, 4
        // and 8, captions for 0, 3 and 6, rights for 0, 5 and 10. Image 0 lacks all three.
        const auto text = [i](const char *kind, int every) {
            return i % every == 0 ? std::nullopt : std::optional<QString>(QStringLiteral("%1 %2").arg(QLatin1String(kind)).arg(i + 1));
        };
        // The last of every ten images, so a book with fewer than ten has no small one.
        const bool small = i % 10 == 9;
        const qint64 id = db.createImage(QStringLiteral("Figure %1").arg(i + 1), QStringLiteral("image/png"),
                                         bytes(options.imageBytes), bytes(options.imageBytes / 64),
                                         small ? 800 : 3000, small ? 600 : 2000, text("Alt", 4), text("Caption", 3),
                                         text("Rights", 5), i == 0);
        book.imageIds.push_back(id);
        const size_t scene = std::min(book.sceneIds.size() - 1, size_t(i) * step);
        const qint64 versionId = book.sceneVersionIds[scene];
        // The content is read again for each image, so that several references in one scene add up
        // instead of replacing one another.
        const QString content = db.getVersion(versionId)->content + QStringLiteral("\n\n![Figure %1](zembra-image:%2)").arg(i + 1).arg(id);
        // Rewrites the version under its own id, so the ids in book.sceneVersionIds stay valid.
        db.updateVersionContent(content, versionId);
    }
}

} // namespace

QString generateProse(std::mt19937 &random, qint64 words, bool russian, bool markupWithSlips)
{
    return ProseWriter(random, russian, markupWithSlips).prose(words);
}

namespace {

// The quick run of the benchmarks (ZEMBRA_BENCH_SMOKE, set by scripts/bench
// --smoke) only shows that each still works: its books are small.
BookOptions smokeSized(BookOptions options)
{
    // Unset, empty or beginning with 0 means a full run, the same test as smokeRun() makes.
    const char *smoke = std::getenv("ZEMBRA_BENCH_SMOKE");
    if (!smoke || !*smoke || *smoke == '0')
        return options;
    // Only upper limits: a smaller book stays as it is. The numbers of chapters and scenes are
    // kept, and since each scene gets at least one paragraph, a book of many scenes can end well
    // above this total.
    options.totalWords = std::min<qint64>(options.totalWords, 20'000);
    options.imageBytes = std::min<qint64>(options.imageBytes, 64 * 1024);
    return options;
}

} // namespace

GeneratedBook generateBook(ProjectDatabase &db, const BookOptions &wanted)
{
    const BookOptions options = smokeSized(wanted);
    std::mt19937 random(options.seed);
    GeneratedBook book;
    // Stands before the first write so that it covers the whole generation, and ends with this
    // function, before generateBookFile closes the database.
    FastWrites fast(db.database());
    db.initializeProject(options.title, options.halfRussian ? QStringLiteral("ru") : QStringLiteral("en"),
                         WritingMood::novel);

    // Widened before the multiplication, so that the product is not limited to the range of int.
    const qint64 scenes = qint64(options.chapters) * options.scenesPerChapter;
    qint64 remaining = options.totalWords;
    for (int c = 0; c < options.chapters; ++c) {
        // The count starts at 0, so the second, fourth and later even chapters are Russian and the
        // first is English.
        const bool russian = options.halfRussian && c % 2 == 1;
        const QString title = russian ? QStringLiteral("Глава %1").arg(c + 1) : QStringLiteral("Chapter %1").arg(c + 1);
        const qint64 chapter = db.createNode(title, BookNodeType::chapter, {.status = BookNodeStatus::drafting});
        book.chapterIds.push_back(chapter);
        for (int s = 0; s < options.scenesPerChapter; ++s) {
            // Scenes finished so far. The scenes left, scenes - index, include this one and so
            // never reach 0. For 1,000 words in 4 scenes the first aims at 250; if it comes to
            // 280, the next aims at 720 / 3 = 240.
            const qint64 index = qint64(c) * options.scenesPerChapter + s;
            // Spread the words left over the scenes left, so the total lands
            // near the target whatever the paragraphs add up to.
            const qint64 target = std::max<qint64>(1, remaining / (scenes - index));
            const QString text = generateProse(random, target, russian, options.markupWithSlips);
            const QString sceneTitle = russian ? QStringLiteral("Сцена %1").arg(s + 1)
                                               : QStringLiteral("Scene %1").arg(s + 1);
            const qint64 scene = db.createNode(sceneTitle, BookNodeType::scene,
                                               {.parentId = chapter, .status = BookNodeStatus::drafting});
            const qint64 version = db.createVersion(text, QStringLiteral("Draft"), scene);
            // Read back so that the totals and the words left follow the counts stored in the
            // database, not the running count prose() kept.
            const NodeVersion stored = *db.getVersion(version);
            // This can fall below zero when paragraphs overrun; the target is then held at 1, and
            // each scene left still gets a paragraph.
            remaining -= stored.wordCount;
            book.totalWords += stored.wordCount;
            book.totalCharacters += stored.characterCount;
            // The three lists grow together: the same index means the same scene in each, which
            // addImages relies on.
            book.sceneIds.push_back(scene);
            book.sceneVersionIds.push_back(version);
            book.sceneIsRussian.push_back(russian);
        }
    }
    // Runs after the totals are added up, so these do not include the image references.
    addImages(db, options, random, book);
    return book;
}

// Closes the database before returning, so the caller can open the file itself and use the
// returned ids in it.
GeneratedBook generateBookFile(const QString &path, const BookOptions &options)
{
    ProjectDatabase db(path);
    GeneratedBook book = generateBook(db, options);
    db.close();
    return book;
}

// Each initialiser uses the one before: dir gives the path, and db has to be open before
// generateBook fills it. The members therefore have to be declared in the order dir, db, book.
GeneratedProject::GeneratedProject(const BookOptions &options)
    : db(std::make_unique<ProjectDatabase>(dir.filePath(QStringLiteral("book.zembra"))))
    , book(generateBook(*db, options))
{
}

} // namespace zembra::bench
