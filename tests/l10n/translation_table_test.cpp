// The translation table is complete: every key has a Russian value, and every
// English text that the code hands to the lookup or to a translating widget
// is a key of the table (or one of the few texts deliberately left English).
#include "l10n/app_localizations.h"
#include "l10n/translation_table.h"
#include "localization_scope_guard.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>
#include <map>

using namespace zembra;

namespace {

// Texts the screens pass through the lookup that stay English in Russian.
const QSet<QString> keptEnglish{
    QStringLiteral("DOCX"),      QStringLiteral("EPUB"),
    QStringLiteral("PDF"),       QStringLiteral("Destination"),
    QStringLiteral("Insert"),    QStringLiteral("Search manuscript"),
    QStringLiteral("Translate"), QStringLiteral("tokens"),
    QStringLiteral("Describe the beat, reveal, conflict, or change."),
};

// Russian values that are names and stay as they are.
const QSet<QString> untranslatedNames{QStringLiteral("Markdown")};

// The calls that take an English text, and which argument holds it.
const std::map<QString, int> textArgument{
    {QStringLiteral("uiText"), 0},          {QStringLiteral("uiTemplate"), 0},
    {QStringLiteral("uiKey"), 0},           {QStringLiteral("LocalizedText"), 0},
    {QStringLiteral("LocalizedButton"), 0}, {QStringLiteral("setEnglishText"), 0},
    {QStringLiteral("setEnglishTooltip"), 0}, {QStringLiteral("Tooltip::attach"), 1},
    {QStringLiteral("IconButton"), 1},
};

struct FoundText {
    QString text;
    QString where;
};

// Reads one C++ string literal starting at `at` (the opening quote); answers
// its text and moves `at` past the closing quote.
QString readLiteral(const QString &source, qsizetype &at)
{
    QString text;
    for (++at; at < source.size() && source[at] != u'"'; ++at) {
        if (source[at] == u'\\' && at + 1 < source.size()) {
            const QChar escaped = source[++at];
            text += escaped == u'n' ? QChar(u'\n') : escaped == u't' ? QChar(u'\t') : escaped;
        } else {
            text += source[at];
        }
    }
    ++at;
    return text;
}

void skipSpace(const QString &source, qsizetype &at)
{
    while (at < source.size() && source[at].isSpace())
        ++at;
}

// The argument at `at` when it is nothing but a string literal (optionally
// wrapped in QStringLiteral, QString::fromUtf8 and the like, or written u""_s;
// adjacent literals join); none when it is anything else.
std::optional<QString> literalArgument(const QString &source, qsizetype at)
{
    static const QRegularExpression wrapper(QStringLiteral(
        "\\G(?:QStringLiteral|QString::fromUtf8|QString::fromLatin1|QLatin1String|QLatin1StringView|"
        "QStringView|QString|uiKey)\\s*\\("));
    skipSpace(source, at);
    int wrapped = 0;
    for (auto match = wrapper.match(source, at); match.hasMatch(); match = wrapper.match(source, at)) {
        at = match.capturedEnd();
        ++wrapped;
        skipSpace(source, at);
    }
    QString text;
    bool any = false;
    while (at < source.size()) {
        if (source.mid(at, 2) == QLatin1String("u\"") || source.mid(at, 3) == QLatin1String("u8\""))
            at = source.indexOf(u'"', at);
        if (at < 0 || source[at] != u'"')
            break;
        text += readLiteral(source, at);
        any = true;
        if (source.mid(at, 2) == QLatin1String("_s"))
            at += 2;
        skipSpace(source, at);
    }
    if (!any)
        return std::nullopt;
    for (; wrapped > 0; --wrapped) {
        if (at >= source.size() || source[at] != u')')
            return std::nullopt;
        ++at;
        skipSpace(source, at);
    }
    if (at >= source.size() || (source[at] != u',' && source[at] != u')'))
        return std::nullopt;
    return text;
}

// Where argument `index` of the call whose "(" is at `open` begins.
std::optional<qsizetype> argumentStart(const QString &source, qsizetype open, int index)
{
    qsizetype at = open + 1;
    int depth = 0;
    for (int seen = 0; seen < index && at < source.size(); ++at) {
        const QChar c = source[at];
        if (c == u'"') {
            readLiteral(source, at);
            --at;
        } else if (c == u'(' || c == u'{' || c == u'[') {
            ++depth;
        } else if (c == u')' || c == u'}' || c == u']') {
            if (depth-- == 0)
                return std::nullopt;
        } else if (c == u',' && depth == 0) {
            ++seen;
        }
    }
    return at < source.size() ? std::optional(at) : std::nullopt;
}

std::vector<FoundText> englishTextsIn(const QString &source, const QString &where)
{
    // A call, or a variable constructed with arguments ("LocalizedButton ok(...)").
    static const QRegularExpression call([] {
        QStringList names;
        for (const auto &[name, index] : textArgument)
            names << QRegularExpression::escape(name);
        return QStringLiteral("(?<![\\w:])(%1)(?:\\s+[A-Za-z_]\\w*)?\\s*\\(").arg(names.join(u'|'));
    }());
    std::vector<FoundText> found;
    for (auto it = call.globalMatch(source); it.hasNext();) {
        const auto match = it.next();
        const auto known = textArgument.find(match.captured(1));
        const auto start = argumentStart(source, match.capturedEnd() - 1, known->second);
        if (!start)
            continue;
        if (auto text = literalArgument(source, *start)) {
            const int line = int(source.left(match.capturedStart()).count(u'\n')) + 1;
            found.push_back({*text, where + u':' + QString::number(line)});
        }
    }
    return found;
}

QString repositoryRoot()
{
    // This file lies in tests/l10n/ of the repository.
    return QFileInfo(QStringLiteral(__FILE__)).absoluteDir().absoluteFilePath(QStringLiteral("../.."));
}

std::vector<FoundText> englishTextsOfTheCode()
{
    std::vector<FoundText> found;
    const QString root = repositoryRoot();
    for (const char *folder : {"src", "tools/screens", "host"}) {
        QDirIterator files(root + u'/' + QLatin1String(folder), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                           QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            if (path.endsWith(QLatin1String("/translation_table.cpp")))
                continue;
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const auto texts = englishTextsIn(QString::fromUtf8(file.readAll()), path.mid(root.size() + 1));
            found.insert(found.end(), texts.begin(), texts.end());
        }
    }
    return found;
}

bool hasCyrillic(const QString &text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) {
        return c.unicode() >= 0x0400 && c.unicode() <= 0x04FF;
    });
}

QStringList placeholders(const QString &text)
{
    static const QRegularExpression placeholder(QStringLiteral("\\{\\w+\\}"));
    QStringList names;
    for (auto it = placeholder.globalMatch(text); it.hasNext();)
        names << it.next().captured();
    names.sort();
    return names;
}

} // namespace

TEST(TranslationTable, everyKeyHasARussianValueThatKeepsItsShape)
{
    const auto table = translationTable();
    EXPECT_EQ(table.size(), 1008u);
    QSet<QString> keys;
    for (const TranslationRow &row : table) {
        const QString english = QString::fromUtf8(row.english);
        const QString russian = QString::fromUtf8(row.russian);
        EXPECT_FALSE(keys.contains(english)) << "twice: " << row.english;
        keys.insert(english);
        EXPECT_FALSE(english.isEmpty());
        EXPECT_TRUE(hasCyrillic(russian) || untranslatedNames.contains(russian))
            << row.english << " -> " << row.russian;
        // Placeholders are filled after translation, so each must survive.
        EXPECT_EQ(placeholders(english), placeholders(russian)) << row.english;
        // Fragments are joined with numbers and names: their edges matter.
        EXPECT_EQ(english.endsWith(u' '), russian.endsWith(u' ')) << row.english;
        EXPECT_EQ(english.trimmed() == english, russian.trimmed() == russian) << row.english;
        EXPECT_EQ(english.front().isLower(), russian.front().isLower()) << row.english;
        // The lookup finds the row.
        const QString *found = russianTranslation(english);
        ASSERT_NE(found, nullptr) << row.english;
        EXPECT_EQ(*found, russian);
    }
    // The texts left English are not keys.
    for (const QString &text : keptEnglish)
        EXPECT_EQ(russianTranslation(text), nullptr) << text.toStdString();
}

TEST(TranslationTable, everyTextTheCodeShowsIsAKey)
{
    const auto texts = englishTextsOfTheCode();
    // The sample page alone shows several dozen; far fewer means the scan
    // lost its way.
    ASSERT_GT(texts.size(), 30u);
    for (const FoundText &found : texts) {
        if (found.text.isEmpty() || keptEnglish.contains(found.text))
            continue;
        EXPECT_NE(russianTranslation(found.text), nullptr)
            << found.where.toStdString() << ": \"" << found.text.toStdString()
            << "\" has no Russian translation";
    }
}

TEST(TranslationTable, scanFindsTheTextsOfEveryCallForm)
{
    const QString source = QStringLiteral(R"cpp(
        auto *a = new LocalizedText(QStringLiteral("One"), this);
        LocalizedButton b(u"Two"_s, ButtonKind::filled);
        label->setEnglishText("Thr" "ee");
        Tooltip::attach(widget, QStringLiteral("Four"));
        auto *c = new IconButton(QStringLiteral("close"), QStringLiteral("Five"), {});
        const char *names[] = {uiKey("Six"), uiKey("Seven, with \"quotes\"")};
        title->setText(uiText(QStringLiteral("Eight")));
        uiTemplate(QStringLiteral("Nine {count}"), {{u"count"_s, n}});
        button->setEnglishTooltip(u"Ten"_s);
        // Not literal texts: nothing to check.
        new LocalizedText(name, this);
        new LocalizedText(flag ? QStringLiteral("x") : QStringLiteral("y"));
        uiText(QStringLiteral("a") + suffix);
        IconButton(const QString &iconName, const QString &englishTooltip);
        )cpp");
    QStringList texts;
    for (const FoundText &found : englishTextsIn(source, QStringLiteral("sample")))
        texts << found.text;
    EXPECT_EQ(texts, (QStringList{QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three"),
                                  QStringLiteral("Four"), QStringLiteral("Five"), QStringLiteral("Six"),
                                  QStringLiteral("Seven, with \"quotes\""), QStringLiteral("Eight"),
                                  QStringLiteral("Nine {count}"), QStringLiteral("Ten")}));
}

TEST(TranslationTable, quotedRussianRowsAreExact)
{
    const AppLocalizations russian(QStringLiteral("ru"));
    const std::pair<const char *, const char *> rows[] = {
        {"Model default", "По умолчанию модели"},
        {"None", "Без рассуждения"},
        {"Make default", "Сделать основной"},
        {"Settings…", "Настройки…"},
        {"Earlier backup", "Старая резервная копия"},
        {"Compact · 1.20", "Компактный · 1.20"},
        {"None - 0 px", "Нет - 0 px"},
        {"Demo - The Queen of Spades", "Демо - Пиковая дама"},
        {"Untitled article collection", "Сборник статей без названия"},
        {"Draft 1", "Черновик 1"},
        {"easy", "легко"},
    };
    for (const auto &[english, expected] : rows)
        EXPECT_EQ(russian.text(QString::fromUtf8(english)), QString::fromUtf8(expected)) << english;
}
