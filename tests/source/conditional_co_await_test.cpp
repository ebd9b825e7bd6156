// GCC 12 destroys the result of a co_await written inside a conditional
// operator twice (heap corruption at run time, no diagnostic). This test keeps
// that form out of the sources: every suspension in an operand of `?:`, `&&`
// or `||` (operands that are evaluated only on a condition) is written as an
// `if` instead.
#include "code_text.h"
#include "source_tree.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace {

using zembra::test::codeOnly;
using zembra::test::isClose;
using zembra::test::isOpen;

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

// Whether the `&&` at `at` declares a forwarding or rvalue reference
// (`auto &&x = ...`, `T &&x{...}`, `for (auto &&x : ...)`) rather than being
// the logical operator.
bool declaresReference(const QString &code, qsizetype at)
{
    qsizetype before = at;
    while (before > 0 && code[before - 1].isSpace())
        --before;
    if (code.left(before).endsWith(QStringLiteral("auto"))
        && (before < 5 || !zembra::test::isIdentifierChar(code[before - 5])))
        return true;
    qsizetype k = at + 2;
    while (k < code.size() && code[k].isSpace())
        ++k;
    const qsizetype name = k;
    while (k < code.size() && zembra::test::isIdentifierChar(code[k]))
        ++k;
    if (k == name)
        return false;
    while (k < code.size() && code[k].isSpace())
        ++k;
    if (k >= code.size())
        return false;
    const QChar next = k + 1 < code.size() ? code[k + 1] : QChar();
    return (code[k] == u'=' && next != u'=') || code[k] == u'{' || (code[k] == u':' && next != u':');
}

// The end of the right operand of the logical operator before `from`.
qsizetype logicalOperandEnd(const QString &code, qsizetype from)
{
    int depth = 0;
    const qsizetype n = code.size();
    for (qsizetype k = from; k < n; ++k) {
        const QChar c = code[k];
        if (depth == 0 && c == u'{') {
            // A braced initializer (T{...}) belongs to the operand; a lambda's
            // or a block's body does not.
            qsizetype before = k;
            while (before > 0 && code[before - 1].isSpace())
                --before;
            if (before == 0 || !(zembra::test::isIdentifierChar(code[before - 1]) || code[before - 1] == u'>'))
                return k;
        }
        if (isOpen(c)) {
            ++depth;
        } else if (isClose(c)) {
            if (depth == 0)
                return k;
            --depth;
        } else if (depth == 0 && (c == u';' || c == u',')) {
            return k;
        } else if (depth == 0 && c == u':') {
            if (k + 1 < n && code[k + 1] == u':') {
                ++k;
                continue;
            }
            return k;
        }
    }
    return n;
}

// Every `&&` or `||` with a co_await (or co_yield) in either operand.
std::vector<Finding> logicalSuspensions(const QString &source)
{
    static const QRegularExpression suspension(QStringLiteral("\\bco_(await|yield)\\b"));
    static const QRegularExpression logical(QStringLiteral("&&|\\|\\|"));
    const QString code = codeOnly(source);
    std::vector<Finding> findings;
    qsizetype reportedFrom = -1; // a chain (a || b || c) is reported once
    for (auto it = logical.globalMatch(code); it.hasNext();) {
        const qsizetype at = it.next().capturedStart();
        if (code[at] == u'&' && declaresReference(code, at))
            continue;
        const qsizetype from = conditionStart(code, at);
        const qsizetype to = logicalOperandEnd(code, at + 2);
        const QString expression = code.mid(from, to - from);
        if (from != reportedFrom && expression.contains(suspension)) {
            findings.push_back({int(code.left(at).count(u'\n')) + 1, expression.simplified()});
            reportedFrom = from;
        }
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

TEST(ConditionalCoAwait, FindsSuspensionsInLogicalOperands)
{
    const struct {
        const char *source;
        bool found;
    } cases[] = {
        {"const bool ok = ready && co_await save();", true},
        {"if (!ready || co_await save())\n    co_return;", true},
        {"ok = co_await save() && ready;", true},
        {"co_return ready\n    && co_await save(title, makeText());", true},
        {"call(a, b || co_await f());", true},
        {"ok = a && T{1} && co_await f();", true},
        {"const bool saved = co_await save();\nconst bool ok = ready && saved;", false},
        {"if (a && b)\n    co_await f();", false},
        {"co_await f(a && b);", false},
        {"auto &&value = co_await f();", false},
        {"const auto &&value = co_await f();", false},
        {"for (auto &&item : co_await f()) {\n}", false},
        {"Task g(T &&value) {\n    co_await f(value);\n}", false},
        {"call([] { return a && b; }, co_await f());", false},
        {"if (a || b) {\n    co_await f();\n}", false},
        {"// ok = a && co_await f();\nco_await f();", false},
    };
    for (const auto &test : cases)
        EXPECT_EQ(!logicalSuspensions(QString::fromUtf8(test.source)).empty(), test.found) << test.source;
}

TEST(ConditionalCoAwait, NoSourceSuspendsInsideAConditionalOperand)
{
    QStringList offenders;
    const int files = zembra::test::forEachSourceFile([&offenders](const QString &path, const QString &text) {
        for (const Finding &finding : conditionalSuspensions(text))
            offenders << QStringLiteral("%1:%2: %3").arg(path).arg(finding.line).arg(finding.text);
        for (const Finding &finding : logicalSuspensions(text))
            offenders << QStringLiteral("%1:%2: %3").arg(path).arg(finding.line).arg(finding.text);
    });
    EXPECT_GT(files, 100);
    EXPECT_TRUE(offenders.isEmpty()) << "co_await inside ?:, && or ||; write it as an if:\n"
                                     << offenders.join(u'\n').toStdString();
}

} // namespace
