#include "features/idea_map/idea_note_text_edit.h"

#include "data/util/ecma_whitespace.h"
#include "data/util/file_bytes.h"

#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <memory>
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

// Whether a key only moves the caret, or the selection with Shift, within
// what the field shows, or is a modifier pressed on its own.
bool isCaretMove(const QKeyEvent &event)
{
    switch (event.key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta: return true;
    default: break;
    }
    if (event.modifiers() & ~Qt::KeyboardModifiers(Qt::ShiftModifier | Qt::KeypadModifier))
        return false;
    switch (event.key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End: return true;
    default: return false;
    }
}

// Splits the current block at the cursor; the new block follows a line feed.
void insertLineFeed(QTextCursor &cursor)
{
    cursor.insertBlock(QTextBlockFormat(), cursor.charFormat());
}

// Removes the selection. Where it spans blocks, the joined block follows
// what stood before the selection's first block; a plain text field would
// keep the last block's format when the selection begins at a block's start.
void removeSelection(QTextCursor &cursor)
{
    if (!cursor.hasSelection())
        return;
    const QTextBlock first = cursor.document()->findBlock(cursor.selectionStart());
    const QTextBlockFormat before = first.blockFormat();
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    QTextBlockFormat joined = cursor.blockFormat();
    if (joined.intProperty(breakProperty) != before.intProperty(breakProperty)) {
        if (before.hasProperty(breakProperty))
            joined.setProperty(breakProperty, before.intProperty(breakProperty));
        else
            joined.clearProperty(breakProperty);
        cursor.setBlockFormat(joined);
    }
    cursor.endEditBlock();
}

// The document's text with the breaks its blocks were loaded with.
QString textOf(const QTextDocument &document)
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

} // namespace

IdeaNoteTextEdit::IdeaNoteTextEdit(QWidget *parent) : QPlainTextEdit(parent)
{
    m_slices.setInterval(0);
    connect(&m_slices, &QTimer::timeout, this, [this] { appendSlice(laterSlice); });
}

void IdeaNoteTextEdit::setNoteText(const QString &text)
{
    m_slices.stop();
    // The slices are appended without undo steps; the history starts once
    // the whole text is in.
    document()->setUndoRedoEnabled(false);
    m_source = text;
    m_next = 0;
    m_loading = true;
    appendSlice(firstSlice);
    moveCursor(QTextCursor::Start);
    if (m_loading)
        m_slices.start();
}

void IdeaNoteTextEdit::finishLoading()
{
    while (m_loading)
        appendSlice(m_source.size());
}

void IdeaNoteTextEdit::appendSlice(qsizetype budget)
{
    const QChar *chars = m_source.constData();
    const qsizetype size = m_source.size();
    // The slice as the document takes it: every break a line feed, long
    // paragraphs cut; the kinds of the breaks that were something else,
    // by the number of the block that follows them.
    QString piece;
    const qsizetype rest = size - m_next;
    const qsizetype restInDocument = rest + rest / (maxBlockLength * 3 / 4) + 2;
    // The first slice is held with room for the whole text. The document
    // takes the slice over as its buffer and copies it, with that room, at
    // its first block: the later slices fill the room, and the buffer of
    // tens of megabytes is never grown and copied again.
    piece.reserve(m_next == 0 ? restInDocument : std::min(restInDocument, budget + maxBlockLength + 2));
    std::vector<std::pair<int, BreakKind>> marks;
    qsizetype next = m_next;
    // The number of the block the slice goes on in, counted afresh: an edit
    // made meanwhile may have added or removed blocks before it.
    QTextDocument &document = *this->document();
    int block = m_next == 0 ? 0 : document.blockCount() - 1;
    while (next < size && piece.size() < budget) {
        // A paragraph ends within the next block's length, or the text does,
        // or the paragraph is longer than a block and is cut.
        const qsizetype limit = std::min(size, next + maxBlockLength);
        std::pair<BreakKind, int> found{lineFeed, 0};
        qsizetype i = next;
        for (; i < size && i <= limit; ++i) {
            found = breakAt(chars, i, size);
            if (found.second != 0)
                break;
        }
        if (found.second != 0) {
            piece.append(chars + next, i - next);
            piece.append(u'\n');
            ++block;
            if (found.first != lineFeed)
                marks.emplace_back(block, found.first);
            next = i + found.second;
        } else if (i >= size) {
            piece.append(chars + next, size - next);
            next = size;
        } else {
            const qsizetype cut = cutAfter(chars, next);
            piece.append(chars + next, cut - next);
            piece.append(u'\n');
            marks.emplace_back(++block, joined);
            next = cut;
        }
    }

    if (m_next == 0) {
        document.setPlainText(piece);
    } else {
        // The caret stays where the user put it, also at the end of what
        // was in so far.
        const int caret = textCursor().position();
        const int anchor = textCursor().anchor();
        QTextCursor end(&document);
        end.movePosition(QTextCursor::End);
        // The blocks a text makes take the format of the block it goes into:
        // the last block's mark is set aside while the slice goes in.
        const QTextBlockFormat last = end.blockFormat();
        if (last.hasProperty(breakProperty)) {
            QTextBlockFormat unmarked = last;
            unmarked.clearProperty(breakProperty);
            end.setBlockFormat(unmarked);
        }
        const int lastBlockStart = end.block().position();
        end.insertText(piece);
        if (last.hasProperty(breakProperty))
            QTextCursor(document.findBlock(lastBlockStart)).setBlockFormat(last);
        QTextCursor kept = textCursor();
        if (kept.position() != caret || kept.anchor() != anchor) {
            kept.setPosition(anchor);
            kept.setPosition(caret, QTextCursor::KeepAnchor);
            setTextCursor(kept);
        }
    }
    piece = QString();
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
    m_next = next;
    if (next < size)
        return;
    m_slices.stop();
    m_source = QString();
    m_loading = false;
    document.setUndoRedoEnabled(true);
    document.clearUndoRedoStacks();
    emit loaded();
}

QString IdeaNoteTextEdit::noteText()
{
    finishLoading();
    return textOf(*document());
}

void IdeaNoteTextEdit::keyPressEvent(QKeyEvent *event)
{
    // Moving the caret needs no more of the text than is in; any other key
    // may edit it.
    if (!isCaretMove(*event))
        finishLoading();
    if (isReadOnly()) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    QTextCursor cursor = textCursor();
    // A selection goes the way that keeps the breaks of the lines around it.
    if (cursor.hasSelection()) {
        if (event->matches(QKeySequence::Cut)) {
            cut();
            return;
        }
        if ((event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete)
            && !(event->modifiers() & ~Qt::KeyboardModifiers(Qt::ShiftModifier | Qt::KeypadModifier))) {
            deleteSelection();
            return;
        }
    }
    // A new line never takes over the mark of a cut paragraph.
    if (event->matches(QKeySequence::InsertParagraphSeparator)) {
        cursor.beginEditBlock();
        removeSelection(cursor);
        insertLineFeed(cursor);
        cursor.endEditBlock();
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
        // Joining two lines, also with an empty one.
        const bool joinsPrevious =
            event->key() == Qt::Key_Backspace && cursor.positionInBlock() == 0 && block.previous().isValid();
        const bool joinsNext = event->key() == Qt::Key_Delete && cursor.atBlockEnd() && next.isValid();
        if (joinsPrevious || joinsNext) {
            cursor.setPosition(joinsPrevious ? position - 1 : position + 1, QTextCursor::KeepAnchor);
            removeSelection(cursor);
            setTextCursor(cursor);
            ensureCursorVisible();
            return;
        }
    }
    QPlainTextEdit::keyPressEvent(event);
}

void IdeaNoteTextEdit::inputMethodEvent(QInputMethodEvent *event)
{
    finishLoading();
    QPlainTextEdit::inputMethodEvent(event);
}

void IdeaNoteTextEdit::contextMenuEvent(QContextMenuEvent *event)
{
    finishLoading();
    const std::unique_ptr<QMenu> menu(createEditMenu(event->pos()));
    menu->exec(event->globalPos());
}

QMenu *IdeaNoteTextEdit::createEditMenu(const QPoint &position)
{
    QMenu *menu = createStandardContextMenu(position);
    for (QAction *action : menu->actions()) {
        const QString name = action->objectName();
        if (name != QLatin1String("edit-cut") && name != QLatin1String("edit-delete"))
            continue;
        disconnect(action, &QAction::triggered, nullptr, nullptr);
        if (name == QLatin1String("edit-cut"))
            connect(action, &QAction::triggered, this, &IdeaNoteTextEdit::cut);
        else
            connect(action, &QAction::triggered, this, &IdeaNoteTextEdit::deleteSelection);
    }
    return menu;
}

void IdeaNoteTextEdit::selectAll()
{
    finishLoading();
    QPlainTextEdit::selectAll();
}

void IdeaNoteTextEdit::cut()
{
    finishLoading();
    if (isReadOnly() || !textCursor().hasSelection()) {
        QPlainTextEdit::cut();
        return;
    }
    copy();
    deleteSelection();
}

void IdeaNoteTextEdit::undo()
{
    finishLoading();
    QPlainTextEdit::undo();
}

void IdeaNoteTextEdit::redo()
{
    finishLoading();
    QPlainTextEdit::redo();
}

void IdeaNoteTextEdit::clear()
{
    // Nothing is left to take in: the field is to be empty.
    setNoteText(QString());
}

void IdeaNoteTextEdit::setPlainText(const QString &text)
{
    setNoteText(text);
}

void IdeaNoteTextEdit::insertPlainText(const QString &text)
{
    finishLoading();
    QPlainTextEdit::insertPlainText(text);
}

void IdeaNoteTextEdit::appendPlainText(const QString &text)
{
    finishLoading();
    QPlainTextEdit::appendPlainText(text);
}

void IdeaNoteTextEdit::deleteSelection()
{
    finishLoading();
    if (isReadOnly())
        return;
    QTextCursor cursor = textCursor();
    removeSelection(cursor);
    setTextCursor(cursor);
    ensureCursorVisible();
}

void IdeaNoteTextEdit::insertFromMimeData(const QMimeData *source)
{
    finishLoading();
    if (isReadOnly() || !source || !source->hasText())
        return;
    const QString text = source->text();
    QTextCursor cursor = textCursor();
    cursor.beginEditBlock();
    removeSelection(cursor);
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
