// The translation table is complete: every key has a Russian value, and every
// English text that the code hands to the lookup, a translating widget, the
// message bar or a dialog is a key of the table (or one of the few texts
// deliberately left English). A literal joined to something else before it is
// translated would reach the screen in English, so that fails too.
#include "l10n/app_localizations.h"
#include "l10n/plural.h"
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
#include <vector>

using namespace zembra;

namespace {

// Texts the screens pass through the lookup that stay English in Russian
// wherever they are shown.
const QSet<QString> keptEnglish = [] {
    QSet<QString> texts;
    for (const KeptEnglishText &kept : keptEnglishTexts())
        if (kept.where[0] == '\0' && kept.text[0] != '\0')
            texts << QString::fromUtf8(kept.text);
    return texts;
}();

// Texts the number patterns translate once their numbers are filled in.
const QSet<QString> byNumberPatterns{QStringLiteral("%1 of %2 required items complete")};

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
    {QStringLiteral("UiText::withValues"), {0}},
    {QStringLiteral("LocalizedText"), {0}},
    {QStringLiteral("LocalizedButton"), {0}},
    {QStringLiteral("setEnglishText"), {0}},
    {QStringLiteral("setEnglishTooltip"), {0}},
    {QStringLiteral("addLocalizedItem"), {1}},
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

// The source files under folders of the repository, by their whole paths.
QStringList sourceFiles(const std::vector<const char *> &folders,
                        const QStringList &patterns = {QStringLiteral("*.cpp"), QStringLiteral("*.h")})
{
    QStringList paths;
    const QString root = repositoryRoot();
    for (const char *folder : folders) {
        QDirIterator it(root + u'/' + QLatin1String(folder), patterns, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            paths << it.next();
    }
    return paths;
}

QString readSource(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

std::vector<FoundText> englishTextsOfTheCode()
{
    std::vector<FoundText> found;
    const QString root = repositoryRoot();
    for (const QString &path : sourceFiles({"src", "tools/screens", "host"})) {
        if (path.endsWith(QLatin1String("/translation_table.cpp")))
            continue;
        const auto texts = englishTextsIn(readSource(path), path.mid(root.size() + 1));
        found.insert(found.end(), texts.begin(), texts.end());
    }
    return found;
}

// Qt's own calls that put a text on the screen as it is given: a literal
// handed to one of them reaches the Russian screen in English. (The value
// is the argument holding the text; -1 is the last one.)
const std::map<QString, int> shownAsGiven{
    {QStringLiteral("QLabel"), 0},         {QStringLiteral("QCheckBox"), 0},
    {QStringLiteral("QRadioButton"), 0},   {QStringLiteral("QPushButton"), 0},
    {QStringLiteral("QGroupBox"), 0},      {QStringLiteral("setText"), 0},
    {QStringLiteral("setPlaceholderText"), 0}, {QStringLiteral("setWindowTitle"), 0},
    {QStringLiteral("setToolTip"), 0},     {QStringLiteral("setTitle"), 0},
    {QStringLiteral("setTabText"), 1},     {QStringLiteral("addTab"), -1},
    {QStringLiteral("insertTab"), -1},     {QStringLiteral("addItem"), 0},
    {QStringLiteral("drawText"), -1},      {QStringLiteral("UiText::verbatim"), 0},
};

// The calls that translate what they are given (or mark it as a key).
const QRegularExpression translatingCall(QStringLiteral(
    "(?<![\\w])(?:uiText|uiTemplate|uiKey|UiText|UiText::withValues|countedText|LocalizedText|LocalizedButton)\\s*\\("));

// Texts shown as written on purpose, with the file that shows them: the
// project-items panel of the idea map keeps its two tab names in English.
const QSet<QString> shownAsWrittenOnPurpose{
    QStringLiteral("src/features/idea_map/idea_map_project_items_panel.cpp: \"Structure\""),
    QStringLiteral("src/features/idea_map/idea_map_project_items_panel.cpp: \"Planning\""),
};

// The product's name is the same in every language.
const QSet<QString> productNames{QStringLiteral("Zembra")};

// Where the parenthesis opened at `open` closes (string literals skipped).
qsizetype closingParenthesis(const QString &source, qsizetype open)
{
    int depth = 0;
    for (qsizetype at = open; at < source.size(); ++at) {
        if (source[at] == u'"') {
            readLiteral(source, at);
            --at;
        } else if (source[at] == u'(') {
            ++depth;
        } else if (source[at] == u')' && --depth == 0) {
            return at;
        }
    }
    return source.size();
}

// Whether the literal at `at` lies inside a translating call that begins
// at or after `from`.
bool insideTranslatingCall(const QString &source, qsizetype from, qsizetype at)
{
    const QString span = source.mid(from, at - from);
    for (auto it = translatingCall.globalMatch(span); it.hasNext();) {
        const qsizetype open = from + it.next().capturedEnd() - 1;
        if (closingParenthesis(source, open) > at)
            return true;
    }
    return false;
}

struct Literal {
    QString text;
    qsizetype at = 0;  // the opening quote of the first part
    qsizetype end = 0; // just past the last part
};

// Every string literal of the source outside comments, adjacent literals
// joined ("one " "two" is one text).
std::vector<Literal> literalsOf(const QString &source)
{
    std::vector<Literal> found;
    for (qsizetype at = 0; at < source.size();) {
        const QChar c = source[at];
        if (c == u'/' && source.mid(at, 2) == QLatin1String("//")) {
            at = source.indexOf(u'\n', at);
            if (at < 0)
                break;
        } else if (c == u'/' && source.mid(at, 2) == QLatin1String("/*")) {
            at = source.indexOf(QLatin1String("*/"), at);
            if (at < 0)
                break;
            at += 2;
        } else if (c == u'\'') {
            // A character literal, '"' among them.
            at += at + 1 < source.size() && source[at + 1] == u'\\' ? 4 : 3;
        } else if (c == u'"') {
            const qsizetype start = at;
            QString text = readLiteral(source, at);
            for (;;) {
                qsizetype next = at;
                if (source.mid(next, 2) == QLatin1String("_s"))
                    next += 2;
                skipSpace(source, next);
                if (next < source.size() && source[next] == u'"') {
                    text += readLiteral(source, next);
                    at = next;
                } else {
                    break;
                }
            }
            found.push_back({text, start, at});
        } else {
            ++at;
        }
    }
    return found;
}

// Whether a literal reads as words of the interface rather than a name of
// the code (an object name, an icon, a key, a style sheet, a MIME type).
bool readsAsWords(const QString &text)
{
    static const QRegularExpression placeholders(QStringLiteral("\\{\\w+\\}|%L?[0-9]"));
    static const QRegularExpression codeMarks(QStringLiteral("[;#_/\\\\<>=\\[\\]{}@|]|::"));
    static const QRegularExpression lowerPair(QStringLiteral("[a-z]{2}"));
    static const QRegularExpression upperCamel(QStringLiteral("\\A[A-Z][a-z0-9]+(?:[A-Z][A-Za-z0-9]*)+\\z"));
    static const QRegularExpression capitalised(QStringLiteral("\\A\\W*[A-Z][a-z]"));
    static const QRegularExpression twoWords(QStringLiteral("[A-Za-z]+ [a-z]+"));
    // A word with a space at its side: a fragment joined to values (" of ").
    static const QRegularExpression fragment(QStringLiteral("(?:\\A| )[a-z]{2,}(?: |\\z)"));
    QString words = text;
    words.remove(placeholders);
    if (words.contains(codeMarks) || !words.contains(lowerPair) || upperCamel.match(words).hasMatch())
        return false;
    return capitalised.match(words).hasMatch() || twoWords.match(words).hasMatch()
           || (words.contains(u' ') && fragment.match(words).hasMatch());
}

QString lineOf(const QString &source, qsizetype at)
{
    const qsizetype start = source.lastIndexOf(u'\n', at) + 1;
    const qsizetype end = source.indexOf(u'\n', at);
    return source.mid(start, end < 0 ? -1 : end - start);
}

// Texts of the code that reach the screen without the lookup: a literal
// handed straight to one of Qt's text calls. Answers "where: text" lines.
QStringList textsShownAsGiven(const QString &source, const QString &where)
{
    static const QRegularExpression call([] {
        QStringList names;
        for (const auto &[name, index] : shownAsGiven)
            names << QRegularExpression::escape(name);
        return QStringLiteral("(?<![\\w])(%1)(?:\\s+[A-Za-z_]\\w*)?\\s*\\(").arg(names.join(u'|'));
    }());
    QStringList shown;
    const std::vector<Literal> literals = literalsOf(source);
    for (auto it = call.globalMatch(source); it.hasNext();) {
        const auto match = it.next();
        const qsizetype open = match.capturedEnd() - 1;
        // The span of the argument that holds the text.
        int index = shownAsGiven.at(match.captured(1));
        std::vector<qsizetype> commas;
        qsizetype close = -1;
        int depth = 0;
        for (qsizetype at = open + 1; at < source.size() && close < 0; ++at) {
            const QChar c = source[at];
            if (c == u'"') {
                readLiteral(source, at);
                --at;
            } else if (c == u'(' || c == u'{' || c == u'[') {
                ++depth;
            } else if (c == u')' || c == u'}' || c == u']') {
                if (depth-- == 0)
                    close = at;
            } else if (c == u',' && depth == 0) {
                commas.push_back(at);
            }
        }
        if (close < 0)
            continue;
        if (index < 0)
            index = int(commas.size());
        if (index > int(commas.size()))
            continue;
        const qsizetype from = index == 0 ? open + 1 : commas[std::size_t(index - 1)] + 1;
        const qsizetype to = index < int(commas.size()) ? commas[std::size_t(index)] : close;
        for (const Literal &literal : literals) {
            if (literal.at < from || literal.at >= to || !literal.text.contains(QRegularExpression(QStringLiteral("[A-Za-z]{2}"))))
                continue;
            if (insideTranslatingCall(source, from, literal.at))
                continue;
            if (keptEnglish.contains(literal.text) || productNames.contains(literal.text)
                || !readsAsWords(literal.text))
                continue;
            if (shownAsWrittenOnPurpose.contains(where + QStringLiteral(": \"") + literal.text + u'"'))
                continue;
            shown << where + u':' + QString::number(source.left(literal.at).count(u'\n') + 1) + QStringLiteral(": \"")
                         + literal.text + u'"';
        }
    }
    return shown;
}

// The literals of a source that read as interface words and are neither a
// key of the table nor a counted phrase: English on the Russian screen,
// whichever way they get there (joined to a number, painted, kept in a
// table of labels).
QStringList untranslatedWordsIn(const QString &source, const QString &where)
{
    QSet<QString> plurals;
    for (const PluralRow &row : pluralTable())
        plurals << QString::fromUtf8(row.englishOne) << QString::fromUtf8(row.englishOther);
    // Log lines and the errors' fixed English messages are not interface
    // texts; nor is the end of an object name.
    static const QRegularExpression notShown(QStringLiteral(
        "\\b(?:qWarning|qDebug|qCritical|qInfo|qFatal|Q_ASSERT|StateError|ArgumentError|FormatError)\\b"));
    static const QRegularExpression nameEnd(QStringLiteral("objectName(?:\\(\\))?\\s*\\+\\s*(?:QStringLiteral\\s*\\()?\\s*$"));
    QStringList found;
    for (const Literal &literal : literalsOf(source)) {
        if (!readsAsWords(literal.text) || russianTranslation(literal.text) || plurals.contains(literal.text)
            || keptEnglish.contains(literal.text) || byNumberPatterns.contains(literal.text)
            || lineOf(source, literal.at).contains(notShown)
            || source.mid(literal.at - 80, 80).contains(nameEnd))
            continue;
        found << where + u':' + QString::number(source.left(literal.at).count(u'\n') + 1) + QStringLiteral(": \"")
                     + literal.text + u'"';
    }
    return found;
}

// The screens added last: every word-like literal in their folders is a text
// of the interface.
const std::vector<const char *> wordCheckedFolders{"src/features/planning", "src/features/board", "src/features/goals",
                                                 "src/features/analytics", "src/features/publishing"};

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

// Whether the literal at `at` lies inside a call of `name` that opened in the
// few lines before it.
bool insideCallOf(const QString &source, const QRegularExpression &name, qsizetype at)
{
    const qsizetype from = std::max<qsizetype>(0, at - 600);
    for (auto it = name.globalMatch(source.mid(from, at - from)); it.hasNext();) {
        const qsizetype open = from + it.next().capturedEnd() - 1;
        if (closingParenthesis(source, open) > at)
            return true;
    }
    return false;
}

// Whether a literal puts a counted noun beside a number: a fragment that
// follows one (" words", " occurrences in ", "cards in group") or a template
// whose placeholder counts ("{count} cards", "%1 words"). Such a text takes
// one form for every number; a count goes through countedText instead.
bool buildsACount(const QString &text, bool translated)
{
    static const QString nouns = QStringLiteral(
        "(?:words?|characters?|paragraphs?|sentences?|sections?|cards?|groups?|connections?|links?|versions?|"
        "occurrences?|images?|references?|items?|notes?|tokens?|pages?|comments?|chapters?|scenes?|entries|entry|"
        "times?|uses?|matches|issues?|errors?|warnings?|backups?|days?|minutes?|hours?|books?|files?|rows?|"
        "findings?|cards selected|cards in group)");
    static const QRegularExpression fragment(QStringLiteral("\\A\\s+(?:[a-z]+\\s+)?%1\\b").arg(nouns));
    static const QRegularExpression counted(
        QStringLiteral("(?:\\{\\w+\\}|%L?[0-9])\\s+(?:[a-z]+\\s+)?%1\\b").arg(nouns));
    // A bare noun ("words") is a count's fragment when it is handed to the
    // lookup; elsewhere it may be an icon's or a key's name.
    static const QRegularExpression bare(QStringLiteral("\\A%1\\z|\\A%1 ").arg(nouns));
    return text.contains(fragment) || text.contains(counted) || (translated && text.contains(bare));
}

// Words that follow a number in one form whatever the number, in English
// and in Russian: units and signs ("5 px", "1 MB", "2 h", "10 мин"), the
// "x" of a size ("3 x 4") and the "of" between two numbers ("3 of 10").
const QSet<QString> sameForEveryNumber{
    QStringLiteral("px"), QStringLiteral("pt"), QStringLiteral("cm"), QStringLiteral("mm"), QStringLiteral("dpi"),
    QStringLiteral("B"),  QStringLiteral("KB"), QStringLiteral("MB"), QStringLiteral("GB"), QStringLiteral("ms"),
    QStringLiteral("s"),  QStringLiteral("h"),  QStringLiteral("min"), QStringLiteral("w"), QStringLiteral("x"),
    QStringLiteral("of"), QString::fromUtf8("мин"), QString::fromUtf8("ч"), QString::fromUtf8("из")};

// Templates whose placeholder before a word holds no count.
const QSet<QString> placeholderNamesSomething{
    QStringLiteral("%1 failed: %2"),             // the name of the step that failed
    QStringLiteral("{format} export"),           // the name of a file format
    QStringLiteral("Image {id} is unavailable"), // the number names the picture; no word counts it
};

// Whether the code just before a literal joins it to a number: the literal
// is added to a number made into text (QString::number(n) + " words"), with
// or without a space between (QString::number(n) + u' ' + "words").
bool joinedToANumber(const QString &source, const Literal &literal, bool leadingSpace)
{
    QString before = source.mid(std::max<qsizetype>(0, literal.at - 240), std::min<qsizetype>(literal.at, 240));
    static const QRegularExpression wrapper(QStringLiteral(
        "(?:(?:QStringLiteral|QLatin1String|QLatin1StringView|QString::fromUtf8|QString::fromLatin1|UiText::verbatim|"
        "UiText|uiText|uiKey)\\s*\\(\\s*)*(?:u8|u|L)?\\z"));
    before.remove(wrapper);
    static const QRegularExpression plus(QStringLiteral("\\+\\s*\\z"));
    if (!before.contains(plus))
        return false;
    before.remove(plus);
    static const QRegularExpression space(
        QStringLiteral("(?:u' '|' '|QLatin1Char\\s*\\(\\s*' '\\s*\\)|QChar\\s*\\(\\s*u?' '\\s*\\))\\s*\\z"));
    if (!leadingSpace) {
        if (!before.contains(space))
            return false;
        before.remove(space);
        if (!before.contains(plus))
            return false;
        before.remove(plus);
    }
    before = before.trimmed();
    if (!before.endsWith(u')'))
        return false;
    int depth = 0;
    qsizetype open = before.size() - 1;
    for (; open >= 0; --open) {
        if (before[open] == u')')
            ++depth;
        else if (before[open] == u'(' && --depth == 0)
            break;
    }
    static const QRegularExpression numberCall(
        QStringLiteral("(?:number|Number|toString|format\\w*|decimalText|size|count|length)\\s*\\z"));
    return open > 0 && before.left(open).contains(numberCall);
}

// Whether a literal joins a number to a word that takes the number's plural
// form: a template whose placeholder stands before a word ("%1 seconds",
// "{count} слов"), or a word added after a number made into text.
bool joinsANumberToAWord(const QString &source, const Literal &literal)
{
    static const QRegularExpression placed(
        QStringLiteral("(?:\\{\\w+\\}|%L?[0-9])[ \\x{00A0}]+(\\p{L}+)"));
    if (!placeholderNamesSomething.contains(literal.text)) {
        for (auto it = placed.globalMatch(literal.text); it.hasNext();) {
            if (!sameForEveryNumber.contains(it.next().captured(1)))
                return true;
        }
    }
    static const QRegularExpression fragment(QStringLiteral("\\A([ \\x{00A0}]*)(\\p{L}+)"));
    const auto word = fragment.match(literal.text);
    return word.hasMatch() && !sameForEveryNumber.contains(word.captured(2))
           && joinedToANumber(source, literal, !word.captured(1).isEmpty());
}

// The literals of a source that build a count outside the plural helper.
QStringList countsBuiltIn(const QString &source, const QString &where)
{
    static const QRegularExpression helper(QStringLiteral("(?<![\\w])countedText\\s*\\("));
    static const QRegularExpression notShown(QStringLiteral(
        "\\b(?:qWarning|qDebug|qCritical|qInfo|qFatal|Q_ASSERT|StateError|ArgumentError|FormatError)\\b"));
    // The data layer's services fail with fixed English messages of their own
    // (the AI service's time-out among them); they are shown as written.
    static const QRegularExpression dataError(QStringLiteral("\\bfail\\s*\\("));
    const bool dataLayer = where.startsWith(QLatin1String("src/data/"));
    // A style sheet's values are no words of the interface.
    static const QRegularExpression styleSheet(QStringLiteral("\\{[^}]*[\\w-]+\\s*:[^;]*;"));
    QSet<QString> rowForms;
    for (const PluralRow &row : pluralTable())
        rowForms << QString::fromUtf8(row.englishOne) << QString::fromUtf8(row.englishOther);
    QStringList found;
    for (const Literal &literal : literalsOf(source)) {
        if (rowForms.contains(literal.text) || lineOf(source, literal.at).contains(notShown)
            || (dataLayer && lineOf(source, literal.at).contains(dataError)) || literal.text.contains(styleSheet)
            || insideCallOf(source, helper, literal.at))
            continue;
        // A placeholder's name in a template's values ({u"hours"_s, hours}) is no text.
        static const QRegularExpression valueName(QStringLiteral("\\{\\s*(?:QStringLiteral\\s*\\(\\s*)?\\z"));
        const bool translated = insideTranslatingCall(source, std::max<qsizetype>(0, literal.at - 600), literal.at)
                                && !source.mid(literal.at - 40, 40).contains(valueName);
        if (!buildsACount(literal.text, translated) && !joinsANumberToAWord(source, literal))
            continue;
        found << where + u':' + QString::number(source.left(literal.at).count(u'\n') + 1) + QStringLiteral(": \"")
                     + literal.text + u'"';
    }
    return found;
}

} // namespace

TEST(TranslationTable, everyKeyHasARussianValueThatKeepsItsShape)
{
    const auto table = translationTable();
    EXPECT_EQ(table.size(), 1300u);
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

// Whether a Russian text calls AI by its English letters: "AI" as a word of
// its own or the start of a compound ("AI-правка"), not a part of a name
// ("OpenAI").
namespace {
bool saysAiInLatin(const QString &russian)
{
    static const QRegularExpression latinAi(QStringLiteral("(?<![A-Za-z])AI(?![A-Za-z])"));
    return russian.contains(latinAi);
}
} // namespace

// The Russian interface has one word for AI: ИИ, beside it or in a compound.
// A name that holds the letters (GPT, OpenAI) stays as it is.
TEST(TranslationTable, russianValuesCallAiByOneWord)
{
    EXPECT_TRUE(saysAiInLatin(QStringLiteral("AI-правка")));
    EXPECT_TRUE(saysAiInLatin(QStringLiteral("Признаки AI")));
    EXPECT_TRUE(saysAiInLatin(QStringLiteral("Ответ AI: ")));
    EXPECT_FALSE(saysAiInLatin(QStringLiteral("ИИ-анализ")));
    EXPECT_FALSE(saysAiInLatin(QStringLiteral("Настройки GPT")));
    EXPECT_FALSE(saysAiInLatin(QStringLiteral("Ключ OpenAI")));

    for (const TranslationRow &row : translationTable())
        EXPECT_FALSE(saysAiInLatin(QString::fromUtf8(row.russian))) << row.english << " -> " << row.russian;
    for (const PluralRow &row : pluralTable())
        for (const char *form : {row.russianOne, row.russianFew, row.russianMany})
            EXPECT_FALSE(saysAiInLatin(QString::fromUtf8(form))) << row.englishOther << " -> " << form;
    for (const char *name : namesInEveryLanguage())
        EXPECT_FALSE(saysAiInLatin(QString::fromUtf8(name))) << "AI is translated, not a name: " << name;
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

TEST(TranslationTable, noTextOfTheCodeReachesTheScreenWithoutTheLookup)
{
    const QString root = repositoryRoot();
    QStringList shown;
    // The host's menus have a language of their own.
    const QStringList files = sourceFiles({"src"});
    for (const QString &path : files)
        shown << textsShownAsGiven(readSource(path), path.mid(root.size() + 1));
    ASSERT_GT(files.size(), 100);
    EXPECT_TRUE(shown.isEmpty()) << "shown as written, never translated:\n" << shown.join(u'\n').toStdString();
}

TEST(TranslationTable, theNewScreensHoldNoEnglishWordsOutsideTheTable)
{
    const QString root = repositoryRoot();
    QStringList found;
    const QStringList files = sourceFiles(wordCheckedFolders);
    for (const QString &path : files)
        found << untranslatedWordsIn(readSource(path), path.mid(root.size() + 1));
    ASSERT_GT(files.size(), 40);
    EXPECT_TRUE(found.isEmpty()) << "English words without a Russian row:\n" << found.join(u'\n').toStdString();
}

TEST(TranslationTable, theWiderScanFindsTextsBuiltPaintedOrHeldAside)
{
    const QString source = QStringLiteral(R"cpp(
        auto *a = new QLabel(QStringLiteral("Shown raw"));
        painter.drawText(rect, Qt::AlignLeft, QStringLiteral("Painted raw"));
        empty->setText(hovered ? QStringLiteral("Ternary raw") : uiText(QStringLiteral("Cancel")));
        empty->setText(uiText(hovered ? QStringLiteral("Drop here") : QStringLiteral("No items")));
        title->setText(segmentText(uiKey("Whole chapter"), words));
        tabs->addTab(page, icon, QStringLiteral("Tab raw"));
        const QString count = QString::number(n) + QStringLiteral(" of ") + QString::number(total);
        const char *labels[] = {"Held aside", "person"};
        box->setText(uiText(QStringLiteral("Cancel")));
        label->setObjectName(QStringLiteral("planningNoItems"));
        setStyleSheet(QStringLiteral("QFrame#box { border: 1px solid %1; }"));
        qWarning("Board write failed: %s", text);
        // "A comment" is not a text of the screen.
        auto *b = new QLabel(QStringLiteral("0"));
        )cpp");
    QStringList shown;
    for (const QString &line : textsShownAsGiven(source, QStringLiteral("sample")))
        shown << line.section(QStringLiteral(": "), 1);
    EXPECT_EQ(shown, (QStringList{QStringLiteral("\"Shown raw\""), QStringLiteral("\"Painted raw\""),
                                  QStringLiteral("\"Ternary raw\""), QStringLiteral("\"Tab raw\"")}));
    QStringList words;
    for (const QString &line : untranslatedWordsIn(source, QStringLiteral("sample")))
        words << line.section(QStringLiteral(": "), 1);
    EXPECT_EQ(words, (QStringList{QStringLiteral("\"Shown raw\""), QStringLiteral("\"Painted raw\""),
                                  QStringLiteral("\"Ternary raw\""), QStringLiteral("\"Tab raw\""),
                                  QStringLiteral("\" of \""), QStringLiteral("\"Held aside\"")}));
}

TEST(TranslationTable, everyCountedPhraseHasItsRussianForms)
{
    QSet<QString> others;
    for (const PluralRow &row : pluralTable()) {
        const QString english[] = {QString::fromUtf8(row.englishOne), QString::fromUtf8(row.englishOther)};
        const QString russian[] = {QString::fromUtf8(row.russianOne), QString::fromUtf8(row.russianFew),
                                   QString::fromUtf8(row.russianMany)};
        EXPECT_FALSE(others.contains(english[1])) << "twice: " << row.englishOther;
        others << english[1];
        for (const QString &form : english)
            EXPECT_TRUE(form.contains(QLatin1String("{count}"))) << row.englishOther;
        for (const QString &form : russian) {
            EXPECT_TRUE(hasCyrillic(form)) << row.englishOther;
            EXPECT_EQ(placeholders(form), placeholders(english[1])) << row.englishOther;
        }
    }
    // Every counted phrase of the code has its row.
    static const QRegularExpression counted(
        QStringLiteral("(?:countedText|UiText::counted)\\([^;]*?QStringLiteral\\(\"([^\"]*)\"\\)\\s*,\\s*QStringLiteral\\(\"([^\"]*)\"\\)"));
    int calls = 0;
    for (const QString &path : sourceFiles({"src"}, {QStringLiteral("*.cpp")})) {
        const QString source = readSource(path);
        for (auto match = counted.globalMatch(source); match.hasNext();) {
            const auto found = match.next();
            ++calls;
            EXPECT_TRUE(others.contains(found.captured(2))) << path.toStdString() << ": " << found.captured(2).toStdString();
        }
    }
    EXPECT_GT(calls, 5);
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
        {"Compact · 1.20", "Компактный · 1,20"},
        {"None - 0 px", "Нет - 0 px"},
        {"Demo - The Queen of Spades", "Демо - Пиковая дама"},
        {"Untitled article collection", "Сборник статей без названия"},
        {"Draft 1", "Черновик 1"},
        {"easy", "легко"},
    };
    for (const auto &[english, expected] : rows)
        EXPECT_EQ(russian.text(QString::fromUtf8(english)), QString::fromUtf8(expected)) << english;
}

TEST(TranslationTable, everyCountIsBuiltByThePluralHelper)
{
    const QString root = repositoryRoot();
    QStringList found;
    const QStringList files = sourceFiles({"src", "host"});
    for (const QString &path : files) {
        // The pre-export check's messages and the readers' format errors are
        // fixed English texts, not texts of the interface.
        if (path.endsWith(QLatin1String("/l10n/plural.cpp")) || path.endsWith(QLatin1String("/translation_table.cpp"))
            || path.contains(QLatin1String("/src/data/checks/")) || path.contains(QLatin1String("/src/data/exchange/")))
            continue;
        found << countsBuiltIn(readSource(path), path.mid(root.size() + 1));
    }
    ASSERT_GT(files.size(), 100);
    EXPECT_TRUE(found.isEmpty()) << "counts in one form for every number:\n" << found.join(u'\n').toStdString();

    // The scan itself, on the shapes a count takes.
    const QString sample = QStringLiteral(R"cpp(
        text = QString::number(n) + QStringLiteral(" characters");
        q = UiText("Replace ") + QString::number(a) + UiText(" occurrences in ") + QString::number(b);
        auto *count = new LocalizedText(UiText::verbatim(QString::number(n) + u' ') + UiText("cards in group"));
        words->setText(QString::number(n) + u' ' + uiText(QStringLiteral("words")));
        uiTemplate(QStringLiteral("{images} images, {resolved} references resolved"), values);
        label->setText(uiText(QStringLiteral("%1 of %2 required items complete").arg(a).arg(b)));
        fine = countedText(n, QStringLiteral("{count} word"), QStringLiteral("{count} words"));
        icon = QStringLiteral("notes");
        colon = uiTemplate(QStringLiteral("Created structure items: {count}"), values);
        qWarning("%d words lost", n);
        hours = uiTemplate(QStringLiteral("{hours} h"), {{QStringLiteral("hours"), n}});
        sessions = QString::number(n) + QStringLiteral(" sessions");
        timeout = QStringLiteral("The server did not respond within %1 seconds.").arg(seconds);
        russian = QString::number(n) + QStringLiteral(" слов");
        spaced = QString::number(n) + u' ' + QStringLiteral("drafts");
        template = QStringLiteral("%L1 записей").arg(n);
        size = QString::number(kb) + QStringLiteral(" KB");
        slide = QStringLiteral("Slide %1 of %2").arg(a).arg(b);
        named = name + QStringLiteral(" (copy)");
        )cpp");
    QStringList shapes;
    for (const QString &line : countsBuiltIn(sample, QStringLiteral("sample")))
        shapes << line.section(QStringLiteral(": "), 1);
    EXPECT_EQ(shapes, (QStringList{QStringLiteral("\" characters\""), QStringLiteral("\" occurrences in \""),
                                   QStringLiteral("\"cards in group\""), QStringLiteral("\"words\""),
                                   QStringLiteral("\"{images} images, {resolved} references resolved\""),
                                   QStringLiteral("\"%1 of %2 required items complete\""),
                                   QStringLiteral("\" sessions\""),
                                   QStringLiteral("\"The server did not respond within %1 seconds.\""),
                                   QString::fromUtf8("\" слов\""), QStringLiteral("\"drafts\""),
                                   QString::fromUtf8("\"%L1 записей\"")}));
}
