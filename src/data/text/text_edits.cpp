#include "data/text/text_edits.h"

#include <QHash>

#include <algorithm>
#include <utility>

namespace zembra::text_edits {

namespace {

// The most tokens one comparison may find changed. Its memory grows with the
// square of this (a few megabytes here); a larger change is either looked at
// coarser or reported whole.
constexpr qsizetype kMaxDistance = 1000;

enum class Level { lines, words, characters };

bool isWordCharacter(QChar c)
{
    return c.isLetterOrNumber();
}

// A changed stretch in token indices.
struct Hunk
{
    qsizetype a0 = 0;
    qsizetype a1 = 0;
    qsizetype b0 = 0;
    qsizetype b1 = 0;
};

// The shortest edit script between two token sequences (Myers' greedy
// algorithm), as changed stretches in order; none past kMaxDistance or the
// budget.
std::optional<std::vector<Hunk>> shortestEdits(const std::vector<int> &a, const std::vector<int> &b, qint64 &budget)
{
    const qsizetype n = qsizetype(a.size());
    const qsizetype m = qsizetype(b.size());
    const qsizetype maxD = std::min(n + m, kMaxDistance);
    const qsizetype off = maxD + 1;
    std::vector<qsizetype> v(size_t(2 * maxD + 3), 0);
    // trace[d] holds v[-d-1 .. d+1] as it stood before step d: what the way
    // back needs to tell which move led to each furthest point.
    std::vector<std::vector<qsizetype>> trace;
    qsizetype found = -1;
    for (qsizetype d = 0; d <= maxD && found < 0; ++d) {
        trace.emplace_back(v.begin() + (off - d - 1), v.begin() + (off + d + 2));
        for (qsizetype k = -d; k <= d; k += 2) {
            const size_t at = size_t(off + k);
            qsizetype x = (k == -d || (k != d && v[at - 1] < v[at + 1])) ? v[at + 1] : v[at - 1] + 1;
            qsizetype y = x - k;
            const qsizetype from = x;
            while (x < n && y < m && a[size_t(x)] == b[size_t(y)]) {
                ++x;
                ++y;
            }
            budget -= x - from + 1;
            v[at] = x;
            if (x >= n && y >= m) {
                found = d;
                break;
            }
        }
        if (budget < 0)
            return std::nullopt;
    }
    if (found < 0)
        return std::nullopt;

    std::vector<Hunk> hunks; // from the end backwards
    qsizetype x = n;
    qsizetype y = m;
    for (qsizetype d = found; d > 0; --d) {
        const std::vector<qsizetype> &t = trace[size_t(d)];
        const auto furthest = [&](qsizetype k) { return t[size_t(k + d + 1)]; };
        const qsizetype k = x - y;
        const bool down = k == -d || (k != d && furthest(k - 1) < furthest(k + 1));
        const qsizetype prevK = down ? k + 1 : k - 1;
        const qsizetype prevX = furthest(prevK);
        const qsizetype prevY = prevX - prevK;
        const qsizetype moveX = down ? prevX : prevX + 1;
        const qsizetype moveY = down ? prevY + 1 : prevY;
        if (!hunks.empty() && hunks.back().a0 == moveX && hunks.back().b0 == moveY) {
            hunks.back().a0 = prevX;
            hunks.back().b0 = prevY;
        } else {
            hunks.push_back({prevX, moveX, prevY, moveY});
        }
        x = prevX;
        y = prevY;
    }
    std::reverse(hunks.begin(), hunks.end());
    return hunks;
}

// The tokens that occur once in each sequence, matched up, in the longest
// run that keeps their order on both sides. Such a token (a line, a rarer
// word) pins the two texts together where a common one (a blank line, a
// space, a comma) would match them up anywhere.
std::vector<std::pair<qsizetype, qsizetype>> uniqueMatches(const std::vector<int> &a, const std::vector<int> &b)
{
    struct Seen
    {
        int inA = 0;
        int inB = 0;
        qsizetype atA = 0;
        qsizetype atB = 0;
    };
    QHash<int, Seen> seen;
    for (size_t i = 0; i < a.size(); ++i) {
        Seen &entry = seen[a[i]];
        ++entry.inA;
        entry.atA = qsizetype(i);
    }
    for (size_t j = 0; j < b.size(); ++j) {
        const auto found = seen.find(b[j]);
        if (found == seen.end())
            continue;
        ++found->inB;
        found->atB = qsizetype(j);
    }
    std::vector<std::pair<qsizetype, qsizetype>> pairs;
    for (const Seen &entry : std::as_const(seen)) {
        if (entry.inA == 1 && entry.inB == 1)
            pairs.emplace_back(entry.atA, entry.atB);
    }
    std::sort(pairs.begin(), pairs.end());
    // The longest run increasing on the second side (patience sorting).
    std::vector<size_t> tails;
    std::vector<qsizetype> previous(pairs.size(), -1);
    for (size_t k = 0; k < pairs.size(); ++k) {
        const auto place = std::lower_bound(tails.begin(), tails.end(), pairs[k].second,
                                            [&](size_t t, qsizetype value) { return pairs[t].second < value; });
        if (place != tails.begin())
            previous[k] = qsizetype(*(place - 1));
        if (place == tails.end())
            tails.push_back(k);
        else
            *place = k;
    }
    std::vector<std::pair<qsizetype, qsizetype>> run;
    for (qsizetype k = tails.empty() ? -1 : qsizetype(tails.back()); k >= 0; k = previous[size_t(k)])
        run.push_back(pairs[size_t(k)]);
    std::reverse(run.begin(), run.end());
    return run;
}

// The changed stretches between the tokens matched once on each side, each
// compared on its own; none when one of them cannot be.
std::optional<std::vector<Hunk>> editsBetweenUniqueMatches(const std::vector<int> &a, const std::vector<int> &b,
                                                           qint64 &budget)
{
    std::vector<std::pair<qsizetype, qsizetype>> pins = uniqueMatches(a, b);
    pins.emplace_back(qsizetype(a.size()), qsizetype(b.size())); // the end pins the last stretch
    std::vector<Hunk> hunks;
    qsizetype x = 0;
    qsizetype y = 0;
    for (const auto &[pinA, pinB] : pins) {
        qsizetype x1 = pinA;
        qsizetype y1 = pinB;
        while (x < x1 && y < y1 && a[size_t(x)] == b[size_t(y)]) {
            ++x;
            ++y;
        }
        while (x < x1 && y < y1 && a[size_t(x1 - 1)] == b[size_t(y1 - 1)]) {
            --x1;
            --y1;
        }
        if (x < x1 || y < y1) {
            if (x == x1 || y == y1) {
                hunks.push_back({x, x1, y, y1});
            } else {
                const std::vector<int> partA(a.begin() + x, a.begin() + x1);
                const std::vector<int> partB(b.begin() + y, b.begin() + y1);
                const auto part = shortestEdits(partA, partB, budget);
                if (!part)
                    return std::nullopt;
                for (const Hunk &hunk : *part)
                    hunks.push_back({x + hunk.a0, x + hunk.a1, y + hunk.b0, y + hunk.b1});
            }
        }
        x = pinA + 1;
        y = pinB + 1;
    }
    return hunks;
}

// Where the tokens of text[from, to) start, and `to` last. A line keeps its
// line feed; a word is a run of letters and digits; any other character is a
// token of its own.
std::vector<qsizetype> tokenStarts(QStringView text, qsizetype from, qsizetype to, Level level)
{
    std::vector<qsizetype> starts;
    qsizetype i = from;
    while (i < to) {
        starts.push_back(i);
        if (level == Level::characters) {
            ++i;
        } else if (level == Level::lines) {
            const qsizetype feed = text.sliced(0, to).indexOf(u'\n', i);
            i = feed < 0 ? to : feed + 1;
        } else if (isWordCharacter(text[i])) {
            while (i < to && isWordCharacter(text[i]))
                ++i;
        } else {
            ++i;
        }
    }
    starts.push_back(to);
    return starts;
}

// Joins changed stretches that only spaces, punctuation and line breaks
// keep apart: such a match says nothing of where the text went, and the
// finer comparison of the joined stretch places the change better.
void joinAcrossMarks(std::vector<Hunk> &hunks, QStringView text, const std::vector<qsizetype> &starts)
{
    std::vector<Hunk> joined;
    for (const Hunk &hunk : hunks) {
        if (!joined.empty()) {
            const QStringView between =
                text.sliced(starts[size_t(joined.back().a1)], starts[size_t(hunk.a0)] - starts[size_t(joined.back().a1)]);
            if (std::none_of(between.begin(), between.end(), isWordCharacter)) {
                joined.back().a1 = hunk.a1;
                joined.back().b1 = hunk.b1;
                continue;
            }
        }
        joined.push_back(hunk);
    }
    hunks = std::move(joined);
}

// Whether position i lies inside a token of the level.
bool cutsToken(QStringView text, qsizetype i, Level level)
{
    if (i <= 0 || i >= text.size())
        return false;
    switch (level) {
    case Level::lines:
        return text[i - 1] != u'\n';
    case Level::words:
        return isWordCharacter(text[i - 1]) && isWordCharacter(text[i]);
    case Level::characters:
        break;
    }
    return false;
}

class Comparison
{
public:
    Comparison(QStringView before, QStringView after, qint64 budget)
        : _a(before)
        , _b(after)
        , _budget(budget)
    {
    }

    // Adds the edits of a[a0, a1) against b[b0, b1); false when the lines
    // cost more than the budget.
    bool compare(qsizetype a0, qsizetype a1, qsizetype b0, qsizetype b1, Level level)
    {
        const qsizetype firstA = a0;
        const qsizetype lastA = a1;
        while (a0 < a1 && b0 < b1 && _a[a0] == _b[b0]) {
            ++a0;
            ++b0;
        }
        while (a0 < a1 && b0 < b1 && _a[a1 - 1] == _b[b1 - 1]) {
            --a1;
            --b1;
        }
        // The same beginning and end cut at the nearest token boundary:
        // a token cut in two would match a token of its own elsewhere (the
        // "bird" of "elmbird").
        while (a0 > firstA && (cutsToken(_a, a0, level) || cutsToken(_b, b0, level))) {
            --a0;
            --b0;
        }
        while (a1 < lastA && (cutsToken(_a, a1, level) || cutsToken(_b, b1, level))) {
            ++a1;
            ++b1;
        }
        if (a0 == a1 && b0 == b1)
            return true;
        if (a0 == a1 || b0 == b1) {
            edits.push_back({a0, a1, b0, b1});
            return true;
        }
        const std::vector<qsizetype> as = tokenStarts(_a, a0, a1, level);
        const std::vector<qsizetype> bs = tokenStarts(_b, b0, b1, level);
        std::vector<int> ia;
        std::vector<int> ib;
        tokenIds(_a, as, level, ia);
        tokenIds(_b, bs, level, ib);
        auto hunks = level == Level::characters ? shortestEdits(ia, ib, _budget)
                                                : editsBetweenUniqueMatches(ia, ib, _budget);
        if (hunks && level != Level::characters)
            joinAcrossMarks(*hunks, _a, as);
        if (!hunks) {
            if (level == Level::lines)
                return false;
            edits.push_back({a0, a1, b0, b1});
            return true;
        }
        for (const Hunk &hunk : *hunks) {
            const qsizetype x0 = as[size_t(hunk.a0)];
            const qsizetype x1 = as[size_t(hunk.a1)];
            const qsizetype y0 = bs[size_t(hunk.b0)];
            const qsizetype y1 = bs[size_t(hunk.b1)];
            if (level == Level::characters || x0 == x1 || y0 == y1)
                edits.push_back({x0, x1, y0, y1});
            else
                compare(x0, x1, y0, y1, level == Level::lines ? Level::words : Level::characters);
        }
        return true;
    }

    std::vector<TextEdit> edits;

private:
    void tokenIds(QStringView text, const std::vector<qsizetype> &starts, Level level, std::vector<int> &ids)
    {
        ids.reserve(starts.size() - 1);
        for (size_t t = 0; t + 1 < starts.size(); ++t) {
            if (level == Level::characters) {
                ids.push_back(int(text[starts[t]].unicode()));
                continue;
            }
            const QStringView token = text.sliced(starts[t], starts[t + 1] - starts[t]);
            const auto found = _ids.constFind(token);
            if (found != _ids.cend()) {
                ids.push_back(found.value());
            } else {
                const int id = int(_ids.size());
                _ids.insert(token, id);
                ids.push_back(id);
            }
        }
    }

    QStringView _a;
    QStringView _b;
    qint64 _budget;
    QHash<QStringView, int> _ids;
};

} // namespace

std::optional<std::vector<TextEdit>> between(QStringView before, QStringView after, qint64 budget)
{
    Comparison comparison(before, after, budget);
    if (!comparison.compare(0, before.size(), 0, after.size(), Level::lines))
        return std::nullopt;
    return std::move(comparison.edits);
}

std::vector<TextEdit> ofReplacements(const std::vector<qsizetype> &starts, qsizetype length,
                                     qsizetype replacementLength)
{
    std::vector<TextEdit> edits;
    edits.reserve(starts.size());
    qsizetype shift = 0;
    for (const qsizetype start : starts) {
        edits.push_back({start, start + length, start + shift, start + shift + replacementLength});
        shift += replacementLength - length;
    }
    return edits;
}

std::optional<qsizetype> mappedStart(const std::vector<TextEdit> &edits, qsizetype start, qsizetype end)
{
    qsizetype shift = 0;
    for (const TextEdit &edit : edits) {
        if (edit.oldEnd <= start) {
            shift += (edit.newEnd - edit.newStart) - (edit.oldEnd - edit.oldStart);
            continue;
        }
        if (edit.oldStart >= end)
            break;
        return std::nullopt;
    }
    return start + shift;
}

void append(std::vector<TextEdit> &edits, const TextEdit &next)
{
    if (next.oldStart == next.oldEnd && next.newStart == next.newEnd)
        return;
    const qsizetype delta = (next.newEnd - next.newStart) - (next.oldEnd - next.oldStart);
    // The edits that `next` overlaps or touches, in the coordinates of B.
    const auto first = std::partition_point(edits.begin(), edits.end(),
                                            [&](const TextEdit &edit) { return edit.newEnd < next.oldStart; });
    const auto last = std::partition_point(first, edits.end(),
                                           [&](const TextEdit &edit) { return edit.newStart <= next.oldEnd; });
    // How far the edits before moved what follows them.
    const qsizetype shiftBefore = first == edits.begin() ? 0 : (first - 1)->newEnd - (first - 1)->oldEnd;
    TextEdit merged;
    qsizetype from = next.oldStart;
    qsizetype to = next.oldEnd;
    if (first == last) {
        merged.oldStart = from - shiftBefore;
        merged.oldEnd = to - shiftBefore;
    } else {
        const TextEdit &lastMerged = *(last - 1);
        merged.oldStart = from < first->newStart ? from - shiftBefore : first->oldStart;
        merged.oldEnd = to > lastMerged.newEnd ? lastMerged.oldEnd + (to - lastMerged.newEnd) : lastMerged.oldEnd;
        from = std::min(from, first->newStart);
        to = std::max(to, lastMerged.newEnd);
    }
    merged.newStart = from;
    merged.newEnd = to + delta;
    const auto at = edits.erase(first, last);
    const auto inserted = edits.insert(at, merged);
    for (auto later = inserted + 1; later != edits.end(); ++later) {
        later->newStart += delta;
        later->newEnd += delta;
    }
}

bool fit(const std::vector<TextEdit> &edits, QStringView before, QStringView after)
{
    qsizetype oldAt = 0;
    qsizetype newAt = 0;
    for (const TextEdit &edit : edits) {
        if (edit.oldStart < oldAt || edit.oldEnd < edit.oldStart || edit.oldEnd > before.size()
            || edit.newStart < newAt || edit.newEnd < edit.newStart || edit.newEnd > after.size()
            || edit.oldStart - oldAt != edit.newStart - newAt
            || before.sliced(oldAt, edit.oldStart - oldAt) != after.sliced(newAt, edit.newStart - newAt))
            return false;
        oldAt = edit.oldEnd;
        newAt = edit.newEnd;
    }
    return before.size() - oldAt == after.size() - newAt && before.sliced(oldAt) == after.sliced(newAt);
}

} // namespace zembra::text_edits
