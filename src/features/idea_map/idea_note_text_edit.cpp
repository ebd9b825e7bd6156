#include "features/idea_map/idea_note_text_edit.h"

#include "data/util/ecma_whitespace.h"
#include "data/util/file_bytes.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <utility>
#include <vector>

namespace zembra {

namespace {

// What stood before a block in the loaded text, kept in the block's format.
// A block without the property follows a line feed: the text's usual break
// and the one Enter and a paste make.
constexpr int breakProperty = QTextFormat::UserProperty + 1;
enum BreakKind : int {
    lineFeed = 0,
    joined = 1, // a long paragraph cut here: nothing stood between the blocks
    carriageReturnLineFeed = 2,
    carriageReturn = 3,
    paragraphSeparator = 4,
    // The two characters a plain text document also takes as block breaks.
    frameStart = 5,
    frameEnd = 6,
};

// The break that `text` holds at `i`, with its length, or none.
std::pair<BreakKind, int> breakAt(const QChar *text, qsizetype i, qsizetype size)
{
    switch (text[i].unicode()) {
    case u'\n': return {lineFeed, 1};
    case u'\r':
        if (i + 1 < size && text[i + 1] == u'\n')
            return {carriageReturnLineFeed, 2};
        return {carriageReturn, 1};
    case 0x2029: return {paragraphSeparator, 1};
    case 0xFDD0: return {frameStart, 1};
    case 0xFDD1: return {frameEnd, 1};
    default: return {lineFeed, 0};
    }
}

QString breakText(int kind)
{
    switch (kind) {
    case joined: return QString();
    case carriageReturnLineFeed: return QStringLiteral("\r\n");
    case carriageReturn: return QStringLiteral("\r");
    case paragraphSeparator: return QString(QChar(0x2029));
    case frameStart: return QString(QChar(0xFDD0));
    case frameEnd: return QString(QChar(0xFDD1));
    default: return QStringLiteral("\n");
    }
}

// Where a paragraph's block that starts at `from` ends: after the last white
// space in the final quarter of the longest block, else at its full length,
// never between the two halves of a surrogate pair.
qsizetype cutAfter(const QChar *text, qsizetype from)
{
    const qsizetype limit = from + IdeaNoteTextEdit::maxBlockLength;
    for (qsizetype i = limit - 1; i >= limit - IdeaNoteTextEdit::maxBlockLength / 4; --i) {
        if (ecma::isWhiteSpace(text[i]))
            return i + 1;
    }
    if (text[limit - 1].isHighSurrogate() && text[limit].isLowSurrogate())
        return limit - 1;
    return limit;
}

// Splits the current block at the cursor; the new block follows a line feed.
void insertLineFeed(QTextCursor &cursor)
{
    cursor.insertBlock(QTextBlockFormat(), cursor.charFormat());
}

} // namespace

IdeaNoteTextEdit::IdeaNoteTextEdit(QWidget *parent) : QPlainTextEdit(parent) {}

void IdeaNoteTextEdit::loadInto(QTextDocument &document, const QString &text)
{
    const QChar *chars = text.constData();
    const qsizetype size = text.size();
    // The text as the document takes it: every break a line feed, long
    // paragraphs cut; the kinds of the breaks that were something else.
    QString load;
    load.reserve(size + size / (maxBlockLength * 3 / 4) + 1);
    // A note of many megabytes is copied here once; its pages are faulted
    // in as huge pages, not one small page after another.
    adviseHugePages(load.data(), load.capacity() * qsizetype(sizeof(QChar)));
    std::vector<std::pair<int, BreakKind>> marks;
    int block = 0;
    const auto appendParagraph = [&](qsizetype from, qsizetype to) {
        while (to - from > maxBlockLength) {
            const qsizetype cut = cutAfter(chars, from);
            load.append(chars + from, cut - from);
            load.append(u'\n');
            marks.emplace_back(++block, joined);
            from = cut;
        }
        load.append(chars + from, to - from);
    };
    qsizetype start = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const auto [kind, length] = breakAt(chars, i, size);
        if (length == 0)
            continue;
        appendParagraph(start, i);
        load.append(u'\n');
        ++block;
        if (kind != lineFeed)
            marks.emplace_back(block, kind);
        i += length - 1;
        start = i + 1;
    }
    appendParagraph(start, size);

    const bool undo = document.isUndoRedoEnabled();
    document.setUndoRedoEnabled(false);
    document.setPlainText(load);
    load = QString();
    if (!marks.empty()) {
        QTextCursor cursor(&document);
        cursor.beginEditBlock();
        for (const auto &[number, kind] : marks) {
            QTextCursor at(document.findBlockByNumber(number));
            QTextBlockFormat format = at.blockFormat();
            format.setProperty(breakProperty, int(kind));
            at.setBlockFormat(format);
        }
        cursor.endEditBlock();
    }
    document.setUndoRedoEnabled(undo);
}

QString IdeaNoteTextEdit::textOf(const QTextDocument &document)
{
    QString text;
    text.reserve(document.characterCount());
    adviseHugePages(text.data(), text.capacity() * qsizetype(sizeof(QChar)));
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block != document.begin())
            text += breakText(block.blockFormat().intProperty(breakProperty));
        text += block.text();
    }
    return text;
}

void IdeaNoteTextEdit::setNoteText(const QString &text)
{
    loadInto(*document(), text);
    document()->clearUndoRedoStacks();
    moveCursor(QTextCursor::Start);
}

QString IdeaNoteTextEdit::noteText() const
{
    return textOf(*document());
}

void IdeaNoteTextEdit::keyPressEvent(QKeyEvent *event)
{
    if (isReadOnly()) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    QTextCursor cursor = textCursor();
    // A new line never takes over the mark of a cut paragraph.
    if (event->matches(QKeySequence::InsertParagraphSeparator)) {
        insertLineFeed(cursor);
        setTextCursor(cursor);
        ensureCursorVisible();
        return;
    }
    // Where a paragraph was cut there is no character to delete: the key
    // deletes the character across the cut, as it would in one block.
    if (!cursor.hasSelection() && event->modifiers() == Qt::NoModifier) {
        const QTextBlock block = cursor.block();
        const int position = cursor.position();
        if (event->key() == Qt::Key_Backspace && cursor.positionInBlock() == 0
            && block.blockFormat().intProperty(breakProperty) == joined && block.previous().length() > 1) {
            cursor.setPosition(position - 1);
            cursor.deletePreviousChar();
            cursor.setPosition(position - 1);
            setTextCursor(cursor);
            return;
        }
        const QTextBlock next = block.next();
        if (event->key() == Qt::Key_Delete && cursor.atBlockEnd() && next.isValid()
            && next.blockFormat().intProperty(breakProperty) == joined && next.length() > 1) {
            cursor.setPosition(position + 1);
            cursor.deleteChar();
            cursor.setPosition(position);
            setTextCursor(cursor);
            return;
        }
    }
    QPlainTextEdit::keyPressEvent(event);
}

void IdeaNoteTextEdit::insertFromMimeData(const QMimeData *source)
{
    if (isReadOnly() || !source || !source->hasText())
        return;
    const QString text = source->text();
    QTextCursor cursor = textCursor();
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    const QChar *chars = text.constData();
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const auto [kind, length] = breakAt(chars, i, text.size());
        if (length == 0)
            continue;
        cursor.insertText(text.mid(start, i - start));
        insertLineFeed(cursor);
        i += length - 1;
        start = i + 1;
    }
    cursor.insertText(text.mid(start));
    cursor.endEditBlock();
    setTextCursor(cursor);
    ensureCursorVisible();
}

} // namespace zembra
