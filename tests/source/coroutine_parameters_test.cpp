// A coroutine keeps its parameters in its frame for as long as it runs, but a
// reference parameter only keeps the address of something the caller owns:
// once the coroutine suspends, the caller's temporary or local may be gone
// (twice a freed string has been read this way). Coroutines therefore take
// their inputs by value. The few references that remain are to objects that
// outlive every task started on them, each listed below with its reason.
#include "code_text.h"
#include "source_tree.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>

#include <vector>

namespace {

using zembra::test::codeOnly;
using zembra::test::isIdentifierChar;

struct ReferenceParameter {
    int line;
    QString function; // the unqualified name, or "lambda"
    QString parameter; // as declared, white space simplified, without a default
};

qsizetype skipSpaces(const QString &code, qsizetype k)
{
    while (k < code.size() && code[k].isSpace())
        ++k;
    return k;
}

qsizetype skipSpacesBack(const QString &code, qsizetype k)
{
    while (k > 0 && code[k - 1].isSpace())
        --k;
    return k;
}

// The position after the bracket that closes the one at `open`, counting
// every kind of bracket (and angle brackets when `angles` is set).
qsizetype closingBracket(const QString &code, qsizetype open, bool angles)
{
    int depth = 0;
    for (qsizetype k = open; k < code.size(); ++k) {
        const QChar c = code[k];
        if (c == u'(' || c == u'[' || c == u'{' || (angles && c == u'<'))
            ++depth;
        else if ((c == u')' || c == u']' || c == u'}' || (angles && c == u'>')) && --depth == 0)
            return k + 1;
    }
    return code.size();
}

// The position of the bracket that opens the one closing at `close`.
qsizetype openingBracket(const QString &code, qsizetype close)
{
    int depth = 0;
    for (qsizetype k = close; k >= 0; --k) {
        const QChar c = code[k];
        if (c == u')' || c == u']' || c == u'}')
            ++depth;
        else if ((c == u'(' || c == u'[' || c == u'{') && --depth == 0)
            return k;
    }
    return 0;
}

// The parameters of a parameter list (its text between the parentheses),
// split at the commas outside any bracket, defaults removed.
QStringList splitParameters(const QString &list)
{
    QStringList parameters;
    int depth = 0;
    qsizetype start = 0;
    qsizetype defaultAt = -1;
    const auto take = [&](qsizetype end) {
        const QString parameter = list.mid(start, (defaultAt < 0 ? end : defaultAt) - start).simplified();
        if (!parameter.isEmpty())
            parameters << parameter;
    };
    for (qsizetype k = 0; k < list.size(); ++k) {
        const QChar c = list[k];
        if (c == u'(' || c == u'[' || c == u'{' || c == u'<') {
            ++depth;
        } else if (c == u')' || c == u']' || c == u'}' || c == u'>') {
            --depth;
        } else if (depth == 0 && c == u'=' && defaultAt < 0) {
            defaultAt = k;
        } else if (depth == 0 && c == u',') {
            take(k);
            start = k + 1;
            defaultAt = -1;
        }
    }
    take(list.size());
    return parameters;
}

// Whether a declared parameter is a reference (`T &`, `const T &`, `T &&`):
// an `&` outside the brackets of its type's template arguments.
bool isReference(const QString &parameter)
{
    int depth = 0;
    for (const QChar c : parameter) {
        if (c == u'(' || c == u'[' || c == u'{' || c == u'<')
            ++depth;
        else if (c == u')' || c == u']' || c == u'}' || c == u'>')
            --depth;
        else if (depth == 0 && c == u'&')
            return true;
    }
    return false;
}

// The name written at the end of code[0, end): an identifier, with the
// qualifications before it dropped.
QString nameBefore(const QString &code, qsizetype end)
{
    qsizetype k = skipSpacesBack(code, end);
    const qsizetype stop = k;
    while (k > 0 && isIdentifierChar(code[k - 1]))
        --k;
    return code.mid(k, stop - k);
}

// Every reference parameter of a function or lambda declared or defined to
// return a QCoro::Task: `QCoro::Task<T> name(...)` and `... (...) -> QCoro::Task<T>`.
// A Task in a function type (`std::function<QCoro::Task<>(T &)>`) declares no
// coroutine; the lambda that fills it is found by its own return type.
std::vector<ReferenceParameter> coroutineReferenceParameters(const QString &source)
{
    static const QRegularExpression task(QStringLiteral("\\bQCoro\\s*::\\s*Task\\b"));
    static const QSet<QString> specifiers{QStringLiteral("mutable"), QStringLiteral("noexcept"),
                                          QStringLiteral("constexpr"), QStringLiteral("const")};
    const QString code = codeOnly(source);
    std::vector<ReferenceParameter> found;
    for (auto it = task.globalMatch(code); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        qsizetype after = skipSpaces(code, match.capturedEnd());
        if (after < code.size() && code[after] == u'<')
            after = skipSpaces(code, closingBracket(code, after, true));

        QString function;
        qsizetype open = -1;
        // Trailing return type: `(parameters) specifiers -> QCoro::Task<T>`.
        qsizetype before = skipSpacesBack(code, match.capturedStart());
        if (before >= 2 && code.mid(before - 2, 2) == QStringLiteral("->")) {
            before = skipSpacesBack(code, before - 2);
            for (QString word = nameBefore(code, before); specifiers.contains(word); word = nameBefore(code, before))
                before = skipSpacesBack(code, before - word.size());
            if (before > 0 && code[before - 1] == u')') {
                open = openingBracket(code, before - 1);
                const qsizetype beforeOpen = skipSpacesBack(code, open);
                function = beforeOpen > 0 && code[beforeOpen - 1] == u']' ? QStringLiteral("lambda")
                                                                           : nameBefore(code, open);
            }
        } else {
            // Leading return type: `QCoro::Task<T> Class::name(parameters)`.
            qsizetype k = after;
            while (k < code.size() && (isIdentifierChar(code[k]) || code[k] == u':' || code[k] == u'~'))
                ++k;
            const qsizetype paren = skipSpaces(code, k);
            if (k > after && paren < code.size() && code[paren] == u'(') {
                open = paren;
                function = nameBefore(code, k);
            }
        }
        if (open < 0 || function.isEmpty())
            continue;
        const qsizetype close = closingBracket(code, open, false) - 1;
        const int line = int(code.left(open).count(u'\n')) + 1;
        for (const QString &parameter : splitParameters(code.mid(open + 1, close - open - 1))) {
            if (isReference(parameter))
                found.push_back({line, function, parameter});
        }
    }
    return found;
}

struct CapturingLambda {
    int line;
    QString captures;
};

// Every lambda declared to return a QCoro::Task that captures something and
// suspends in its own body (not only in a coroutine lambda nested in it). Its
// frame reads the captures through the lambda object, which the caller may
// destroy while the coroutine waits; a capturing lambda that forwards to a
// capture-free coroutine taking values, or one that never suspends, is fine.
std::vector<CapturingLambda> capturingCoroutineLambdas(const QString &source)
{
    static const QRegularExpression trailingTask(QStringLiteral("->\\s*QCoro\\s*::\\s*Task\\b"));
    static const QRegularExpression suspension(QStringLiteral("\\bco_(await|yield)\\b"));
    static const QSet<QString> specifiers{QStringLiteral("mutable"), QStringLiteral("noexcept"),
                                          QStringLiteral("constexpr")};
    const QString code = codeOnly(source);
    struct Lambda {
        qsizetype introducer;
        QString captures;
        qsizetype bodyStart;
        qsizetype bodyEnd;
    };
    std::vector<Lambda> lambdas;
    for (auto it = trailingTask.globalMatch(code); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        qsizetype before = skipSpacesBack(code, match.capturedStart());
        for (QString word = nameBefore(code, before); specifiers.contains(word); word = nameBefore(code, before))
            before = skipSpacesBack(code, before - word.size());
        if (before == 0 || code[before - 1] != u')')
            continue;
        const qsizetype beforeParameters = skipSpacesBack(code, openingBracket(code, before - 1));
        if (beforeParameters == 0 || code[beforeParameters - 1] != u']')
            continue;
        const qsizetype introducer = openingBracket(code, beforeParameters - 1);
        qsizetype body = skipSpaces(code, match.capturedEnd());
        if (body < code.size() && code[body] == u'<')
            body = skipSpaces(code, closingBracket(code, body, true));
        if (body >= code.size() || code[body] != u'{')
            continue;
        lambdas.push_back({introducer, code.mid(introducer + 1, beforeParameters - 2 - introducer).simplified(), body,
                           closingBracket(code, body, false)});
    }
    std::vector<CapturingLambda> found;
    for (const Lambda &lambda : lambdas) {
        if (lambda.captures.isEmpty())
            continue;
        QString body = code.mid(lambda.bodyStart, lambda.bodyEnd - lambda.bodyStart);
        for (const Lambda &nested : lambdas) {
            if (nested.introducer > lambda.bodyStart && nested.bodyEnd <= lambda.bodyEnd)
                body.replace(nested.introducer - lambda.bodyStart, nested.bodyEnd - nested.introducer,
                             QString(nested.bodyEnd - nested.introducer, u' '));
        }
        if (body.contains(suspension))
            found.push_back({int(code.left(lambda.introducer).count(u'\n')) + 1, lambda.captures});
    }
    return found;
}

// The reference parameters of coroutines that are allowed, by function and
// parameter as declared, each with why the object outlives every task started
// on it.
struct AllowedReference {
    const char *function;
    const char *parameter;
    const char *reason;
};

const AllowedReference allowedReferences[] = {
    {"editSettings", "AiSettingsStore &store",
     "the AI settings store is a service of the composition root, which outlives every dialog of its window"},
    {"showBackupManager", "ProjectBackupService &backups",
     "the backup service belongs to the library of the composition root, which outlives every dialog of its window"},
};

TEST(CoroutineParameters, FindsReferenceParametersOfCoroutinesOnly)
{
    const struct {
        const char *source;
        const char *found; // "function|parameter" of each finding, joined by ";"
    } cases[] = {
        {"QCoro::Task<> save(const QString &title);", "save|const QString &title"},
        {"QCoro::Task<bool> Editor::save(QString title, const Node &node, int n)\n{\n}", "save|const Node &node"},
        {"QCoro::Task<std::optional<AiSettings>> load(const Run &run);", "load|const Run &run"},
        {"QCoro::Task<> take(Node &&node, QString &out);", "take|Node &&node;take|QString &out"},
        {"virtual QCoro::Task<> edit(AiSettingsStore &store) = 0;", "edit|AiSettingsStore &store"},
        {"QCoro::Task<> ask(const QString &title = QString());", "ask|const QString &title"},
        {"QCoro::Task<>\nsave(\n    const QString\n        &title);", "save|const QString &title"},
        {"auto f = [](const QString &title) -> QCoro::Task<> { co_await g(title); };", "lambda|const QString &title"},
        {"auto f = [this](Screen &screen) mutable -> QCoro::Task<int> { co_return 1; };", "lambda|Screen &screen"},
        {"auto save(const Node &node) -> QCoro::Task<> { co_return; }", "save|const Node &node"},
        {"QCoro::Task<> save(QString title, std::function<void(const QString &)> report);", ""},
        {"QCoro::Task<> save(QString title, Node node, int *count);", ""},
        {"std::function<QCoro::Task<int>(Screen &)> show;", ""},
        {"void run(QCoro::Task<> task, const QString &what);", ""},
        {"const auto command = [](QCoro::Task<> (Controller::*operation)(const Node &)) {};", ""},
        {"QCoro::Task<> task = save(title);\nQCoro::Task<> other(save(title));", ""},
        {"void save(const QString &title);\n// QCoro::Task<> save(const QString &title);", ""},
        {"auto f = [&title]() -> QCoro::Task<> { co_await g(title); };", ""},
    };
    for (const auto &test : cases) {
        QStringList found;
        for (const ReferenceParameter &parameter : coroutineReferenceParameters(QString::fromUtf8(test.source)))
            found << parameter.function + u'|' + parameter.parameter;
        EXPECT_EQ(found.join(u';'), QString::fromUtf8(test.found)) << test.source;
    }
}

TEST(CoroutineParameters, FindsCapturingLambdasThatSuspend)
{
    const struct {
        const char *source;
        const char *found; // the captures of each finding, joined by ";"
    } cases[] = {
        {"auto f = [self]() -> QCoro::Task<> { co_await self->save(); };", "self"},
        {"auto f = [this, &title](QString t) mutable -> QCoro::Task<bool> {\n    co_return co_await save(t);\n};",
         "this, &title"},
        {"auto f = [=]() -> QCoro::Task<std::optional<int>> {\n    if (a)\n        co_await g();\n    co_return 1;\n};", "="},
        {"auto outer = [self]() -> QCoro::Task<> {\n    return [](QPointer<T> s) -> QCoro::Task<> {\n"
         "        co_await s->save();\n    }(self);\n};",
         ""},
        {"auto f = [self]() -> QCoro::Task<bool> { co_return !self || self->save(); };", ""},
        {"auto f = [](QPointer<T> self) -> QCoro::Task<> { co_await self->save(); };", ""},
        {"auto f = [self]() { return save(self); };\nQCoro::Task<> save(QPointer<T> self) { co_await g(); }", ""},
        {"auto f = [self]() -> QCoro::Task<> {\n    // co_await self->save();\n    co_return;\n};", ""},
        {"auto f = [self]() -> QCoro::Task<> {\n    auto g = [](int n) -> QCoro::Task<> { co_await h(n); };\n"
         "    co_await self->save();\n};",
         "self"},
    };
    for (const auto &test : cases) {
        QStringList found;
        for (const CapturingLambda &lambda : capturingCoroutineLambdas(QString::fromUtf8(test.source)))
            found << lambda.captures;
        EXPECT_EQ(found.join(u';'), QString::fromUtf8(test.found)) << test.source;
    }
}

TEST(CoroutineParameters, CoroutineLambdasCaptureNothingTheyNeedAfterSuspending)
{
    QStringList offenders;
    const int files = zembra::test::forEachSourceFile([&](const QString &path, const QString &text) {
        if (!path.startsWith(QStringLiteral("src/")) && !path.startsWith(QStringLiteral("host/")))
            return;
        for (const CapturingLambda &lambda : capturingCoroutineLambdas(text))
            offenders << QStringLiteral("%1:%2: [%3]").arg(path).arg(lambda.line).arg(lambda.captures);
    });
    EXPECT_GT(files, 100);
    EXPECT_TRUE(offenders.isEmpty())
        << "a coroutine lambda with captures suspends; let it forward to a coroutine without captures "
           "that takes the values as parameters:\n"
        << offenders.join(u'\n').toStdString();
}

TEST(CoroutineParameters, CoroutinesTakeTheirInputsByValue)
{
    QSet<QString> allowed;
    for (const AllowedReference &entry : allowedReferences)
        allowed.insert(QString::fromUtf8(entry.function) + u'|' + QString::fromUtf8(entry.parameter));
    QSet<QString> used;
    QStringList offenders;
    const int files = zembra::test::forEachSourceFile([&](const QString &path, const QString &text) {
        if (!path.startsWith(QStringLiteral("src/")) && !path.startsWith(QStringLiteral("host/")))
            return;
        for (const ReferenceParameter &parameter : coroutineReferenceParameters(text)) {
            const QString key = parameter.function + u'|' + parameter.parameter;
            if (allowed.contains(key))
                used.insert(key);
            else
                offenders << QStringLiteral("%1:%2: %3(%4)").arg(path).arg(parameter.line).arg(parameter.function,
                                                                                             parameter.parameter);
        }
    });
    EXPECT_GT(files, 100);
    EXPECT_TRUE(offenders.isEmpty()) << "a coroutine takes a reference; take the value instead:\n"
                                     << offenders.join(u'\n').toStdString();
    const QStringList unused = QStringList(allowed.subtract(used).values());
    EXPECT_TRUE(unused.isEmpty()) << "allowed references no coroutine takes any more:\n"
                                  << unused.join(u'\n').toStdString();
}

} // namespace
