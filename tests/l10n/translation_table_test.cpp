// The translation table is complete: every key has a Russian value, and every
// English text that the code hands to the lookup, a translating widget, the
// message bar or a dialog is a key of the table (or one of the few texts
// deliberately left English). A literal joined to something else before it is
// translated would reach the screen in English, so that fails too.
#include "l10n/app_localizations.h"
#include "l10n/translation_table.h"
#include "localization_scope_guard.h"
#include "support/source_path.h"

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

// The calls that take an English text, and which arguments hold one: the
// lookup, the translating widgets, the interface-text value, the message bar
// (and the callbacks that lead to it) and the questions of the dialogs.
const std::map<QString, std::vector<int>> textArguments{
    {QStringLiteral("uiText"), {0}},
    {QStringLiteral("uiTemplate"), {0}},
    {QStringLiteral("uiKey"), {0}},
    {QStringLiteral("UiText"), {0}},
    {QStringLiteral("LocalizedText"), {0}},
    {QStringLiteral("LocalizedButton"), {0}},
    {QStringLiteral("setEnglishText"), {0}},
    {QStringLiteral("setEnglishTooltip"), {0}},
    {QStringLiteral("Tooltip::attach"), {1}},
    {QStringLiteral("IconButton"), {1}},
    {QStringLiteral("showMessage"), {0}},
    {QStringLiteral("_showMessage"), {0}},
    {QStringLiteral("choose"), {0, 1}},
    {QStringLiteral("askText"), {0, 1, 3}},
    {QStringLiteral("chooseEntry"), {0}},
    {QStringLiteral("PromptAction"), {0}},
    {QStringLiteral("ai_dialog::cancelAndConfirm"), {3}},
};

// The questions of the dialogs are often built in a variable first: for these
// calls a variable argument is followed back to where it was given its text.
const QSet<QString> questionCalls{QStringLiteral("choose"), QStringLiteral("askText")};

struct FoundText {
    QString text;
    QString where;
    // The literal is only the start of the argument: it is joined to more
    // text before the lookup sees it.
    bool composed = false;
};

struct LiteralArgument {
    QString text;
    bool composed = false;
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

// The argument at `at` when it is a string literal (optionally wrapped in
// QStringLiteral, QString::fromUtf8 and the like, or written u""_s; adjacent
// literals join), alone or followed by "+"; none when it is anything else.
std::optional<LiteralArgument> literalArgument(const QString &source, qsizetype at)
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
    if (at < source.size() && source[at] == u'+')
        return LiteralArgument{text, true};
    if (at >= source.size() || (source[at] != u',' && source[at] != u')' && source[at] != u'}'))
        return std::nullopt;
    return LiteralArgument{text, false};
}

// The text a variable argument at `at` was given where it was declared
// before `before` ("const QString question = QStringLiteral(...) + name;").
std::optional<LiteralArgument> variableArgument(const QString &source, qsizetype at, qsizetype before)
{
    static const QRegularExpression identifier(QStringLiteral("\\G\\s*([A-Za-z_]\\w*)\\s*[,)]"));
    const auto name = identifier.match(source, at);
    if (!name.hasMatch())
        return std::nullopt;
    const QRegularExpression declaration(
        QStringLiteral("\\b(?:QString|UiText)\\s+%1\\s*=").arg(QRegularExpression::escape(name.captured(1))));
    qsizetype found = -1;
    for (auto it = declaration.globalMatch(source.left(before)); it.hasNext();)
        found = it.next().capturedEnd();
    if (found < 0)
        return std::nullopt;
    return literalArgument(source, found);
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
    // A call, a variable constructed with arguments ("LocalizedButton ok(...)")
    // or a value built in braces ("PromptAction{...}").
    static const QRegularExpression call([] {
        QStringList names;
        for (const auto &[name, indexes] : textArguments)
            names << QRegularExpression::escape(name);
        return QStringLiteral("(?<![\\w:])(%1)(?:\\s+[A-Za-z_]\\w*)?\\s*[({]").arg(names.join(u'|'));
    }());
    // The label of a dialog's answer button: {QStringLiteral("Cancel"), PromptActionKind::text, ...}.
    static const QRegularExpression promptAction(
        QStringLiteral("(?<!PromptAction)\\{(?=[^{}]*,\\s*PromptActionKind::)"));
    std::vector<FoundText> found;
    const auto lineOf = [&](qsizetype at) {
        return where + u':' + QString::number(source.left(at).count(u'\n') + 1);
    };
    for (auto it = call.globalMatch(source); it.hasNext();) {
        const auto match = it.next();
        for (const int index : textArguments.at(match.captured(1))) {
            const auto start = argumentStart(source, match.capturedEnd() - 1, index);
            if (!start)
                continue;
            auto literal = literalArgument(source, *start);
            if (!literal && questionCalls.contains(match.captured(1)))
                literal = variableArgument(source, *start, match.capturedStart());
            if (literal)
                found.push_back({literal->text, lineOf(match.capturedStart()), literal->composed});
        }
    }
    for (auto it = promptAction.globalMatch(source); it.hasNext();) {
        const auto match = it.next();
        if (auto literal = literalArgument(source, match.capturedEnd()))
            found.push_back({literal->text, lineOf(match.capturedStart()), literal->composed});
    }
    return found;
}

QString repositoryRoot()
{
    // This file lies in tests/l10n/ of the repository.
    return QFileInfo(zembra::testing::sourceFilePath(__FILE__)).absoluteDir().absoluteFilePath(QStringLiteral("../.."));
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
    EXPECT_EQ(table.size(), 1133u);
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
        EXPECT_FALSE(found.composed) << found.where.toStdString() << ": \"" << found.text.toStdString()
                                     << "\" is joined to more text before it is translated; translate the "
                                        "fixed part first (UiText(\"...\") + value)";
        if (found.composed || found.text.isEmpty() || keptEnglish.contains(found.text))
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
        state->showMessage(QStringLiteral("Eleven"));
        _showMessage(UiText("Twelve") + error);
        co_await _prompts.choose(QStringLiteral("Thirteen"), QStringLiteral("Fourteen"),
                                 {{QStringLiteral("Fifteen"), PromptActionKind::text, QString()}});
        actions.push_back(PromptAction{QStringLiteral("Eighteen")});
        const UiText question = UiText("Nineteen \"") + node.title + UiText("\"?");
        prompts->choose(UiText("Twenty"), question, std::move(actions));
        const QString joined = QStringLiteral("Twenty-one ") + QString::number(count);
        co_await dialogs->askText(title, joined, initial, UiText("Twenty-two"), icon);
        // Joined before the lookup: reported as composed.
        showMessage(QStringLiteral("Sixteen: ") + error);
        uiText(QStringLiteral("Seventeen ") + suffix);
        // Not literal texts: nothing to check.
        new LocalizedText(name, this);
        new LocalizedText(flag ? QStringLiteral("x") : QStringLiteral("y"));
        showMessage(UiText::verbatim(name));
        IconButton(const QString &iconName, const QString &englishTooltip);
        )cpp");
    QStringList texts;
    QStringList composed;
    for (const FoundText &found : englishTextsIn(source, QStringLiteral("sample")))
        (found.composed ? composed : texts) << found.text;
    EXPECT_EQ(texts, (QStringList{QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three"),
                                  QStringLiteral("Four"), QStringLiteral("Five"), QStringLiteral("Six"),
                                  QStringLiteral("Seven, with \"quotes\""), QStringLiteral("Eight"),
                                  QStringLiteral("Nine {count}"), QStringLiteral("Ten"), QStringLiteral("Eleven"),
                                  QStringLiteral("Twelve"), QStringLiteral("Thirteen"),
                                  QStringLiteral("Fourteen"), QStringLiteral("Eighteen"),
                                  QStringLiteral("Nineteen \""), QStringLiteral("\"?"), QStringLiteral("Twenty"),
                                  QStringLiteral("Twenty-two"), QStringLiteral("Fifteen")}));
    EXPECT_EQ(composed, (QStringList{QStringLiteral("Twenty-one "), QStringLiteral("Sixteen: "),
                                     QStringLiteral("Seventeen ")}));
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
