// GCC 12 destroys the result of a co_await written inside a conditional
// operator twice (heap corruption at run time, no diagnostic). This test keeps
// that form out of the sources: every suspension in an operand of `?:` is
// written as an `if` instead.
#include "source_tree.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace {

using zembra::test::codeOnly;

bool isOpen(QChar c) { return c == u'(' || c == u'[' || c == u'{'; }
bool isClose(QChar c) { return c == u')' || c == u']' || c == u'}'; }

// Whether a `}` met walking backwards ends a braced initializer inside the
// expression (T{} ? a : b) rather than a block before it.
bool closesInitializer(const QString &code, qsizetype brace)
{
    for (qsizetype k = brace + 1; k < code.size(); ++k) {
        if (code[k].isSpace())
            continue;
        return QStringLiteral("?:.-+*/%&|^<>=!,)]").contains(code[k]);
    }
    return false;
}

// The start of the condition of the `?` at `question`.
qsizetype conditionStart(const QString &code, qsizetype question)
{
    int depth = 0;
    for (qsizetype k = question - 1; k >= 0; --k) {
        const QChar c = code[k];
        if (c == u'}' && depth == 0 && !closesInitializer(code, k))
            return k + 1;
        if (isClose(c)) {
            ++depth;
        } else if (isOpen(c)) {
            if (depth == 0)
                return k + 1;
            --depth;
        } else if (depth == 0 && (c == u';' || c == u',')) {
            return k + 1;
        }
    }
    return 0;
}

// The end of the second operand of the `?` at `question`: both branches and
// any conditional operator nested in them.
qsizetype operandsEnd(const QString &code, qsizetype question)
{
    int depth = 0;
    int openQuestions = 1;
    const qsizetype n = code.size();
    for (qsizetype k = question + 1; k < n; ++k) {
        const QChar c = code[k];
        if (isOpen(c)) {
            ++depth;
        } else if (isClose(c)) {
            if (depth == 0)
                return k;
            --depth;
        } else if (depth > 0) {
            continue;
        } else if (c == u';' || (c == u',' && openQuestions == 0)) {
            return k;
        } else if (c == u'?') {
            ++openQuestions;
        } else if (c == u':') {
            if (k + 1 < n && code[k + 1] == u':') {
                ++k; // a scope, not a branch
                continue;
            }
            if (k > 0 && code[k - 1] == u':')
                continue;
            --openQuestions;
        }
    }
    return n;
}

struct Finding {
    int line;
    QString text;
};

// Every conditional operator with a co_await (or co_yield) in its condition
// or in either branch.
std::vector<Finding> conditionalSuspensions(const QString &source)
{
    static const QRegularExpression suspension(QStringLiteral("\\bco_(await|yield)\\b"));
    const QString code = codeOnly(source);
    std::vector<Finding> findings;
    for (qsizetype q = code.indexOf(u'?'); q >= 0; q = code.indexOf(u'?', q + 1)) {
        const qsizetype from = conditionStart(code, q);
        const qsizetype to = operandsEnd(code, q);
        const QString expression = code.mid(from, to - from);
        if (expression.contains(suspension))
            findings.push_back({int(code.left(q).count(u'\n')) + 1, expression.simplified()});
    }
    return findings;
}

TEST(ConditionalCoAwait, FindsEveryFormAndNothingElse)
{
    const struct {
        const char *source;
        bool found;
    } cases[] = {
        {"const auto d = ask ? co_await ask() : std::nullopt;", true},
        {"const auto d =\n    ask\n        ? co_await ask(title, type)\n        : std::nullopt;", true},
        {"ok = save ? false : co_await save();", true},
        {"ok = save ? false\n   : co_await save();", true},
        {"auto v = co_await ready() ? 1 : 2;", true},
        {"auto v = (co_await ready())\n    ? 1 : 2;", true},
        {"auto v = a ? b : c ? co_await d() : e;", true},
        {"call(a ? T{1} : co_await f());", true},
        {"auto v = a ? std::string::npos : co_await f();", true},
        {"co_yield x ? 1 : 2;", true},
        {"bool ok = false;\nif (save)\n    ok = co_await save();", false},
        {"const int n = a ? 1 : 2;\nco_await f(n);", false},
        {"co_await f(a ? 1 : 2, b);", false},
        {"if (a ? b : c) {\n}\nco_await f();", false},
        {"call([] { return a ? 1 : 2; }, co_await f());", false},
        {"// old: x = a ? co_await f() : b;\nco_await f();", false},
        {"/* a ? co_await f() : b */ co_await f();", false},
        {"auto s = \"a ? co_await f() : b\"; co_await f();", false},
        {"auto s = R\"(a ? co_await f() : b)\"; co_await f();", false},
        {"auto c = '?'; co_await f(1'000);", false},
        {"if (x) {\n    a = b ? c : d;\n}\nco_await f();", false},
    };
    for (const auto &test : cases)
        EXPECT_EQ(!conditionalSuspensions(QString::fromUtf8(test.source)).empty(), test.found) << test.source;
}

TEST(ConditionalCoAwait, NoSourceSuspendsInsideAConditionalOperator)
{
    QStringList offenders;
    const int files = zembra::test::forEachSourceFile([&offenders](const QString &path, const QString &text) {
        for (const Finding &finding : conditionalSuspensions(text))
            offenders << QStringLiteral("%1:%2: %3").arg(path).arg(finding.line).arg(finding.text);
    });
    EXPECT_GT(files, 100);
    EXPECT_TRUE(offenders.isEmpty()) << "co_await inside a conditional operator; write it as an if:\n"
                                     << offenders.join(u'\n').toStdString();
}

} // namespace
