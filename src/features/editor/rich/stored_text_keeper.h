#pragma once

#include "data/text/text_edits.h"

#include <QList>
#include <QString>

#include <optional>
#include <vector>

namespace zembra {

// Keeps what the author wrote in the stored text while the visual editor
// writes its document back after every change.
//
// The editor writes the whole document in its own forms ("---" for a scene
// break, "-" before a bullet, "**" around bold text). A text the editor did
// not write (an import, a text of an older version, the built-in books) may
// say the same thing in other forms ("* * *", "*", "__"), and rewriting all of
// it on the first key would change characters the author never touched. The
// keeper pairs the blocks of the stored text with the blocks of the editor's
// writing once, and after a change takes the editor's writing only where the
// change is; every other block keeps its characters. A block that would read
// differently beside its new neighbours is rewritten too, so the result always
// reads as the editor's own writing does (the editor writes what it reads from
// either the same way).
//
// Pure text work, no widget: reading goes through ZembraRichDocumentCodec.
// Where the editor's writing changed, from where its document changed: the
// document's text (one character per line end and embed) went from
// `oldDocument` to `newDocument` by `documentChange`, its writing from
// `oldWritten` to `newWritten`. Comparing the writings finds the change
// only up to a slide along alike characters (a "c" typed before "cat" reads
// as one typed after its "c"); the document's account places it. None where
// the account does not carry over to the writing (the characters it slides
// over are written otherwise, or there are none).
std::optional<TextEdit> writtenChangeOf(QStringView oldDocument, QStringView newDocument,
                                        const TextEdit &documentChange, QStringView oldWritten,
                                        QStringView newWritten);

class StoredTextKeeper
{
public:
    // Starts from a stored text and the editor's writing of the document it
    // reads as.
    void reset(const QString &stored, const QString &written);
    void clear();
    bool isReset() const { return _reset; }

    const QString &stored() const { return _stored; }
    const QString &written() const { return _written; }

    // The stored text for the document the editor now writes as `written`;
    // the keeper moves on to it. `change`, when the editor knows it, is where
    // its writing changed: [oldStart, oldEnd) of the writing before became
    // [newStart, newEnd) of `written`. It is taken when it reads so; else the
    // keeper finds the change by comparing the two writings, which cannot
    // tell where in a run of alike characters it was made.
    QString update(const QString &written, const std::optional<TextEdit> &change = std::nullopt);
    // What the last update changed in the stored text: the edits that lead
    // from the stored text before to the stored text now (the change itself,
    // and the author's forms the editor's writing replaced around it). None
    // when the keeper started afresh.
    const std::optional<std::vector<TextEdit>> &lastChanges() const { return _lastChanges; }

    // The offset in the stored text of an offset in the editor's writing:
    // exact in a stretch both texts spell alike, else the same distance into
    // the stretch the offset lies in (or after).
    qsizetype storedOffset(qsizetype writtenOffset) const;

    // A stretch of the stored text and the stretch of the editor's writing
    // that reads the same (one or more blocks); the stretches of a text follow
    // one another with only blank lines between them.
    struct Pair
    {
        qsizetype storedStart = 0;
        qsizetype storedEnd = 0;
        qsizetype writtenStart = 0;
        qsizetype writtenEnd = 0;
        bool operator==(const Pair &) const = default;
    };
    const QList<Pair> &pairs() const { return _pairs; }

private:
    QStringView storedOf(const Pair &pair) const;
    QStringView writtenOf(const Pair &pair) const;
    void pairBlocks();
    void joinPairsThatReadApart();
    bool windowReadsAlike(const QString &stored, const QString &written, qsizetype first, qsizetype last,
                          const QList<Pair> &pairs) const;

    bool _reset = false;
    QString _stored;
    QString _written;
    QList<Pair> _pairs;
    std::optional<std::vector<TextEdit>> _lastChanges;
};

} // namespace zembra
