// GCC 12 destroys the captures of a lambda written inside a co_await
// expression twice: once after the suspension and once more when the
// coroutine's frame goes (a captured string released once too often, freed
// while its other owners still use it; no diagnostic). This test keeps that
// form out of the sources: the lambda is a named local before the co_await,
// handed on by name.
#include "source_tree.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace {

using zembra::test::codeOnly;
using zembra::test::isIdentifierChar;

bool isOpen(QChar c) { return c == u'(' || c == u'[' || c == u'{'; }
bool isClose(QChar c) { return c == u')' || c == u']' || c == u'}'; }

// The end of the expression that starts at `from`: its `;`, or the bracket
// that closes around it (the `)` of an if's condition).
qsizetype expressionEnd(const QString &code, qsizetype from)
{
    int depth = 0;
    for (qsizetype k = from; k < code.size(); ++k) {
        const QChar c = code[k];
        if (isOpen(c)) {
            ++depth;
        } else if (isClose(c)) {
            if (depth == 0)
                return k;
            --depth;
        } else if (c == u';' && depth == 0) {
            return k;
        }
    }
    return code.size();
}

// The word that ends just before `at`, skipping white space.
QString wordBefore(const QString &code, qsizetype at)
{
    qsizetype end = at;
    while (end > 0 && code[end - 1].isSpace())
        --end;
    qsizetype start = end;
    while (start > 0 && isIdentifierChar(code[start - 1]))
        --start;
    return code.mid(start, end - start);
}

// Whether the `[` at `open` of the expression begins a lambda: it stands
// where a value starts (not after a name or a closing bracket, which makes a
// subscript; not beside another `[`, which makes an attribute), and its `]`
// is followed by a parameter list, a body, or `mutable`, `->` or `<`.
bool opensLambda(const QString &expression, qsizetype open)
{
    if ((open + 1 < expression.size() && expression[open + 1] == u'[') || (open > 0 && expression[open - 1] == u'['))
        return false;
    qsizetype before = open;
    while (before > 0 && expression[before - 1].isSpace())
        --before;
    if (before > 0) {
        const QChar previous = expression[before - 1];
        if (isIdentifierChar(previous)) {
            const QString word = wordBefore(expression, open);
            if (word != QStringLiteral("co_await") && word != QStringLiteral("return"))
                return false;
        } else if (previous == u')' || previous == u']' || previous == u'}') {
            return false;
        }
    }
    int depth = 0;
    qsizetype close = open;
    for (; close < expression.size(); ++close) {
        if (isOpen(expression[close]))
            ++depth;
        else if (isClose(expression[close]) && --depth == 0)
            break;
    }
    qsizetype next = close + 1;
    while (next < expression.size() && expression[next].isSpace())
        ++next;
    if (next >= expression.size())
        return false;
    const QStringView rest = QStringView(expression).mid(next);
    return rest.startsWith(u'(') || rest.startsWith(u'{') || rest.startsWith(u'<') || rest.startsWith(u"->")
           || rest.startsWith(u"mutable");
}

struct Finding {
    int line;
    QString text;
};

// Every co_await (or co_yield) whose expression holds a lambda.
std::vector<Finding> lambdasInSuspensions(const QString &source)
{
    static const QRegularExpression suspension(QStringLiteral("\\bco_(await|yield)\\b"));
    const QString code = codeOnly(source);
    std::vector<Finding> findings;
    for (QRegularExpressionMatchIterator it = suspension.globalMatch(code); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const qsizetype from = match.capturedStart();
        const QString expression = code.mid(from, expressionEnd(code, match.capturedEnd()) - from);
        for (qsizetype open = expression.indexOf(u'['); open >= 0; open = expression.indexOf(u'[', open + 1)) {
            if (opensLambda(expression, open)) {
                findings.push_back({int(code.left(from).count(u'\n')) + 1, expression.simplified()});
                break;
            }
        }
    }
    return findings;
}

TEST(LambdaInCoAwait, FindsEveryFormAndNothingElse)
{
    const struct {
        const char *source;
        bool found;
    } cases[] = {
        {"auto r = co_await jobs->compute(\n    [left = a, right = b]() { return diff(left, right); });", true},
        {"co_await f(x, [this] { return y; });", true},
        {"co_await f([&](int v) mutable { use(v); });", true},
        {"co_await f([x]() -> int { return x; });", true},
        {"co_await f([]<typename T>(T v) { return v; });", true},
        {"if (!co_await run([x] { return x; }) || !alive)\n    co_return;", true},
        {"co_await [x]() -> QCoro::Task<> { co_return; }();", true},
        {"co_yield g([=] { return 1; });", true},
        {"auto work = [a = b]() { return a; };\nco_await jobs->compute(std::move(work));", false},
        {"const auto current = [this] { return ok; };\nco_await f(std::move(work), current);", false},
        {"co_await f(values[0], map[key]);", false},
        {"co_await f(g()[1], h[i][j], T{}[2]);", false},
        {"co_await f(x);\nauto later = [x] { return x; };", false},
        {"if (co_await f()) {\n    call([x] { return x; });\n}", false},
        {"[[maybe_unused]] const bool ok = co_await f();", false},
        {"// co_await f([x] {});\nco_await f();", false},
        {"auto s = \"co_await f([x] {})\"; co_await f();", false},
    };
    for (const auto &test : cases)
        EXPECT_EQ(!lambdasInSuspensions(QString::fromUtf8(test.source)).empty(), test.found) << test.source;
}

TEST(LambdaInCoAwait, NoSourceWritesALambdaInsideACoAwait)
{
    QStringList offenders;
    const int files = zembra::test::forEachSourceFile([&offenders](const QString &path, const QString &text) {
        for (const Finding &finding : lambdasInSuspensions(text))
            offenders << QStringLiteral("%1:%2: %3").arg(path).arg(finding.line).arg(finding.text);
    });
    EXPECT_GT(files, 100);
    EXPECT_TRUE(offenders.isEmpty()) << "a lambda inside a co_await; name it in a local first:\n"
                                     << offenders.join(u'\n').toStdString();
}

} // namespace
