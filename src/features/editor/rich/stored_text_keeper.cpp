#include "features/editor/rich/stored_text_keeper.h"

#include "data/util/ecma_whitespace.h"
#include "features/editor/rich/zembra_rich_document_codec.h"

#include <algorithm>
#include <optional>

namespace zembra {

namespace {

using Pair = StoredTextKeeper::Pair;

// How many blocks ahead the pairing looks for the next block written alike.
constexpr qsizetype kLookahead = 16;
// How far an insertion or a deletion is slid along equal characters to keep it
// off the blocks beside it.
constexpr qsizetype kMaxSlide = 64;
// Pairs that have to be joined to read alike are not joined past this size:
// the rest of the text becomes one pair, rewritten whole when it is touched.
constexpr qsizetype kMaxCheckedPair = 20'000;
// How much finding the forms an author's writing of a stretch changes to
// may cost (steps of the comparison); past it the stretch counts as changed
// whole.
constexpr qint64 kMaxFormsComparison = 1'000'000;

bool isBlankLine(QStringView line)
{
    return std::all_of(line.begin(), line.end(), [](QChar c) { return c == u' ' || c == u'\t'; });
}

bool isFenceLine(QStringView line)
{
    qsizetype i = 0;
    while (i < line.size() && ecma::isWhiteSpace(line[i]))
        ++i;
    return line.sliced(i).startsWith(u"```");
}

// The blocks of a text: runs of lines that are not blank, a code fence with
// every line up to its closing one (blank lines included) inside one run.
// Spans are [start, end) without the line feed that ends the run.
QList<std::pair<qsizetype, qsizetype>> blocksOf(QStringView text, qsizetype offset = 0)
{
    QList<std::pair<qsizetype, qsizetype>> blocks;
    bool inFence = false;
    qsizetype start = -1;
    qsizetype end = -1;
    qsizetype position = 0;
    const qsizetype size = text.size();
    while (true) {
        qsizetype lineEnd = text.indexOf(u'\n', position);
        if (lineEnd < 0)
            lineEnd = size;
        const QStringView line = text.sliced(position, lineEnd - position);
        const bool fence = isFenceLine(line);
        if (!inFence && !fence && isBlankLine(line)) {
            if (start >= 0)
                blocks.append({offset + start, offset + end});
            start = -1;
        } else {
            if (start < 0)
                start = position;
            end = lineEnd;
        }
        if (fence)
            inFence = !inFence;
        if (lineEnd >= size)
            break;
        position = lineEnd + 1;
    }
    if (start >= 0)
        blocks.append({offset + start, offset + end});
    return blocks;
}

qsizetype commonPrefix(QStringView a, QStringView b)
{
    const qsizetype limit = std::min(a.size(), b.size());
    const QChar *x = a.data();
    const QChar *y = b.data();
    qsizetype i = 0;
    while (i < limit && x[i] == y[i])
        ++i;
    return i;
}

qsizetype commonSuffix(QStringView a, QStringView b, qsizetype limit)
{
    const QChar *x = a.data() + a.size();
    const QChar *y = b.data() + b.size();
    qsizetype i = 0;
    while (i < limit && x[-1 - i] == y[-1 - i])
        ++i;
    return i;
}

// Two stretches read alike when the editor writes what it reads from them
// the same way. (Its reading alone is too strict: "**a **b" reads with a bold
// blank that the editor writes outside the markers, as "**a** **b**" does.)
bool readsAlike(QStringView stored, QStringView written)
{
    if (stored == written)
        return true;
    const auto writing = [](QStringView text) {
        return ZembraRichDocumentCodec::toMarkdown(ZembraRichDocumentCodec::fromMarkdown(text.toString()));
    };
    return writing(stored) == writing(written);
}

// The pairs of a stretch the two texts write alike, one per block.
void appendIdentical(QList<Pair> &pairs, QStringView text, qsizetype storedOffset, qsizetype writtenOffset)
{
    for (const auto &[start, end] : blocksOf(text))
        pairs.append({storedOffset + start, storedOffset + end, writtenOffset + start, writtenOffset + end});
}

Pair shifted(Pair pair, qsizetype storedShift, qsizetype writtenShift)
{
    pair.storedStart += storedShift;
    pair.storedEnd += storedShift;
    pair.writtenStart += writtenShift;
    pair.writtenEnd += writtenShift;
    return pair;
}

} // namespace

std::optional<TextEdit> writtenChangeOf(QStringView oldDocument, QStringView newDocument,
                                        const TextEdit &documentChange, QStringView oldWritten,
                                        QStringView newWritten)
{
    const qsizetype documentPrefix = commonPrefix(oldDocument, newDocument);
    if (documentPrefix == oldDocument.size() && documentPrefix == newDocument.size())
        return std::nullopt; // no character changed
    const qsizetype documentSuffix = commonSuffix(
        oldDocument, newDocument, std::min(oldDocument.size(), newDocument.size()) - documentPrefix);
    const qsizetype writtenPrefix = commonPrefix(oldWritten, newWritten);
    const qsizetype writtenSuffix = commonSuffix(oldWritten, newWritten,
                                                 std::min(oldWritten.size(), newWritten.size()) - writtenPrefix);
    // How far the change as made lies left of the shortest one at its start
    // (never right of it), and right of it at its end (or left: negative).
    const qsizetype left = documentPrefix - documentChange.oldStart;
    const qsizetype right = documentSuffix - (oldDocument.size() - documentChange.oldEnd);
    if (left < 0 || documentChange.oldEnd > oldDocument.size())
        return std::nullopt;
    const qsizetype start = writtenPrefix - left;
    const qsizetype keptAfter = writtenSuffix - right;
    const qsizetype oldEnd = oldWritten.size() - keptAfter;
    const qsizetype newEnd = newWritten.size() - keptAfter;
    if (start < 0 || keptAfter < 0 || oldEnd < start || newEnd < start)
        return std::nullopt;
    // The characters the change moves over are the same characters in the
    // writing as in the document, and read the same on both sides of it.
    if (newWritten.sliced(start, left) != newDocument.sliced(documentChange.oldStart, left))
        return std::nullopt;
    if (right > 0
        && oldWritten.sliced(oldWritten.size() - writtenSuffix, right)
               != oldDocument.sliced(oldDocument.size() - documentSuffix, right))
        return std::nullopt;
    if (right < 0
        && (oldWritten.sliced(oldEnd, -right) != oldDocument.sliced(documentChange.oldEnd, -right)
            || oldWritten.sliced(oldEnd) != newWritten.sliced(newEnd)))
        return std::nullopt;
    return TextEdit{start, oldEnd, start, newEnd};
}

void StoredTextKeeper::clear()
{
    _reset = false;
    _lastChanges.reset();
    _stored.clear();
    _written.clear();
    _pairs.clear();
}

void StoredTextKeeper::reset(const QString &stored, const QString &written)
{
    _reset = true;
    _lastChanges.reset();
    _stored = stored;
    _written = written;
    _pairs.clear();
    if (stored == written) {
        appendIdentical(_pairs, written, 0, 0);
        return;
    }
    // Lines of a text with carriage returns do not split as the editor's do.
    if (stored.contains(u'\r')) {
        if (!ecma::isBlank(stored) && !written.isEmpty())
            _pairs.append({0, stored.size(), 0, written.size()});
        return;
    }
    pairBlocks();
    joinPairsThatReadApart();
}

QStringView StoredTextKeeper::storedOf(const Pair &pair) const
{
    return QStringView(_stored).sliced(pair.storedStart, pair.storedEnd - pair.storedStart);
}

QStringView StoredTextKeeper::writtenOf(const Pair &pair) const
{
    return QStringView(_written).sliced(pair.writtenStart, pair.writtenEnd - pair.writtenStart);
}

// Blocks written alike pair up one to one; the blocks between two such pairs
// (a scene break written "* * *", a list with blank lines between its items)
// pair up as one stretch.
void StoredTextKeeper::pairBlocks()
{
    const auto s = blocksOf(_stored);
    const auto w = blocksOf(_written);
    auto storedBlock = [&](qsizetype k) { return QStringView(_stored).sliced(s[k].first, s[k].second - s[k].first); };
    auto writtenBlock = [&](qsizetype k) { return QStringView(_written).sliced(w[k].first, w[k].second - w[k].first); };
    auto add = [&](qsizetype i0, qsizetype i1, qsizetype j0, qsizetype j1) {
        _pairs.append({s[i0].first, s[i1 - 1].second, w[j0].first, w[j1 - 1].second});
    };

    qsizetype i = 0;
    qsizetype j = 0;
    while (i < s.size() && j < w.size()) {
        if (storedBlock(i) == writtenBlock(j)) {
            add(i, i + 1, j, j + 1);
            ++i;
            ++j;
            continue;
        }
        // The nearest blocks ahead written alike.
        std::optional<std::pair<qsizetype, qsizetype>> anchor;
        for (qsizetype d = 1; d <= 2 * kLookahead && !anchor; ++d) {
            for (qsizetype di = std::max<qsizetype>(0, d - kLookahead); di <= std::min(d, kLookahead); ++di) {
                const qsizetype dj = d - di;
                if (i + di < s.size() && j + dj < w.size() && storedBlock(i + di) == writtenBlock(j + dj)) {
                    anchor = std::pair{di, dj};
                    break;
                }
            }
        }
        if (!anchor) {
            // Nothing alike nearby: block by block, checked afterwards.
            add(i, i + 1, j, j + 1);
            ++i;
            ++j;
            continue;
        }
        const auto [di, dj] = *anchor;
        if (di == dj) {
            // As many blocks on each side: block by block, checked afterwards.
            for (qsizetype k = 0; k < di; ++k)
                add(i + k, i + k + 1, j + k, j + k + 1);
        } else if (di > 0 && dj > 0) {
            add(i, i + di, j, j + dj);
        } else if (!_pairs.isEmpty()) {
            // Blocks on one side only (a link definition, say) join the pair before.
            if (di > 0)
                _pairs.last().storedEnd = s[i + di - 1].second;
            else
                _pairs.last().writtenEnd = w[j + dj - 1].second;
        } else {
            add(i, i + di + 1, j, j + dj + 1);
            i += di + 1;
            j += dj + 1;
            continue;
        }
        i += di;
        j += dj;
    }
    if (i < s.size() || j < w.size()) {
        if (_pairs.isEmpty())
            return; // one of the texts has no block at all
        if (i < s.size())
            _pairs.last().storedEnd = s.last().second;
        if (j < w.size())
            _pairs.last().writtenEnd = w.last().second;
    }
}

void StoredTextKeeper::joinPairsThatReadApart()
{
    for (qsizetype k = 0; k < _pairs.size();) {
        const Pair &pair = _pairs[k];
        if (storedOf(pair) == writtenOf(pair)) {
            ++k;
            continue;
        }
        if (pair.storedEnd - pair.storedStart > kMaxCheckedPair) {
            // Too long to check again and again: the rest is one stretch.
            const Pair rest{pair.storedStart, _pairs.last().storedEnd, pair.writtenStart, _pairs.last().writtenEnd};
            _pairs.resize(k);
            _pairs.append(rest);
            return;
        }
        if (readsAlike(storedOf(pair), writtenOf(pair)) || _pairs.size() == 1) {
            ++k;
            continue;
        }
        const qsizetype first = std::max<qsizetype>(0, k - 1);
        const qsizetype last = std::min(_pairs.size() - 1, k + 1);
        const Pair joined{_pairs[first].storedStart, _pairs[last].storedEnd, _pairs[first].writtenStart,
                          _pairs[last].writtenEnd};
        _pairs.remove(first, last - first + 1);
        _pairs.insert(first, joined);
        k = first;
    }
}

qsizetype StoredTextKeeper::storedOffset(qsizetype writtenOffset) const
{
    const qsizetype offset = std::clamp<qsizetype>(writtenOffset, 0, _written.size());
    const auto after = std::partition_point(_pairs.cbegin(), _pairs.cend(),
                                            [offset](const Pair &pair) { return pair.writtenStart <= offset; });
    if (after == _pairs.cbegin())
        return std::min(offset, _stored.size());
    const Pair &pair = *(after - 1);
    if (offset >= pair.writtenEnd)
        return std::min(pair.storedEnd + (offset - pair.writtenEnd), _stored.size());
    return pair.storedStart + std::min(offset - pair.writtenStart, pair.storedEnd - pair.storedStart);
}

// Whether the stretch from pair `first` to pair `last` (either may lie outside
// the list: the text's start or end) reads alike in both new texts.
bool StoredTextKeeper::windowReadsAlike(const QString &stored, const QString &written, qsizetype first,
                                        qsizetype last, const QList<Pair> &pairs) const
{
    const bool fromStart = first < 0;
    const bool toEnd = last >= pairs.size();
    const qsizetype storedStart = fromStart ? 0 : pairs[first].storedStart;
    const qsizetype storedEnd = toEnd ? stored.size() : pairs[last].storedEnd;
    const qsizetype writtenStart = fromStart ? 0 : pairs[first].writtenStart;
    const qsizetype writtenEnd = toEnd ? written.size() : pairs[last].writtenEnd;
    return readsAlike(QStringView(stored).sliced(storedStart, storedEnd - storedStart),
                      QStringView(written).sliced(writtenStart, writtenEnd - writtenStart));
}

QString StoredTextKeeper::update(const QString &written, const std::optional<TextEdit> &change)
{
    if (!_reset) {
        reset(written, written);
        return _stored;
    }
    if (written == _written) {
        _lastChanges.emplace();
        return _stored;
    }

    const qsizetype oldSize = _written.size();
    const qsizetype newSize = written.size();
    // The editor's own account of its change, when it reads as one.
    const bool toldChange = change && change->oldStart == change->newStart && change->oldStart >= 0
        && change->oldEnd >= change->oldStart && change->oldEnd <= oldSize && change->newEnd >= change->newStart
        && change->newEnd <= newSize && oldSize - change->oldEnd == newSize - change->newEnd
        && QStringView(_written).first(change->oldStart) == QStringView(written).first(change->newStart)
        && QStringView(_written).sliced(change->oldEnd) == QStringView(written).sliced(change->newEnd);
    qsizetype prefix = toldChange ? change->oldStart : commonPrefix(_written, written);
    qsizetype suffix = toldChange ? oldSize - change->oldEnd
                                  : commonSuffix(_written, written, std::min(oldSize, newSize) - prefix);

    // The pairs a change [from, to) of the old writing touches: [first, last],
    // empty (first > last) when it lies in the blank lines between blocks. An
    // insertion touches the block it stands in or borders (it may extend it); a
    // deletion or a replacement the blocks whose characters it takes.
    auto touched = [this](qsizetype from, qsizetype to) {
        const auto begin = _pairs.cbegin();
        const auto end = _pairs.cend();
        const bool insertion = from == to;
        const auto first = std::partition_point(begin, end, [from, insertion](const Pair &p) {
            return insertion ? p.writtenEnd < from : p.writtenEnd <= from;
        });
        const auto after = std::partition_point(begin, end, [to, insertion](const Pair &p) {
            return insertion ? p.writtenStart <= to : p.writtenStart < to;
        });
        return std::pair<qsizetype, qsizetype>{first - begin, (after - begin) - 1};
    };

    // An insertion or a deletion may stand anywhere along a run of equal
    // characters (a new empty paragraph: one more line feed among several;
    // a removed block: its text with the blank line before or after it). Of
    // those places take the one that touches the fewest blocks.
    if (!toldChange && (prefix == oldSize - suffix || prefix == newSize - suffix)) {
        const bool insertion = prefix == oldSize - suffix;
        const QString &holder = insertion ? written : _written;
        const qsizetype length = std::abs(newSize - oldSize);
        qsizetype best = prefix;
        qsizetype fewest = -1;
        qsizetype at = prefix;
        for (qsizetype step = 0; step <= kMaxSlide; ++step) {
            const auto [first, last] = touched(at, insertion ? at : at + length);
            const qsizetype count = std::max<qsizetype>(0, last - first + 1);
            if (fewest < 0 || count < fewest) {
                fewest = count;
                best = at;
            }
            if (count == 0 || at == 0 || holder[at - 1] != holder[at + length - 1])
                break;
            --at;
        }
        suffix += prefix - best;
        prefix = best;
    }

    const qsizetype from = prefix;
    const qsizetype to = oldSize - suffix;
    const QString inserted = written.mid(prefix, newSize - suffix - prefix);
    const qsizetype delta = inserted.size() - (to - from);
    auto [first, last] = touched(from, to);

    // A change inside one block: the same change in the author's writing of
    // it, where the two are written alike around the change.
    if (first == last) {
        const Pair &pair = _pairs[first];
        const QStringView storedBlock = storedOf(pair);
        const QStringView writtenBlock = writtenOf(pair);
        const qsizetype alikeBefore = commonPrefix(storedBlock, writtenBlock);
        const qsizetype alikeAfter = commonSuffix(storedBlock, writtenBlock,
                                                  std::min(storedBlock.size(), writtenBlock.size()) - alikeBefore);
        const qsizetype start = from - pair.writtenStart;
        const qsizetype end = to - pair.writtenStart;
        std::optional<qsizetype> storedShift;
        if (start >= 0 && end <= alikeBefore)
            storedShift = 0;
        else if (start >= writtenBlock.size() - alikeAfter && end <= writtenBlock.size())
            storedShift = storedBlock.size() - writtenBlock.size();
        if (storedShift) {
            const qsizetype at = pair.storedStart + start + *storedShift;
            const QString stored = _stored.left(at) + inserted + _stored.mid(at + (end - start));
            QList<Pair> pairs;
            pairs.reserve(_pairs.size());
            for (qsizetype k = 0; k < _pairs.size(); ++k) {
                if (k < first) {
                    pairs.append(_pairs[k]);
                } else if (k == first) {
                    Pair changed = _pairs[k];
                    changed.storedEnd += delta;
                    changed.writtenEnd += delta;
                    pairs.append(changed);
                } else {
                    pairs.append(shifted(_pairs[k], delta, delta));
                }
            }
            if (windowReadsAlike(stored, written, first - 1, first + 1, pairs)) {
                const Pair changed = pairs[first];
                const QStringView changedText = QStringView(stored).sliced(changed.storedStart,
                                                                          changed.storedEnd - changed.storedStart);
                if (changedText == QStringView(written).sliced(changed.writtenStart,
                                                               changed.writtenEnd - changed.writtenStart)) {
                    // Written alike again: back to one pair per block.
                    QList<Pair> split;
                    appendIdentical(split, changedText, changed.storedStart, changed.writtenStart);
                    pairs.remove(first);
                    for (qsizetype k = 0; k < split.size(); ++k)
                        pairs.insert(first + k, split[k]);
                }
                _stored = stored;
                _written = written;
                _pairs = std::move(pairs);
                _lastChanges = std::vector<TextEdit>{{at, at + (end - start), at, at + inserted.size()}};
                return _stored;
            }
        }
    }

    // Otherwise the editor's writing from the end of the pair before the
    // change to the start of the pair after it, widened while the blocks
    // beside it would read differently next to it.
    while (true) {
        const bool fromStart = first <= 0;
        const bool toEnd = last + 1 >= _pairs.size();
        const qsizetype keptStoredEnd = fromStart ? 0 : _pairs[first - 1].storedEnd;
        const qsizetype keptWrittenEnd = fromStart ? 0 : _pairs[first - 1].writtenEnd;
        const qsizetype nextStored = toEnd ? _stored.size() : _pairs[last + 1].storedStart;
        const qsizetype nextWritten = toEnd ? oldSize : _pairs[last + 1].writtenStart;
        const QString middle = written.mid(keptWrittenEnd, newSize - (oldSize - nextWritten) - keptWrittenEnd);
        QString stored = _stored.left(keptStoredEnd) + middle + _stored.mid(nextStored);
        const qsizetype storedShift = stored.size() - _stored.size();
        const qsizetype writtenShift = newSize - oldSize;

        QList<Pair> pairs;
        pairs.reserve(_pairs.size() + 4);
        const qsizetype keptBefore = fromStart ? 0 : first;
        for (qsizetype k = 0; k < keptBefore; ++k)
            pairs.append(_pairs[k]);
        appendIdentical(pairs, middle, keptStoredEnd, keptWrittenEnd);
        const qsizetype nextIndex = pairs.size();
        for (qsizetype k = toEnd ? _pairs.size() : last + 1; k < _pairs.size(); ++k)
            pairs.append(shifted(_pairs[k], storedShift, writtenShift));

        if ((fromStart && toEnd) || windowReadsAlike(stored, written, keptBefore - 1, nextIndex, pairs)) {
            // The stretch is written anew: where the author's writing of it
            // reads otherwise than the editor's, it changes to the editor's
            // (found by comparing the two writings of the same blocks), and
            // the change itself is where it was made.
            const QStringView oldStretch = QStringView(_stored).sliced(keptStoredEnd, nextStored - keptStoredEnd);
            const QStringView oldWriting = QStringView(_written).sliced(keptWrittenEnd, nextWritten - keptWrittenEnd);
            std::vector<TextEdit> changes;
            if (oldStretch != oldWriting) {
                const auto forms = text_edits::between(oldStretch, oldWriting, kMaxFormsComparison);
                changes = forms ? *forms
                                : std::vector<TextEdit>{{0, oldStretch.size(), 0, oldWriting.size()}};
            }
            const qsizetype changeStart = from - keptWrittenEnd;
            text_edits::append(changes, {changeStart, to - keptWrittenEnd, changeStart, changeStart + inserted.size()});
            for (TextEdit &edit : changes) {
                edit.oldStart += keptStoredEnd;
                edit.oldEnd += keptStoredEnd;
                edit.newStart += keptStoredEnd;
                edit.newEnd += keptStoredEnd;
            }
            _lastChanges = std::move(changes);
            _stored = std::move(stored);
            _written = written;
            _pairs = std::move(pairs);
            return _stored;
        }
        first = std::max<qsizetype>(0, first - 1);
        last = std::min(_pairs.size() - 1, last + 1);
    }
}

} // namespace zembra
