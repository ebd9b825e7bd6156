/*
 * Cuts two texts into tokens, finds which tokens they share, and replays the result as two columns
 * of spans with counts. The token lists are turned into numbers first, and the operations found
 * over those numbers index back into the token lists. The tokens are views into the caller's
 * strings, so both strings must stay unchanged until the columns are built; the spans hold their
 * own copies. Changed paragraphs are counted apart from the operations, straight from the two
 * texts.
 */
#include "features/editor/version_text_diff.h"

#include "data/util/ecma_whitespace.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>

namespace zembra {

namespace {

// The largest comparison table, in cells, before the cheap comparison takes over.
constexpr qint64 kMaxTableCells = 4'000'000;

enum class Operation { equal, added, removed };

// An equal operation needs only the left index: the matching right token has the same text, so
// both columns can be filled from the left one.
struct DiffOperation
{
    Operation kind;
    int token; // index into the left tokens (equal, removed) or the right ones (added)
};

bool isWhitespaceToken(QStringView token)
{
    return !token.isEmpty() && ecma::isWhiteSpace(token.front());
}

// White space and other runs alternate and nothing is dropped, so the tokens joined give the text
// back: "a  b" yields "a", two spaces, "b". An empty text yields no tokens.
std::vector<QStringView> tokens(const QString &text)
{
    std::vector<QStringView> result;
    const qsizetype n = text.size();
    qsizetype start = 0;
    while (start < n) {
        const bool space = ecma::isWhiteSpace(text[start]);
        qsizetype end = start + 1;
        while (end < n && ecma::isWhiteSpace(text[end]) == space)
            ++end;
        result.push_back(QStringView(text).mid(start, end - start));
        start = end;
    }
    return result;
}

// Each distinct token gets a number, so that the table compares integers.
void internTokens(const std::vector<QStringView> &a, const std::vector<QStringView> &b, std::vector<int> &ia,
                  std::vector<int> &ib)
{
    QHash<QStringView, int> ids;
    // One table serves both texts, so a number means the same token on either side. "the cat"
    // against "the dog" becomes 0 1 2 against 0 1 3.
    const auto intern = [&](QStringView token) {
        const auto found = ids.constFind(token);
        if (found != ids.constEnd())
            return found.value();
        const int id = int(ids.size());
        ids.insert(token, id);
        return id;
    };
    ia.reserve(a.size());
    ib.reserve(b.size());
    for (QStringView token : a)
        ia.push_back(intern(token));
    for (QStringView token : b)
        ib.push_back(intern(token));
}

// Runs in linear time and keeps only the common ends. For 1 2 3 4 against 1 5 4 it gives equal 1,
// removed 2 and 3, added 5, equal 4.
std::vector<DiffOperation> coarseDiff(const std::vector<int> &a, const std::vector<int> &b)
{
    const size_t n = a.size();
    const size_t m = b.size();
    const size_t k = std::min(n, m);
    size_t prefix = 0;
    while (prefix < k && a[prefix] == b[prefix])
        ++prefix;
    // The limit leaves out what the prefix took, so no token is matched twice. For 7 7 against 7
    // the prefix takes the only right token and the suffix stays 0.
    size_t suffix = 0;
    while (suffix < k - prefix && a[n - 1 - suffix] == b[m - 1 - suffix])
        ++suffix;

    std::vector<DiffOperation> operations;
    operations.reserve(n + m - prefix - suffix);
    for (size_t i = 0; i < prefix; ++i)
        operations.push_back({Operation::equal, int(i)});
    for (size_t i = prefix; i < n - suffix; ++i)
        operations.push_back({Operation::removed, int(i)});
    for (size_t j = prefix; j < m - suffix; ++j)
        operations.push_back({Operation::added, int(j)});
    for (size_t i = n - suffix; i < n; ++i)
        operations.push_back({Operation::equal, int(i)});
    return operations;
}

std::vector<DiffOperation> diffTokens(const std::vector<int> &a, const std::vector<int> &b)
{
    const size_t n = a.size();
    const size_t m = b.size();
    // The product is taken in 64 bits before the test. 2,000 by 2,000 tokens still use the table;
    // 2,001 by 2,000 do not.
    if (qint64(n) * qint64(m) > kMaxTableCells)
        return coarseDiff(a, b);

    // L[i][j]: the longest common subsequence of a[i..] and b[j..]. Under the
    // cell limit the shorter side has at most 2,000 tokens, so the lengths fit
    // in 16 bits.
    const size_t width = m + 1;
    // The extra row and column stay zero and stand for an exhausted side, so the fill can read i +
    // 1 and j + 1 without a bounds test.
    std::vector<quint16> table((n + 1) * width, 0);
    const auto at = [&](size_t i, size_t j) -> quint16 & { return table[i * width + j]; };
    // Filled from the end, since each cell reads the row below and the cell to its right. The walk
    // afterwards can then go forwards and emit operations in reading order.
    for (size_t i = n; i-- > 0;) {
        for (size_t j = m; j-- > 0;)
            at(i, j) = a[i] == b[j] ? quint16(at(i + 1, j + 1) + 1) : std::max(at(i + 1, j), at(i, j + 1));
    }

    std::vector<DiffOperation> operations;
    operations.reserve(n + m);
    size_t i = 0;
    size_t j = 0;
    while (i < n && j < m) {
        if (a[i] == b[j]) {
            operations.push_back({Operation::equal, int(i)});
            ++i;
            ++j;
        } else if (at(i + 1, j) < at(i, j + 1)) {
            operations.push_back({Operation::added, int(j)});
            ++j;
        } else {
            // On a tie the removal comes first.
            operations.push_back({Operation::removed, int(i)});
            ++i;
        }
    }
    // At most one of these two loops runs, because the walk ends only when one side is used up.
    for (; i < n; ++i)
        operations.push_back({Operation::removed, int(i)});
    for (; j < m; ++j)
        operations.push_back({Operation::added, int(j)});
    return operations;
}

// Replaces character for character, so the placeholder has the token's length, and white space,
// line breaks included, stays where it was.
QString placeholderFor(QStringView token)
{
    QString result;
    result.reserve(token.size());
    for (const QChar c : token)
        result.append(ecma::isWhiteSpace(c) ? c : QChar(u' '));
    return result;
}

// Appends to a column, joining a span to the last one of the same kind.
void append(std::vector<VersionDiffSpan> &spans, QStringView text, VersionDiffKind kind)
{
    if (text.isEmpty())
        return;
    if (!spans.empty() && spans.back().kind == kind)
        spans.back().text.append(text);
    else
        spans.push_back({text.toString(), kind});
}

// A run of blank lines is one break, and blank pieces are dropped, so a blank text has no
// paragraphs.
QStringList paragraphs(const QString &text)
{
    static const QRegularExpression breaks = ecma::regex(u"\\n\\s*\\n");
    QStringList result;
    for (const QString &piece : ecma::trim(text).split(breaks)) {
        if (!ecma::isBlank(piece))
            result.append(piece);
    }
    return result;
}

// Paragraphs are paired by position, not aligned. A, B against X, A, B counts 3: two unequal pairs
// and one paragraph without a partner.
qint64 changedParagraphs(const QString &leftText, const QString &rightText)
{
    const QStringList left = paragraphs(leftText);
    const QStringList right = paragraphs(rightText);
    const qsizetype count = std::max(left.size(), right.size());
    qint64 changed = 0;
    for (qsizetype i = 0; i < count; ++i) {
        if (i >= left.size() || i >= right.size() || left[i] != right[i])
            ++changed;
    }
    return changed;
}

} // namespace

VersionTextDiff buildVersionTextDiff(const QString &leftText, const QString &rightText)
{
    const std::vector<QStringView> a = tokens(leftText);
    const std::vector<QStringView> b = tokens(rightText);
    std::vector<int> ia;
    std::vector<int> ib;
    internTokens(a, b, ia, ib);

    VersionTextDiff diff;
    // Each operation appends the same number of characters to both columns, which keeps them in
    // step.
    for (const DiffOperation &operation : diffTokens(ia, ib)) {
        switch (operation.kind) {
        case Operation::equal: {
            const QStringView token = a[size_t(operation.token)];
            append(diff.left, token, VersionDiffKind::equal);
            append(diff.right, token, VersionDiffKind::equal);
            break;
        }
        case Operation::added: {
            const QStringView token = b[size_t(operation.token)];
            append(diff.left, placeholderFor(token), VersionDiffKind::placeholder);
            append(diff.right, token, VersionDiffKind::added);
            // Added or removed white space is marked in the columns but not counted as a word.
            // Changing "cat" to "dog" counts one added and one removed.
            if (!isWhitespaceToken(token))
                ++diff.stats.addedWords;
            break;
        }
        case Operation::removed: {
            const QStringView token = a[size_t(operation.token)];
            append(diff.left, token, VersionDiffKind::removed);
            append(diff.right, placeholderFor(token), VersionDiffKind::placeholder);
            if (!isWhitespaceToken(token))
                ++diff.stats.removedWords;
            break;
        }
        }
    }
    diff.stats.changedParagraphs = changedParagraphs(leftText, rightText);
    return diff;
}

} // namespace zembra
