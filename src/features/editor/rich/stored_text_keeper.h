#pragma once

#include <QList>
#include <QString>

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
    // the keeper moves on to it.
    QString update(const QString &written);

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
};

} // namespace zembra
