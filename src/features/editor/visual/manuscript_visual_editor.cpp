/*
 * Edits a manuscript stored as Markdown in a QTextEdit and keeps the stored text and the rich
 * document in step in both directions. Text from the controller is parsed and loaded whole by
 * replaceDocument; an edit is recorded by recordDocumentChange, then written out by writeBack
 * through _keeper, which merges it into the author's own spelling. _lastMarkdown holds the text
 * both sides last agreed on, while _applyingMarkdown and _replacingDocument stop one side's update
 * from echoing back as a change of the other. Formatting commands change only the document's
 * formats, and the same write-back carries them to the stored text.
 */
#include "features/editor/visual/manuscript_visual_editor.h"

#include "data/text/manuscript_formatting.h"
#include "data/util/ecma_whitespace.h"
#include "data/util/enum_names.h"
#include "features/editor/rich/zembra_rich_document_codec.h"
#include "features/editor/visual/block_embed_views.h"
#include "features/editor/visual/visual_editor_dialogs.h"
#include "l10n/app_localizations.h"
#include "theme/app_theme.h"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace zembra {

namespace keys = rich_keys;

// Draws the inline attributes and the heading and code look of each line.
// Its formats live in the layout only: never stored, never undone.
class RichTextHighlighter : public QSyntaxHighlighter
{
public:
    explicit RichTextHighlighter(QTextDocument *document) : QSyntaxHighlighter(document) {}

    void setLook(const RichTextLook &look) { _look = look; }

protected:
    // Formats are built from the stored attributes of each fragment, with sizes taken from the
    // document's default font. Whatever changes that font or _look must therefore call
    // rehighlight() afterwards, as applyTheme does.
    void highlightBlock(const QString &) override
    {
        const QTextBlock block = currentBlock();
        const RichAttributes line = RichTextBridge::lineAttributes(block);
        const QFont base = document()->defaultFont();
        // A QFont reports a pixel size of -1 when it was set in points, so the unit is settled
        // once here and kept for the heading sizes below.
        const double baseSize = base.pixelSize() > 0 ? base.pixelSize() : base.pointSizeF();
        const bool pixels = base.pixelSize() > 0;
        // The level indexes headingScale, so it is clamped to 1..6: a stored level of 9 is drawn
        // as 6. Zero means the line is no heading.
        const int level = line.contains(keys::header) ? std::clamp(line.value(keys::header).toInt(), 1, 6) : 0;
        const bool codeLine = line.value(keys::codeBlock).toBool();
        // Indexed by heading level; slot 0 only fills the place of "no heading". With a 16 pixel
        // base, level 1 gives 25.6, drawn at 26, and level 2 gives 22.4, drawn at 22.
        static constexpr double headingScale[] = {1.0, 1.6, 1.4, 1.25, 1.12, 1.0, 0.95};
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // An embed's object character is drawn by its registered handler, so text formats are
            // not laid over it.
            if (fragment.charFormat().objectType() == RichTextBridge::kEmbedObjectType)
                continue;
            const RichAttributes attributes = RichTextBridge::inlineAttributes(fragment.charFormat());
            QTextCharFormat format;
            if (level > 0) {
                const double size = baseSize * headingScale[level];
                if (pixels)
                    format.setProperty(QTextFormat::FontPixelSize, int(std::lround(size)));
                else
                    format.setFontPointSize(size);
            }
            format.setFontWeight(level > 0 || attributes.value(keys::bold).toBool() ? QFont::Bold : QFont::Normal);
            format.setFontItalic(attributes.value(keys::italic).toBool());
            format.setFontStrikeOut(attributes.value(keys::strike).toBool());
            // Either the whole line is code or just this stretch is inline code; both get the same
            // fixed-pitch face.
            if (codeLine || attributes.value(keys::code).toBool()) {
                format.setFontFamilies(QStringList{QStringLiteral("monospace")});
                format.setFontFixedPitch(true);
            }
            const QString link = attributes.value(keys::link).toString();
            // A link whose address is blank is drawn as ordinary text. The link colour is set
            // before the chosen colours, so a colour or highlight picked by the author wins over
            // it while the underline stays.
            if (!ecma::isBlank(link)) {
                format.setFontUnderline(true);
                format.setForeground(_look.link);
            }
            // A chosen colour is drawn readable on what it stands on (the
            // highlight, else the editor); the stored colour never changes.
            const QString color = attributes.value(keys::color).toString();
            const QString background = attributes.value(keys::background).toString();
            // The colours come from stored text, so each is used only when the codec accepts it as
            // a hex colour. A value it rejects is left undrawn.
            const bool highlighted = ZembraRichDocumentCodec::isHexColor(background);
            const QColor behind = highlighted ? QColor(ecma::trim(background)) : _look.background;
            if (ZembraRichDocumentCodec::isHexColor(color))
                format.setForeground(behind.isValid() ? readableOn(QColor(ecma::trim(color)), behind)
                                                      : QColor(ecma::trim(color)));
            // A highlight without a text colour of its own gets a fixed dark text, because the
            // theme's text colour may be light and would not read on a pale highlight.
            if (highlighted) {
                format.setBackground(behind);
                if (!ZembraRichDocumentCodec::isHexColor(color))
                    format.setForeground(QColor(QStringLiteral("#1E2D2F")));
            }
            // setFormat counts from the start of the block, while fragments count from the start
            // of the document: a fragment at 25 in a block that begins at 20 starts at 5.
            setFormat(fragment.position() - block.position(), fragment.length(), format);
        }
    }

private:
    RichTextLook _look;
};

namespace {

// The line blocks the cursor's selection touches.
QList<QTextBlock> blocksOf(const QTextCursor &cursor)
{
    // A caret without a selection yields its one block. A selection that ends exactly at the start
    // of a line includes that line too, since the block is looked up by the end position.
    QList<QTextBlock> blocks;
    const QTextDocument *document = cursor.document();
    QTextBlock block = document->findBlock(cursor.selectionStart());
    const QTextBlock last = document->findBlock(cursor.selectionEnd());
    while (block.isValid()) {
        blocks.append(block);
        // The block holding the selection's end is the last one taken; without this stop the walk
        // would run on to the end of the document.
        if (block == last)
            break;
        block = block.next();
    }
    return blocks;
}

// Looks at the object type of the fragments, not at the character, so the answer depends on the
// format that embedFormat puts on the object character. An empty line has no fragments and is
// never an embed line.
bool isEmbedBlock(const QTextBlock &block)
{
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        if (it.fragment().charFormat().objectType() == RichTextBridge::kEmbedObjectType)
            return true;
    }
    return false;
}

// The keys that make a line a block of one kind; setting one removes the others.
const QStringList &lineKindKeys()
{
    // Indent and alignment are left out on purpose of the exclusion: they combine with any of
    // these kinds, so changing the kind does not remove them.
    static const QStringList kinds{keys::header, keys::list, keys::blockquote, keys::codeBlock};
    return kinds;
}

} // namespace

// The order of the steps counts: _embeds and _highlighter must exist before applyTheme, which
// hands both their look, and applyTextScale must have set the default font before the first
// document is loaded. The editor starts read-only and empty until setInputs gives it a controller.
ManuscriptVisualEditor::ManuscriptVisualEditor(QWidget *parent) : QTextEdit(parent)
{
    setObjectName(QStringLiteral("manuscript-visual-editor"));
    setAcceptRichText(false);
    setTabChangesFocus(false);
    document()->setDocumentMargin(kPadding);
    document()->setUndoRedoEnabled(true);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setMouseTracking(true);

    _embeds = new BlockEmbedViews(this);
    // The layout finds the handler by object type, so the number must be the one that embedFormat
    // gives to the object character. The destructor takes the registration back.
    document()->documentLayout()->registerHandler(RichTextBridge::kEmbedObjectType, _embeds);
    _highlighter = new RichTextHighlighter(document());
    // The editor owns these default dialogs and falls back on them whenever no others are set.
    _ownDialogs = std::make_unique<QtVisualEditorDialogs>();
    _dialogs = _ownDialogs.get();

    // The timer is restarted by each press, so running out means the pause after the last press
    // was too long to count as one sequence.
    _tapTimer.setSingleShot(true);
    _tapTimer.setInterval(kTapSequenceMs);
    connect(&_tapTimer, &QTimer::timeout, this, [this] { resetTapSequence(); });

    // Where each change of the document is, as the document tells it: the
    // stored text then changes there and nowhere else.
    connect(document(), &QTextDocument::contentsChange, this,
            [this](int position, int removed, int added) { recordDocumentChange(position, removed, added); });
    // Qt emits contentsChange for the single changes first and contentsChanged once an edit block
    // is closed, so by now recordDocumentChange has noted the edits that writeBack is about to
    // use.
    connect(document(), &QTextDocument::contentsChanged, this, [this] {
        // A list that a change put right after a list of another kind gets
        // the space above it that reading the stored text gives it.
        if (!_replacingDocument)
            RichTextBridge::spaceLists(*document(), look(), true);
        writeBack();
    });
    // A caret move or selection in the editor is mirrored into the controller, so that commands
    // working on the stored text see the same passage.
    connect(this, &QTextEdit::selectionChanged, this, [this] { syncMarkdownSelection(); });
    // Loading a document moves the cursor as well, which must not count as the author placing it.
    // plainRange and insertEmbed use the flag to choose between the caret and the end of the text.
    connect(this, &QTextEdit::cursorPositionChanged, this, [this] {
        if (!_replacingDocument)
            _caretPlaced = true;
    });
    // Text typed right after an embed must not take over its object format.
    // (With a selection, setting the format would restyle the selected text.)
    connect(this, &QTextEdit::currentCharFormatChanged, this, [this](const QTextCharFormat &format) {
        // Setting the format here emits the same signal again, but with a text format, so the
        // condition fails the second time and the recursion ends.
        if (format.objectType() == RichTextBridge::kEmbedObjectType && !textCursor().hasSelection())
            setCurrentCharFormat(RichTextBridge::textFormat({}));
    });
    // Without its own scrolling the editor is as tall as its text, so a change of the document's
    // size has to reach the surrounding layout through sizeHint.
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this, [this] {
        if (!_inputs.scrollable)
            updateGeometry();
    });
    connect(&ThemeScope::instance(), &ThemeScope::themeChanged, this, [this] { applyTheme(); });
    connect(&LocalizationScope::instance(), &LocalizationScope::languageChanged, this,
            [this] { updatePlaceholder(); });

    applyTheme();
    applyTextScale();
    updatePlaceholder();
    setReadOnly(true);
    replaceDocument(QString());
}

ManuscriptVisualEditor::~ManuscriptVisualEditor()
{
    // The controller is not owned and may outlive the editor, so its signals are cut before the
    // members they use are gone.
    if (_controller)
        disconnect(_controller, nullptr, this, nullptr);
    // The handler belongs to this widget; the layout must not use it later.
    document()->documentLayout()->unregisterHandler(RichTextBridge::kEmbedObjectType, _embeds);
}

// A null pointer brings back the editor's own dialogs, so _dialogs is never null after
// construction. Dialogs passed in are not owned and must live as long as they are set here.
void ManuscriptVisualEditor::setDialogs(VisualEditorDialogs *dialogs)
{
    _dialogs = dialogs ? dialogs : _ownDialogs.get();
}

// Takes the whole set of inputs at once, works out what differs from the last set, and does only
// the work each difference calls for. Reloading the document costs the caret and the undo history,
// so it is kept for a new controller or new line and paragraph spacing.
void ManuscriptVisualEditor::setInputs(ManuscriptVisualEditorInputs inputs)
{
    // These comparisons need the old inputs and must all be made before _inputs is overwritten
    // below.
    const bool controllerChanged = inputs.controller != _controller.data();
    const QString signature = commentSignature(inputs.comments);
    const bool commentsChanged = signature != _commentSignature;
    const bool lookChanged = inputs.lineHeight != _inputs.lineHeight
        || inputs.paragraphSpacing != _inputs.paragraphSpacing;
    const bool scaleChanged = inputs.textScale != _inputs.textScale;
    const bool imagesChanged = inputs.database != _inputs.database;
    const bool enabledChanged = inputs.enabled != _inputs.enabled;
    const bool frameChanged = inputs.framed != _inputs.framed;
    _inputs = std::move(inputs);
    _commentSignature = signature;

    if (controllerChanged) {
        // The former controller is disconnected first; otherwise its later changes would still
        // reload this editor, with the new controller's text.
        if (_controller)
            disconnect(_controller, nullptr, this, nullptr);
        _controller = _inputs.controller;
        if (_controller)
            connect(_controller, &EditorTextModel::changed, this, [this] { handleExternalMarkdownChange(); });
    }
    // setReadOnly resets the interaction flags to Qt's defaults, so the flags wanted here are set
    // after it. They let a read-only text still be selected by mouse and keyboard.
    setReadOnly(!canEdit());
    setTextInteractionFlags(canEdit() ? Qt::TextEditorInteraction
                                      : Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    _embeds->setReadOnly(!canEdit());
    _embeds->setImages(_inputs.database);
    setVerticalScrollBarPolicy(_inputs.scrollable ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, _inputs.expands ? QSizePolicy::Expanding : QSizePolicy::Preferred);
    // The placeholder depends on enabled alone, apart from the language, which has its own signal.
    if (enabledChanged)
        updatePlaceholder();
    // applyTextScale ends in applyTheme, which also covers a changed frame, so only one of the two
    // branches is needed.
    if (scaleChanged)
        applyTextScale(); // restyles as well
    else if (frameChanged)
        applyTheme();

    // The spacing is part of each block's format, which is built from look() while loading; a
    // changed look therefore needs the document loaded again. Without a controller the editor
    // shows an empty text.
    if (controllerChanged || lookChanged) {
        replaceDocument(_controller ? _controller->text() : QString());
        if (_controller && !controllerChanged) {
            // The new document starts with nothing selected, and so does the
            // stored text.
            _applyingMarkdown = true;
            // Done only when the same controller stays: a newly bound one keeps the selection it
            // arrives with. The flag stops the controller's signal from coming back as an outside
            // change.
            _controller->setSelection({});
            _applyingMarkdown = false;
        }
    } else {
        // Comments change under the author's hands (a save moves their
        // anchors with the text): only the highlights move, the caret and
        // the undo history stay.
        if (commentsChanged)
            applyCommentHighlights();
        // Marking the whole document dirty makes the layout ask the embeds for their sizes again,
        // as a picture from another source may be taller or missing. The text itself is untouched.
        if (imagesChanged)
            document()->markContentsDirty(0, document()->characterCount());
    }
    updateGeometry();
}

// ---- Binding -----------------------------------------------------------------

void ManuscriptVisualEditor::replaceDocument(const QString &text)
{
    // The new text becomes the agreed one before anything else, since the comment highlights
    // placed further down may pair the keeper with _lastMarkdown.
    _lastMarkdown = text;
    // While this is set, recordDocumentChange only tracks the raw text, writeBack does nothing,
    // and cursor moves do not count as the author's. Without it, loading would write the freshly
    // parsed text straight back over the stored one.
    _replacingDocument = true;
    // Loading without undo is faster, and the history starts afresh.
    document()->setUndoRedoEnabled(false);
    // The parsed document is kept after loading so that pairWithStoredText can write it out later
    // without parsing the text again. The keeper is cleared because its pairing belongs to the
    // former text.
    _loadedDocument = ZembraRichDocumentCodec::fromMarkdown(text);
    _keeper.clear();
    RichTextBridge::load(*document(), *_loadedDocument, look());
    document()->setUndoRedoEnabled(true);
    _embeds->clearImages(); // a section shown anew reads its images anew
    QTextCursor start(document());
    start.setPosition(0);
    // Puts the caret at the start, and the line below clears _caretPlaced, so that a command used
    // before any click inserts at the end of the text rather than at the top.
    setTextCursor(start);
    _caretPlaced = false;
    setCurrentCharFormat(RichTextBridge::textFormat({}));
    applyCommentHighlights();
    // From here on edits are counted against this raw text. The three fields must agree: the
    // current text, the text at the last writing, and an empty list of edits between them.
    _documentText = document()->toRawText();
    _writtenDocumentText = _documentText;
    _documentEdits.emplace();
    _replacingDocument = false;
}

// Turns one change reported by Qt into an entry of _documentEdits, after checking the reported
// range against the text before and after. When the report does not fit, the whole list is given
// up, and writeBack then passes the keeper no place for the change.
void ManuscriptVisualEditor::recordDocumentChange(int position, int removed, int added)
{
    // The raw text is replaced even when the change is then ignored, so that the next change is
    // compared with the text it really started from.
    const QString before = std::exchange(_documentText, document()->toRawText());
    if (_replacingDocument || !_documentEdits)
        return;
    const QString &after = _documentText;
    // Both ends start from the same position: 2 removed and 5 added at 10 turns the old stretch
    // 10..12 into the new stretch 10..15.
    qsizetype oldEnd = qsizetype(position) + removed;
    qsizetype newEnd = qsizetype(position) + added;
    // A change that reaches the document's end counts its closing paragraph
    // separator, which the text leaves out.
    const qsizetype overflow = oldEnd - before.size();
    // For "ab" replaced by "wxyz", Qt may report 3 removed and 5 added at 0. The old end 3 is one
    // past the size 2 and the new end 5 one past the size 4, so both are lowered by one, to 2 and
    // 4.
    if (overflow > 0 && newEnd - after.size() == overflow) {
        oldEnd -= overflow;
        newEnd -= overflow;
    }
    // The range holds only if everything before it and after it is the same in both texts. The
    // bounds are tested first because first() and sliced() require positions inside the text; the
    // order of these conditions must stay.
    const bool reads = position >= 0 && position <= oldEnd && oldEnd <= before.size() && position <= newEnd
        && newEnd <= after.size() && before.size() - oldEnd == after.size() - newEnd
        && QStringView(before).first(position) == QStringView(after).first(position)
        && QStringView(before).sliced(oldEnd) == QStringView(after).sliced(newEnd);
    if (!reads) {
        // An empty optional means "changed, place unknown", unlike an empty list, which means
        // "nothing changed". It stays empty until writeBack starts a new list.
        _documentEdits.reset();
        return;
    }
    // A change of formats only leaves every character in place.
    if (QStringView(before).sliced(position, oldEnd - position)
        == QStringView(after).sliced(position, newEnd - position))
        return;
    // append receives the edit with its place in the text before and in the text after this one
    // change, and joins it to those already collected since the last writing.
    text_edits::append(*_documentEdits, TextEdit{position, oldEnd, position, newEnd});
}

// Writes the document out as Markdown, lets the keeper fold the difference into the stored text,
// and gives the result to the controller. It runs after each finished edit, so the early returns
// matter: without them a pure change of look would count as an edit of the manuscript.
void ManuscriptVisualEditor::writeBack()
{
    if (_replacingDocument)
        return;
    // The document's changes since the last writing, from here on counted
    // from the document as it now is.
    std::optional<std::vector<TextEdit>> documentEdits = std::exchange(_documentEdits, std::vector<TextEdit>{});
    // The tracked text and the document must be equal at this point. If they are not, the
    // collected edits do not describe the whole change, so they are dropped and the text is taken
    // afresh.
    if (QString now = document()->toRawText(); now != _documentText) {
        documentEdits.reset(); // a change the document did not tell
        _documentText = std::move(now);
    }
    // The baseline moves on even when there is no controller; otherwise the next writing would
    // measure its edits from a text that is too old.
    const QString documentBefore = std::exchange(_writtenDocumentText, _documentText);
    if (!_controller)
        return;
    // Must come before the comparison below, which needs the keeper to hold the writing of the
    // last agreed text.
    pairWithStoredText();
    const QString written = ZembraRichDocumentCodec::toMarkdown(RichTextBridge::read(*document()));
    if (written == _keeper.written())
        return; // a change the stored text does not carry (a look, a highlight)
    std::optional<TextEdit> writtenChange;
    if (documentEdits && !documentEdits->empty()) {
        // One range covering all collected edits, from the start of the first to the end of the
        // last. Edits 2..3 to 2..5 and 10..10 to 12..13 give 2..10 in the old text and 2..13 in
        // the new.
        const TextEdit whole{documentEdits->front().oldStart, documentEdits->back().oldEnd,
                             documentEdits->front().newStart, documentEdits->back().newEnd};
        // Carries the range from document positions over to the two written texts, since Markdown
        // marks make the written text differ in length from the document.
        writtenChange = writtenChangeOf(documentBefore, _documentText, whole, _keeper.written(), written);
    }
    // The author's own writing stays wherever the change is not.
    const QString previous = _lastMarkdown;
    // The keeper returns the stored text with just the changed part rewritten. The result can
    // still equal the former text, in which case the controller is left alone.
    const QString markdown = _keeper.update(written, writtenChange);
    if (markdown == _lastMarkdown)
        return;
    // Set before the controller is told, so that a comparison with the controller's text made
    // during its signal already sees the new state.
    _lastMarkdown = markdown;
    const TextSelection current = _controller->selection();
    const int length = int(markdown.size());
    // Without a valid selection the caret goes to the end of the text; a valid one is kept but
    // held inside the new length. With 8 characters left, a selection of 5..12 becomes 5..8.
    TextSelection selection = TextSelection::collapsed(length);
    if (current.isValid())
        selection = {std::clamp(current.base, 0, length), std::clamp(current.extent, 0, length)};
    // The controller announces the new text at once, and handleExternalMarkdownChange must not
    // take it for an outside change.
    _applyingMarkdown = true;
    // The stored text changed where the keeper says, when it follows from
    // the text the model holds.
    if (_keeper.lastChanges() && _controller->text() == previous)
        _controller->setValue(markdown, selection, *_keeper.lastChanges());
    else
        _controller->setValue(markdown, selection);
    _applyingMarkdown = false;
}

// Gives the keeper the stored text together with the same text as the codec would write it. It
// uses the document as it was loaded, not the live one, so the pair is right even when the first
// call comes after an edit.
void ManuscriptVisualEditor::pairWithStoredText()
{
    if (_keeper.isReset())
        return;
    // Paired when first needed, so that opening a section costs no writing.
    _keeper.reset(_lastMarkdown, _loadedDocument ? ZembraRichDocumentCodec::toMarkdown(*_loadedDocument)
                                                 : ZembraRichDocumentCodec::toMarkdown(
                                                       ZembraRichDocumentCodec::fromMarkdown(_lastMarkdown)));
    // The keeper now has what it needs, so the parsed copy is released. Later calls return at the
    // top until replaceDocument clears the keeper.
    _loadedDocument.reset();
}

// Where the text that starts at each document position stands in the stored
// text: exact where the stored text spells that stretch as the editor writes
// it, close to it elsewhere; none where the writing cannot tell.
QList<std::optional<int>> ManuscriptVisualEditor::storedOffsets(const QList<int> &positions)
{
    // One entry for each position, in the same order, each starting as "none". Callers index the
    // result by their own list, so its size must always match.
    QList<std::optional<int>> offsets(positions.size());
    if (!_controller)
        return offsets;
    pairWithStoredText();
    // The keeper's offsets count in the text it was paired with. If the controller holds another
    // text at this moment, they would point at the wrong characters, so none are given.
    if (_keeper.stored() != _controller->text())
        return offsets;
    // Two steps: from the document position to the offset in the codec's writing, then through the
    // keeper to the offset in the author's spelling. A position the codec cannot place stays
    // empty.
    const auto written = ZembraRichDocumentCodec::writtenOffsets(richDocument(), positions, _keeper.written());
    for (qsizetype i = 0; i < written.size(); ++i) {
        if (written[i])
            offsets[i] = int(_keeper.storedOffset(*written[i]));
    }
    return offsets;
}

// The position of the occurrence of `text` in the document that is written
// nearest `storedOffset` in the stored text. A word may stand in the stored
// text many times over (a table, a link's address): comparing offsets in
// proportion to the two lengths lands on the wrong one.
std::optional<int> ManuscriptVisualEditor::documentOccurrence(const QString &plain, const QString &text,
                                                              int storedOffset)
{
    // An empty text would be found at each position, so it counts as not found.
    if (text.isEmpty())
        return std::nullopt;
    QList<int> occurrences;
    // The search goes on one character after each hit, so overlapping hits count as well: "aa" is
    // found in "aaa" at 0 and at 1.
    for (qsizetype at = plain.indexOf(text); at >= 0; at = plain.indexOf(text, at + 1))
        occurrences.append(int(at));
    // A single hit needs no comparing, which also avoids writing out the whole document in
    // storedOffsets for the common case.
    if (occurrences.size() <= 1)
        return occurrences.isEmpty() ? std::nullopt : std::optional<int>(occurrences.first());
    const QList<std::optional<int>> offsets = storedOffsets(occurrences);
    std::optional<int> best;
    int bestDistance = 0;
    for (qsizetype i = 0; i < occurrences.size(); ++i) {
        if (!offsets[i])
            continue;
        const int distance = std::abs(*offsets[i] - storedOffset);
        // The comparison is strict, so of two occurrences equally far away the earlier one is
        // kept.
        if (!best || distance < bestDistance) {
            best = occurrences[i];
            bestDistance = distance;
        }
    }
    if (best)
        return best;
    // Reached when no occurrence has a known place in the stored text. The proportional guess is
    // then better than no answer; without a controller the length is 0 and the first occurrence is
    // chosen.
    return nearestOccurrence(plain, text, storedOffset, _controller ? int(_controller->text().size()) : 0);
}

// The same text means that only the selection moved, so the document and its undo history stay. A
// different text is loaded whole, which starts the undo history afresh.
void ManuscriptVisualEditor::handleExternalMarkdownChange()
{
    if (_applyingMarkdown || !_controller)
        return;
    if (_controller->text() == _lastMarkdown)
        syncRichSelectionFromMarkdown();
    else
        replaceDocument(_controller->text());
}

// Each paragraph separator becomes one "\n" and the closing one is added at the end, so an index
// in this text is also a position in the document. Two paragraphs "ab" and "c" give "ab\nc\n", 5
// characters, the same as characterCount().
QString ManuscriptVisualEditor::plainText() const
{
    QString text = document()->toRawText();
    text.replace(QChar::ParagraphSeparator, u'\n');
    return text + u'\n';
}

// Selects in the editor the passage selected in the stored text, by searching for the same
// characters. A passage that contains Markdown marks the document does not show is not found, and
// the editor's selection then stays as it was.
void ManuscriptVisualEditor::syncRichSelectionFromMarkdown()
{
    const TextSelection selection = _controller->selection();
    // An invalid selection has negative offsets and is treated below like an empty one.
    int s = selection.start();
    int e = selection.end();
    if (s < 0 || e < 0 || s == e) {
        // Nothing selected in the stored text any more: nor in the editor, or
        // a copy would still take the passage selected before. The caret
        // stays where the selection ended.
        QTextCursor cursor = textCursor();
        if (cursor.hasSelection()) {
            cursor.clearSelection();
            _applyingMarkdown = true;
            setTextCursor(cursor);
            _applyingMarkdown = false;
        }
        return;
    }
    const QString &stored = _controller->text();
    // The selection may have been made for a longer text, so both ends are held inside the present
    // one. If nothing remains between them, there is nothing to select.
    s = std::clamp(s, 0, int(stored.size()));
    e = std::clamp(e, 0, int(stored.size()));
    if (s >= e)
        return;
    const QString fragment = stored.mid(s, e - s);
    const auto position = documentOccurrence(plainText(), fragment, s);
    if (!position)
        return;
    QTextCursor cursor(document());
    cursor.setPosition(*position);
    cursor.setPosition(*position + int(fragment.size()), QTextCursor::KeepAnchor);
    // setTextCursor emits selectionChanged; without the flag syncMarkdownSelection would answer by
    // moving the very selection being followed.
    _applyingMarkdown = true;
    setTextCursor(cursor);
    _applyingMarkdown = false;
    requestFocus();
}

// The way back from syncRichSelectionFromMarkdown: finds the selected characters in the stored
// text and selects them there. They must stand there exactly as in the document, so a selection
// with a bold word in its middle, written with marks around it, gives no selection.
void ManuscriptVisualEditor::syncMarkdownSelection()
{
    if (_applyingMarkdown || _replacingDocument || !_controller)
        return;
    const QTextCursor cursor = textCursor();
    int s = cursor.selectionStart();
    int e = cursor.selectionEnd();
    const QString plain = plainText();
    s = std::clamp(s, 0, int(plain.size()));
    e = std::clamp(e, 0, int(plain.size()));
    const QString &stored = _controller->text();
    const QString fragment = plain.mid(s, std::max(0, e - s));
    std::optional<int> position;
    if (!fragment.isEmpty()) {
        // The stored text may hold the fragment more than once: its
        // occurrence is the one the selected characters are written as.
        if (stored.indexOf(fragment) != stored.lastIndexOf(fragment)) {
            // Passing the stored text's own size makes the proportion 1, so the search is centred
            // exactly on the offset the keeper gave.
            if (const auto at = storedOffsets({s}).first())
                position = nearestOccurrence(stored, fragment, *at, int(stored.size()));
        }
        // For a single occurrence the estimate does not matter, as there is only one to choose. It
        // decides only where the keeper could not place the start of the selection.
        if (!position)
            position = nearestOccurrence(stored, fragment, s, int(plain.size()));
    }
    // Nothing selected, or nothing the stored text holds as it stands: the
    // stored text has no selection either, so that no command acts on a
    // passage selected before.
    const TextSelection selection = position ? TextSelection{*position, *position + int(fragment.size())}
                                             : TextSelection{};
    _applyingMarkdown = true;
    _controller->setSelection(selection);
    _applyingMarkdown = false;
}

// Scales a position in a text of otherLength to the haystack and returns the occurrence nearest to
// it. Position 50 of 100 in a haystack of 200 expects 100; with occurrences at 40 and 120 the
// distances are 60 and 20, so 120 is returned.
std::optional<int> ManuscriptVisualEditor::nearestOccurrence(const QString &haystack, const QString &needle,
                                                             int position, int otherLength)
{
    if (needle.isEmpty())
        return std::nullopt;
    // An empty other text gives no proportion to scale by; expecting 0 avoids the division and
    // picks the first occurrence.
    const double expected = otherLength == 0 ? 0.0
                                             : std::round(double(position) * double(haystack.size()) / otherLength);
    std::optional<int> best;
    double bestDistance = 0;
    for (qsizetype at = haystack.indexOf(needle); at >= 0; at = haystack.indexOf(needle, at + 1)) {
        const double distance = std::abs(double(at) - expected);
        if (!best || distance < bestDistance) {
            best = int(at);
            bestDistance = distance;
        }
    }
    return best;
}

// The highlights are extra selections, which QTextEdit keeps beside the document: they are neither
// stored nor undone and set off no writing. The list is built anew each time and replaces the
// former one as a whole.
void ManuscriptVisualEditor::applyCommentHighlights()
{
    QList<QTextEdit::ExtraSelection> selections;
    const QString plain = plainText();
    for (const VersionComment &comment : _inputs.comments) {
        if (comment.resolved)
            continue;
        // The anchor is trimmed before the search, and the length of the highlight is taken from
        // the trimmed text, so surrounding spaces are not marked.
        const QString anchor = ecma::trim(comment.anchorText.value_or(QString()));
        // A comment whose passage is gone keeps its text but marks no other
        // words, however alike.
        if (anchor.isEmpty() || !comment.anchorStart)
            continue;
        // The stored start only decides between several equal passages. If the anchor's words no
        // longer stand together in the document, nothing is marked.
        const auto start = documentOccurrence(plain, anchor, int(comment.anchorStart.value_or(0)));
        if (!start)
            continue;
        QTextEdit::ExtraSelection selection;
        selection.cursor = QTextCursor(document());
        selection.cursor.setPosition(*start);
        selection.cursor.setPosition(*start + int(anchor.size()), QTextCursor::KeepAnchor);
        selection.format.setBackground(QColor(kCommentHighlight));
        selection.format.setForeground(QColor(QStringLiteral("#1E2D2F")));
        selection.format.setFontUnderline(true);
        selections.append(selection);
    }
    setExtraSelections(selections);
}

// Joins the fields that the highlights depend on into one string, so that setInputs can tell with
// one comparison whether they must be redrawn. An open comment 7 on "word" at 3..7 becomes
// "7:false:3:7:word".
QString ManuscriptVisualEditor::commentSignature(const QList<VersionComment> &comments)
{
    QStringList entries;
    auto number = [](const std::optional<qint64> &value) {
        return value ? QString::number(*value) : QStringLiteral("null");
    };
    // The four texts go into one arg() call, which replaces their places in a single pass; a "%4"
    // inside an anchor is therefore left as it is. The order of the comments counts too, so a
    // reordered list gives another signature.
    for (const VersionComment &comment : comments) {
        entries.append(QStringLiteral("%1:%2:%3:%4:%5")
                           .arg(comment.id)
                           .arg(comment.resolved ? QStringLiteral("true") : QStringLiteral("false"),
                                number(comment.anchorStart), number(comment.anchorEnd),
                                comment.anchorText.value_or(QStringLiteral("null"))));
    }
    return entries.join(u'|');
}

// ---- Look ----------------------------------------------------------------------

RichTextLook ManuscriptVisualEditor::look() const
{
    const AppTheme &theme = ThemeScope::instance().theme();
    RichTextLook look;
    look.lineHeight = _inputs.lineHeight;
    look.paragraphSpacing = _inputs.paragraphSpacing;
    look.text = theme.color(ColorRole::onSurface);
    // The background follows the frame, since a framed editor stands on its own surface. The
    // highlighter picks readable text colours against this value, so it must match the background
    // in applyTheme.
    look.background = theme.color(_inputs.framed ? ColorRole::surfaceContainerLowest : ColorRole::surface);
    look.muted = theme.color(ColorRole::onSurfaceVariant);
    look.link = theme.color(ColorRole::primary);
    look.codeBackground = theme.color(ColorRole::surfaceContainerHigh);
    look.quoteBar = theme.color(ColorRole::outlineVariant);
    return look;
}

// Hands the theme's colours to everything that draws: the style sheet, the embeds and the
// highlighter. The embeds also take their font from the document here, so a new default font must
// be set before this is called.
void ManuscriptVisualEditor::applyTheme()
{
    const AppTheme &theme = ThemeScope::instance().theme();
    const QColor background = theme.color(_inputs.framed ? ColorRole::surfaceContainerLowest : ColorRole::surface);
    QString sheet = QStringLiteral("ManuscriptVisualEditor { background: %1; color: %2; selection-background-color: %3; ")
                        .arg(background.name(), theme.color(ColorRole::onSurface).name(),
                             theme.selectionColor().name(QColor::HexArgb));
    if (_inputs.framed)
        sheet += QStringLiteral("border: 1px solid %1; border-radius: %2px; }")
                     .arg(theme.color(ColorRole::outline).name())
                     .arg(kFrameRadius);
    else
        sheet += QStringLiteral("border: none; }");
    // The selection is opaque here: over a comment's highlight, which the
    // editor draws beside the text, a translucent one would mix with the light
    // highlight, and its light text in the dark theme would not read on it.
    // (A style sheet names a class of a namespace with "--" for "::".)
    sheet += QStringLiteral(" %1 { selection-background-color: %2; selection-color: %3; }")
                 .arg(QString::fromLatin1(staticMetaObject.className()).replace(QStringLiteral("::"), QStringLiteral("--")),
                      theme.selectionColorOver(background).name(), theme.color(ColorRole::onSurface).name());
    setStyleSheet(sheet);
    BlockEmbedLook embedLook;
    embedLook.text = theme.color(ColorRole::onSurface);
    embedLook.muted = theme.color(ColorRole::onSurfaceVariant);
    embedLook.primary = theme.color(ColorRole::primary);
    embedLook.outline = theme.color(ColorRole::outline);
    embedLook.surface = theme.color(ColorRole::surface);
    embedLook.raisedSurface = theme.color(ColorRole::surfaceContainerHigh);
    embedLook.bodyFont = document()->defaultFont();
    _embeds->setLook(embedLook);
    _highlighter->setLook(look());
    // setLook only stores the values; the formats already laid over the text change when each
    // block is highlighted again.
    _highlighter->rehighlight();
    viewport()->update();
}

// Starts from the theme's own font each time, not from the font in use, so repeated calls do not
// multiply the scale. A 16 pixel font at 1.25 becomes 20.
void ManuscriptVisualEditor::applyTextScale()
{
    QFont font = textFont(AppTextStyle::bodyLarge);
    // A scale of zero or less would give an unusable font size and is read as 1.
    const double scale = _inputs.textScale > 0 ? _inputs.textScale : 1.0;
    if (font.pixelSize() > 0)
        font.setPixelSize(std::max(1, int(std::lround(font.pixelSize() * scale))));
    else
        font.setPointSizeF(font.pointSizeF() * scale);
    // The document's font is the base for the heading sizes, the list markers and the embeds, and
    // applyTheme below passes it on.
    document()->setDefaultFont(font);
    setFont(font);
    applyTheme();
}

void ManuscriptVisualEditor::updatePlaceholder()
{
    setPlaceholderText(uiText(_inputs.enabled ? QStringLiteral("Write something worth keeping.")
                                              : QStringLiteral("Select a section to start writing.")));
}

// The embeds get the viewport's width without the margins on both sides: 800 with a margin of 20
// leaves 760. A very narrow viewport still gives them 40, so their layout never works with a width
// of zero or less.
void ManuscriptVisualEditor::updateEmbedWidth()
{
    const double width = viewport()->width() - 2 * document()->documentMargin();
    _embeds->setAvailableWidth(std::max(40.0, width));
}

// Without scrolling the height is that of the laid-out text plus the frame at top and bottom,
// rounded up so that the last line is not cut, and at least 80 so that an empty text can still be
// clicked.
QSize ManuscriptVisualEditor::sizeHint() const
{
    if (_inputs.scrollable)
        return QTextEdit::sizeHint();
    const int height = int(std::ceil(document()->size().height())) + 2 * frameWidth();
    return {QTextEdit::sizeHint().width(), std::max(height, 80)};
}

void ManuscriptVisualEditor::resizeEvent(QResizeEvent *event)
{
    QTextEdit::resizeEvent(event);
    // The embeds take the text width: lay them out again when it changes.
    if (event->size().width() != event->oldSize().width()) {
        // The new width must be set before the contents are marked dirty, because the layout then
        // asks the embeds for their sizes. A change of height alone needs neither.
        updateEmbedWidth();
        document()->markContentsDirty(0, document()->characterCount());
    }
}

// ---- Painting --------------------------------------------------------------------

QRectF ManuscriptVisualEditor::blockRectInViewport(int position) const
{
    // The layout counts from the top of the document, mouse positions from the top of the
    // viewport: a block at 500 with the bar at 420 is shown at 80.
    const QTextBlock block = document()->findBlock(position);
    QRectF rect = document()->documentLayout()->blockBoundingRect(block);
    rect.translate(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
    return rect;
}

// Paints in three layers: backgrounds and quote bars, then the text by QTextEdit, then the list
// markers, which are not part of the document. The first painter lives in its own scope because it
// must be finished before QTextEdit opens another on the same viewport.
void ManuscriptVisualEditor::paintEvent(QPaintEvent *event)
{
    {
        // Code line backgrounds and quote bars go under the text.
        QPainter painter(viewport());
        const RichTextLook lineLook = look();
        const int offset = verticalScrollBar()->value();
        const int top = offset;
        const int bottom = offset + viewport()->height();
        for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
            const QRectF rect = document()->documentLayout()->blockBoundingRect(block);
            if (rect.bottom() < top)
                continue;
            // Blocks follow each other downwards, so the first one below the visible part ends the
            // walk.
            if (rect.top() > bottom)
                break;
            const RichAttributes line = RichTextBridge::lineAttributes(block);
            const QRectF shown = rect.translated(-horizontalScrollBar()->value(), -offset);
            if (line.value(keys::codeBlock).toBool()) {
                // The fill spans the full text width and the whole block, so neighbouring code
                // lines form one area however short their text is.
                painter.fillRect(QRectF(document()->documentMargin(), shown.top(),
                                        viewport()->width() - 2 * document()->documentMargin(), shown.height()),
                                 lineLook.codeBackground);
            } else if (line.value(keys::blockquote).toBool() && !line.contains(keys::list)
                       && !line.contains(keys::header)) {
                painter.fillRect(QRectF(document()->documentMargin() + 4, shown.top(), 3, shown.height()),
                                 lineLook.quoteBar);
            }
        }
    }
    QTextEdit::paintEvent(event);

    // List markers, numbered as the stored text numbers them.
    QPainter painter(viewport());
    painter.setPen(look().text);
    painter.setFont(document()->defaultFont());
    // The last number used at each depth. The numbers depend on the lines before, so this walk
    // starts at the document's first block and not at the first visible one.
    QHash<int, int> counters;
    const int offset = verticalScrollBar()->value();
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        const RichAttributes line = RichTextBridge::lineAttributes(block);
        const QString kind = line.value(keys::list).toString();
        if (kind != keys::bullet && kind != keys::ordered) {
            // A line that is no bullet or ordered item ends the list, and the next ordered item
            // starts at 1 again.
            counters.clear();
            continue;
        }
        const int depth = std::max(0, line.value(keys::indent).toInt());
        // Going back to a shallower item forgets the deeper counts. Ordered items at depths 0, 1,
        // 1, 0, 1 are thus marked 1., 1., 2., 2., 1.
        for (auto it = counters.begin(); it != counters.end();) {
            if (it.key() > depth)
                it = counters.erase(it);
            else
                ++it;
        }
        QString marker;
        if (kind == keys::ordered) {
            const int number = counters.value(depth, 0) + 1;
            counters.insert(depth, number);
            marker = QString::number(number) + u'.';
        } else {
            // A bullet interrupts the numbering at its own depth, so an ordered item after it
            // starts at 1.
            counters.remove(depth);
            marker = depth % 2 == 0 ? QStringLiteral("\u2022") : QStringLiteral("\u25E6");
        }
        // Only now is an invisible item skipped: it has been counted already, so the items in view
        // keep their right numbers while scrolling.
        const QRectF rect = document()->documentLayout()->blockBoundingRect(block);
        if (rect.bottom() < offset || rect.top() > offset + viewport()->height())
            continue;
        const QTextLayout *layout = block.layout();
        // A block that has not been laid out has no lines to take a baseline from.
        if (!layout || layout->lineCount() == 0)
            continue;
        const QTextLine first = layout->lineAt(0);
        // The marker stands on the baseline of the item's first line, so it stays beside the
        // beginning of an item that wraps over several lines.
        const double baseline = rect.top() - offset + first.y() + first.ascent();
        // Markers end 8 pixels before the text and are aligned to the right, so "9." and "10."
        // have their dots in one column.
        const double right = rect.left() + block.blockFormat().leftMargin() - 8 - horizontalScrollBar()->value();
        const double width = painter.fontMetrics().horizontalAdvance(marker);
        painter.drawText(QPointF(right - width, baseline), marker);
    }
}

bool ManuscriptVisualEditor::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const QTextCursor cursor = cursorForPosition(help->pos());
        // A cursor stands between two characters, so the embed under the pointer may lie after it
        // or before it; both are tried.
        for (int position : {cursor.position(), cursor.position() - 1}) {
            const auto embed = RichTextBridge::embedAt(*document(), position);
            if (!embed)
                continue;
            QRectF rect = blockRectInViewport(position);
            // The block's own rectangle is widened to the text width, the space the embeds are
            // given, so that the button is looked for where it is drawn.
            rect.setLeft(document()->documentMargin());
            rect.setWidth(viewport()->width() - 2 * document()->documentMargin());
            const auto button = _embeds->editButtonRect(*embed, rect);
            if (button && button->contains(help->pos())) {
                QToolTip::showText(help->globalPos(),
                                   uiText(embed->type == ZembraTableEmbed::kType ? QStringLiteral("Edit table")
                                                                                 : QStringLiteral("Edit important block")),
                                   viewport());
                return true;
            }
        }
        // Away from a button any shown tip is hidden. The event ends here in either case, so
        // QTextEdit's own tooltip handling is not reached.
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    return QTextEdit::viewportEvent(event);
}

// ---- Keys ------------------------------------------------------------------------

std::optional<ManuscriptVisualEditor::Shortcut> ManuscriptVisualEditor::shortcutFor(const QKeyEvent *event) const
{
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    if (!(modifiers & (Qt::ControlModifier | Qt::MetaModifier)))
        return std::nullopt;
    const bool shift = modifiers & Qt::ShiftModifier;
    const bool alt = modifiers & Qt::AltModifier;
    const int key = event->key();
    if (!shift && !alt) {
        switch (key) {
        case Qt::Key_B: return Shortcut::bold;
        case Qt::Key_I: return Shortcut::italic;
        case Qt::Key_K: return Shortcut::link;
        case Qt::Key_BracketRight: return Shortcut::increaseIndent;
        case Qt::Key_BracketLeft: return Shortcut::decreaseIndent;
        default: return std::nullopt;
        }
    }
    if (shift && !alt) {
        switch (key) {
        case Qt::Key_X: return Shortcut::strikethrough;
        // With Shift held, a keyboard layout may report the character on the key instead of the
        // digit, so both are accepted: "&" stands for 7 and "*" for 8 on a US layout.
        case Qt::Key_7: case Qt::Key_Ampersand: return Shortcut::orderedList;
        case Qt::Key_8: case Qt::Key_Asterisk: return Shortcut::unorderedList;
        case Qt::Key_Q: return Shortcut::quote;
        default: return std::nullopt;
        }
    }
    if (alt && !shift && (key == Qt::Key_1 || key == Qt::Key_Exclam))
        return Shortcut::heading;
    return std::nullopt;
}

// In a read-only text the command is dropped here, though the key has already been taken from the
// window.
void ManuscriptVisualEditor::applyShortcut(Shortcut shortcut)
{
    if (!canEdit())
        return;
    switch (shortcut) {
    case Shortcut::bold: toggleBold(); break;
    case Shortcut::italic: toggleItalic(); break;
    case Shortcut::strikethrough: toggleStrikethrough(); break;
    case Shortcut::link: insertLink(); break;
    case Shortcut::heading: toggleHeading(); break;
    case Shortcut::unorderedList: toggleUnorderedList(); break;
    case Shortcut::orderedList: toggleOrderedList(); break;
    case Shortcut::quote: toggleQuote(); break;
    case Shortcut::increaseIndent: adjustListIndent(true); break;
    case Shortcut::decreaseIndent: adjustListIndent(false); break;
    }
}

bool ManuscriptVisualEditor::event(QEvent *event)
{
    // Qt asks with this event before it triggers a shortcut. Accepting it makes the key arrive as
    // an ordinary key press, where keyPressEvent applies the command.
    if (event->type() == QEvent::ShortcutOverride) {
        // Our shortcuts win over the window's while the editor has the focus.
        if (shortcutFor(static_cast<QKeyEvent *>(event))) {
            event->accept();
            return true;
        }
    }
    return QTextEdit::event(event);
}

// Gives the caret an empty plain line beside the embed it stands at, so that text can follow
// without sharing the embed's line. It does nothing with a selection or on another line, and it
// works on the widget's own cursor, which callers must set before and read again after.
void ManuscriptVisualEditor::keepEmbedLineSeparate()
{
    QTextCursor cursor = textCursor();
    if (cursor.hasSelection() || !isEmbedBlock(cursor.block()))
        return;
    const QTextBlockFormat plain = RichTextBridge::blockFormat({}, look());
    if (cursor.atBlockStart()) {
        // Before the embed: a new line above it.
        cursor.insertBlock(cursor.blockFormat());
        // insertBlock at the start pushes the embed down into the new block, which keeps the
        // embed's format; the empty line left above is the one that needs the plain format.
        cursor.movePosition(QTextCursor::PreviousBlock);
        cursor.setBlockFormat(plain);
    } else {
        cursor.movePosition(QTextCursor::EndOfBlock);
        cursor.insertBlock(plain);
    }
    // An empty line takes its character format from its neighbourhood; cleared here, the next
    // typed text does not become part of the embed.
    cursor.setCharFormat(RichTextBridge::textFormat({}));
    setTextCursor(cursor);
    setCurrentCharFormat(RichTextBridge::textFormat({}));
}

void ManuscriptVisualEditor::keyPressEvent(QKeyEvent *event)
{
    if (const auto shortcut = shortcutFor(event)) {
        applyShortcut(*shortcut);
        event->accept();
        return;
    }
    if (!canEdit()) {
        QTextEdit::keyPressEvent(event);
        return;
    }
    // Backspace at the start of the line after an embed, or Delete at the end
    // of the line before one, removes the embed's line rather than joining
    // text onto it.
    if ((event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete)
        && event->modifiers() == Qt::NoModifier && !textCursor().hasSelection()) {
        QTextCursor cursor = textCursor();
        const bool back = event->key() == Qt::Key_Backspace;
        const QTextBlock neighbour = back ? cursor.block().previous() : cursor.block().next();
        // Applies only at the edge facing the embed and when the caret's own line is ordinary
        // text. Elsewhere the key keeps its usual effect.
        if ((back ? cursor.atBlockStart() : cursor.atBlockEnd()) && neighbour.isValid()
            && isEmbedBlock(neighbour) && !isEmbedBlock(cursor.block())) {
            QTextCursor remove(document());
            if (back) {
                // Removes the embed and the separator after it. With the embed at 10 its block has
                // length 2 and the caret's line starts at 12, so 10..12 goes and the caret's line
                // moves up unchanged.
                remove.setPosition(neighbour.position());
                remove.setPosition(cursor.block().position(), QTextCursor::KeepAnchor);
            } else {
                // Removes the separator before the embed and the embed itself. With the caret at 9
                // and the embed at 10, that is 9..11; the separator behind the embed then closes
                // the caret's line.
                remove.setPosition(cursor.position());
                remove.setPosition(neighbour.position() + neighbour.length() - 1, QTextCursor::KeepAnchor);
            }
            remove.removeSelectedText();
            event->accept();
            return;
        }
    }
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && !(event->modifiers() & Qt::ShiftModifier)) {
        // Enter at the end of a heading starts a body paragraph, as in every
        // word processor; inside the heading it splits it as usual.
        QTextCursor cursor = textCursor();
        // In an empty heading the start is also the end, so Enter there takes this way as well and
        // leaves the heading line in place.
        if (!cursor.hasSelection() && cursor.atBlockEnd() && !isEmbedBlock(cursor.block())
            && RichTextBridge::lineAttributes(cursor.block()).contains(rich_keys::header)) {
            const QTextCharFormat body = RichTextBridge::textFormat({});
            cursor.insertBlock(RichTextBridge::blockFormat({}, look()), body);
            setTextCursor(cursor);
            setCurrentCharFormat(body);
            ensureCursorVisible();
            event->accept();
            return;
        }
    }
    if (enter && !(event->modifiers() & Qt::ShiftModifier)) {
        // Enter on an empty line ends the list, quote or code block it is
        // in (the line becomes a paragraph) and otherwise starts a new line;
        // either way the line takes the format reading the stored text gives
        // it. (The text view's own Enter would give the line a bare format,
        // with none of the paragraph's spacing, and swallow the key.)
        QTextCursor cursor = textCursor();
        // A block's length counts its separator, so 1 means an empty line.
        if (!cursor.hasSelection() && cursor.block().length() == 1 && !isEmbedBlock(cursor.block())) {
            RichAttributes line = RichTextBridge::lineAttributes(cursor.block());
            // Any one of the kinds is enough; a line that has only an alignment or an indent does
            // not count as a block to end.
            const bool endsBlock = std::any_of(lineKindKeys().begin(), lineKindKeys().end(),
                                               [&](const QString &kind) { return line.contains(kind); });
            const QTextCharFormat body = RichTextBridge::textFormat({});
            cursor.beginEditBlock();
            if (endsBlock) {
                // The indent goes with the kind, while the alignment stays with the line. In the
                // other branch the new line repeats the attributes of the empty one.
                for (const QString &kind : lineKindKeys())
                    line.remove(kind);
                line.remove(keys::indent);
                RichTextBridge::setLineAttributes(cursor, line, look());
            } else {
                cursor.insertBlock(RichTextBridge::blockFormat(line, look()), body);
            }
            cursor.endEditBlock();
            setTextCursor(cursor);
            setCurrentCharFormat(body);
            ensureCursorVisible();
            event->accept();
            return;
        }
    }
    // Control keys may carry unprintable text and shortcuts a printable one; neither counts as
    // typing.
    const bool typing = !event->text().isEmpty() && event->text()[0].isPrint()
        && !(event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier));
    if ((enter || typing) && !textCursor().hasSelection() && isEmbedBlock(textCursor().block())) {
        QTextCursor cursor = textCursor();
        // Edit blocks are counted by the document, not by the cursor, so the one opened here may
        // be closed through another cursor below. The new line and the typed character are then
        // undone in one step.
        cursor.beginEditBlock();
        setTextCursor(cursor);
        keepEmbedLineSeparate();
        QTextCursor after = textCursor();
        // For Enter the new line made by keepEmbedLineSeparate is already the whole effect, so
        // nothing more is inserted.
        if (typing)
            after.insertText(event->text(), RichTextBridge::textFormat({}));
        after.endEditBlock();
        setTextCursor(after);
        event->accept();
        return;
    }
    QTextEdit::keyPressEvent(event);
}

// ---- Pointer ---------------------------------------------------------------------

bool ManuscriptVisualEditor::handleTapDown(const QPoint &position)
{
    if (_tapTimer.isActive() && _lastTapPosition
        && QLineF(*_lastTapPosition, position).length() <= kTapSlopPixels)
        ++_tapCount;
    else
        _tapCount = 1;
    _lastTapPosition = position;
    // Restarting the timer measures the pause from the latest press, not from the first.
    _tapTimer.start();
    if (_tapCount < 3)
        return false;
    const int offset = cursorForPosition(position).position();
    resetTapSequence();
    // The press was handled here and never reached QTextEdit, so its release must be kept from it
    // as well.
    _consumeTapUp = true;
    selectLineAtOffset(offset);
    return true;
}

// Answers true once after a triple tap and clears the mark, so the next release goes to QTextEdit
// again.
bool ManuscriptVisualEditor::handleTapUp()
{
    if (!_consumeTapUp)
        return false;
    _consumeTapUp = false;
    return true;
}

void ManuscriptVisualEditor::resetTapSequence()
{
    _tapTimer.stop();
    _lastTapPosition.reset();
    _tapCount = 0;
}

void ManuscriptVisualEditor::mousePressEvent(QMouseEvent *event)
{
    if (!hasFocus())
        setFocus(Qt::MouseFocusReason);
    if (event->button() == Qt::LeftButton) {
        const QPoint position = event->position().toPoint();
        // The edit button of a callout or a table.
        const QTextCursor cursor = cursorForPosition(position);
        // The edit button is tested before the taps are counted, so pressing it neither moves the
        // caret nor adds to a tap sequence.
        for (int at : {cursor.position(), cursor.position() - 1}) {
            const auto embed = RichTextBridge::embedAt(*document(), at);
            if (!embed)
                continue;
            QRectF rect = blockRectInViewport(at);
            rect.setLeft(document()->documentMargin() - horizontalScrollBar()->value());
            rect.setWidth(viewport()->width() - 2 * document()->documentMargin());
            const auto button = _embeds->editButtonRect(*embed, rect);
            if (button && button->contains(event->position())) {
                // The event is accepted before the dialog opens, and nothing is touched after
                // editEmbedAt: the editor may have been destroyed while the dialog was open.
                event->accept();
                editEmbedAt(at);
                return;
            }
        }
        if (handleTapDown(position)) {
            event->accept();
            return;
        }
    }
    QTextEdit::mousePressEvent(event);
}

void ManuscriptVisualEditor::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && handleTapDown(event->position().toPoint())) {
        event->accept();
        return;
    }
    QTextEdit::mouseDoubleClickEvent(event);
}

void ManuscriptVisualEditor::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && handleTapUp()) {
        event->accept();
        return;
    }
    QTextEdit::mouseReleaseEvent(event);
}

void ManuscriptVisualEditor::focusInEvent(QFocusEvent *event)
{
    QTextEdit::focusInEvent(event);
    // A copy: the screen may answer the focus with new inputs, this callback
    // among them.
    if (const auto focusChanged = _inputs.onFocusChanged)
        focusChanged(true);
    emit textFocusChanged(true);
}

void ManuscriptVisualEditor::focusOutEvent(QFocusEvent *event)
{
    QTextEdit::focusOutEvent(event);
    // Copied for the same reason as when gaining the focus: the callback may lead to setInputs,
    // which replaces the stored function while it is still running.
    if (const auto focusChanged = _inputs.onFocusChanged)
        focusChanged(false);
    emit textFocusChanged(false);
}

// Selects the whole paragraph around the offset, without its line break. In "ab\ncd\n" offset 3
// finds the break before it at 2 and the next at 5, so 3..5, "cd", is selected.
void ManuscriptVisualEditor::selectLineAtOffset(int offset)
{
    const QString plain = plainText();
    if (plain.isEmpty())
        return;
    offset = std::clamp(offset, 0, int(plain.size()) - 1);
    // The search starts before the offset, so an offset on a line break belongs to the line it
    // ends. Offset 0 is treated apart because lastIndexOf reads -1 as the last character.
    const qsizetype previous = offset > 0 ? plain.lastIndexOf(u'\n', offset - 1) : -1;
    const int start = int(previous + 1);
    qsizetype end = plain.indexOf(u'\n', offset);
    if (end < 0)
        end = plain.size();
    QTextCursor cursor(document());
    const int last = document()->characterCount() - 1;
    cursor.setPosition(std::min(start, last));
    cursor.setPosition(std::min(int(end), last), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
    requestFocus();
}

void ManuscriptVisualEditor::requestFocus()
{
    if (!hasFocus())
        setFocus(Qt::OtherFocusReason);
}

// ---- Clipboard -------------------------------------------------------------------

QMimeData *ManuscriptVisualEditor::createMimeDataFromSelection() const
{
    const QTextCursor cursor = textCursor();
    const RichDocument fragment = RichTextBridge::readRange(*document(), cursor.selectionStart(), cursor.selectionEnd());
    QString text;
    for (const RichOperation &op : fragment.operations()) {
        if (op.isEmbed())
            text += _embeds->plainText(*op.embed);
        else
            text += op.text;
    }
    text.replace(RichDocument::kLineBreak, u'\n');
    auto *mime = new QMimeData;
    mime->setText(text);
    mime->setData(kRichMimeType, fragment.toJson());
    return mime;
}

bool ManuscriptVisualEditor::canInsertFromMimeData(const QMimeData *source) const
{
    return canEdit() && (source->hasFormat(kRichMimeType) || source->hasText());
}

void ManuscriptVisualEditor::insertFromMimeData(const QMimeData *source)
{
    if (!canEdit())
        return;
    QTextCursor cursor = textCursor();
    // Removing the selection and inserting the new content form one undo step. Each way out below
    // must close this edit block.
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    if (source->hasFormat(kRichMimeType)) {
        // Rich data that cannot be read is not an error: the code goes on to the plain text of the
        // same clipboard.
        if (const auto fragment = RichDocument::fromJson(source->data(kRichMimeType))) {
            RichTextBridge::insert(cursor, *fragment, look());
            cursor.endEditBlock();
            setTextCursor(cursor);
            return;
        }
    }
    // Anything else arrives as its plain text, with its line endings made "\n".
    const QString text = ZembraRichDocumentCodec::normalizePastedPlainText(source->text());
    QTextCharFormat format = cursor.charFormat();
    if (format.objectType() == RichTextBridge::kEmbedObjectType || isEmbedBlock(cursor.block())) {
        // keepEmbedLineSeparate uses the widget's cursor, so the local one is handed over first
        // and fetched again afterwards. Otherwise the text would go in at the embed's line.
        setTextCursor(cursor);
        keepEmbedLineSeparate();
        cursor = textCursor();
        format = RichTextBridge::textFormat({});
    } else {
        // Only the inline attributes are carried over, so pasted text takes the style in force at
        // the caret, including one toggled just before.
        format = RichTextBridge::textFormat(RichTextBridge::inlineAttributes(currentCharFormat()));
    }
    cursor.insertText(text, format);
    cursor.endEditBlock();
    setTextCursor(cursor);
}

// ---- Formatting commands -----------------------------------------------------------

RichAttributes ManuscriptVisualEditor::selectionInlineStyle() const
{
    const QTextCursor cursor = textCursor();
    if (!cursor.hasSelection())
        return RichTextBridge::inlineAttributes(currentCharFormat());
    const int from = cursor.selectionStart();
    const int to = cursor.selectionEnd();
    std::optional<RichAttributes> common;
    for (QTextBlock block = document()->findBlock(from); block.isValid() && block.position() < to; block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.position() + fragment.length() <= from || fragment.position() >= to)
                continue;
            // Embeds carry no inline style and would empty the common set, so a picture inside
            // bold text does not make it count as not bold.
            if (fragment.charFormat().objectType() == RichTextBridge::kEmbedObjectType)
                continue;
            const RichAttributes attributes = RichTextBridge::inlineAttributes(fragment.charFormat());
            if (!common) {
                common = attributes;
                continue;
            }
            for (auto key = common->begin(); key != common->end();) {
                if (!attributes.contains(key.key()) || attributes.value(key.key()) != key.value())
                    key = common->erase(key);
                else
                    ++key;
            }
        }
    }
    // A selection without any text, such as one embed, has no style.
    return common.value_or(RichAttributes());
}

// The same intersection for lines: an attribute stays only if each selected line but the embeds
// has it with the same value. A line lacking the key returns an invalid value, which differs from
// a stored one.
RichAttributes ManuscriptVisualEditor::selectionLineStyle() const
{
    std::optional<RichAttributes> common;
    for (const QTextBlock &block : blocksOf(textCursor())) {
        if (isEmbedBlock(block))
            continue;
        const RichAttributes attributes = RichTextBridge::lineAttributes(block);
        if (!common) {
            common = attributes;
            continue;
        }
        for (auto key = common->begin(); key != common->end();) {
            if (attributes.value(key.key()) != key.value())
                key = common->erase(key);
            else
                ++key;
        }
    }
    return common.value_or(RichAttributes());
}

// Sets one inline attribute on the selection, or removes it when no value is given, and leaves the
// other attributes of each stretch as they are. Without a selection it changes only the format for
// the next typed text.
void ManuscriptVisualEditor::formatInline(const QString &key, const std::optional<QVariant> &value)
{
    QTextCursor cursor = textCursor();
    auto change = [&](RichAttributes attributes) {
        if (value)
            attributes.insert(key, *value);
        else
            attributes.remove(key);
        return attributes;
    };
    if (!cursor.hasSelection()) {
        // A style toggled at the caret applies to what is typed next.
        setCurrentCharFormat(RichTextBridge::textFormat(change(RichTextBridge::inlineAttributes(currentCharFormat()))));
        return;
    }
    const int from = cursor.selectionStart();
    const int to = cursor.selectionEnd();
    struct Piece
    {
        int start;
        int end;
        RichAttributes attributes;
    };
    // The stretches are collected before any of them is changed, because setting a format can
    // split or join the fragments being walked through.
    QList<Piece> pieces;
    for (QTextBlock block = document()->findBlock(from); block.isValid() && block.position() < to; block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // Each fragment is cut to the selection: a fragment 0..10 with 4..7 selected gives the
            // piece 4..7.
            const int start = std::max(fragment.position(), from);
            const int end = std::min(fragment.position() + fragment.length(), to);
            if (start >= end || fragment.charFormat().objectType() == RichTextBridge::kEmbedObjectType)
                continue;
            pieces.append({start, end, change(RichTextBridge::inlineAttributes(fragment.charFormat()))});
        }
    }
    // A cursor of its own does the work, so the author's selection stays as it is and the next
    // command applies to the same text.
    QTextCursor edit(document());
    edit.beginEditBlock();
    for (const Piece &piece : pieces) {
        edit.setPosition(piece.start);
        edit.setPosition(piece.end, QTextCursor::KeepAnchor);
        edit.setCharFormat(RichTextBridge::textFormat(piece.attributes));
    }
    edit.endEditBlock();
}

// Lets the callback change a copy of each selected line's attributes and sets the result, all as
// one undo step. A line is affected even if only part of it is selected; embed lines keep their
// own format.
void ManuscriptVisualEditor::formatLines(const std::function<void(RichAttributes &)> &change)
{
    const QList<QTextBlock> blocks = blocksOf(textCursor());
    QTextCursor edit(document());
    edit.beginEditBlock();
    for (const QTextBlock &block : blocks) {
        if (isEmbedBlock(block))
            continue;
        RichAttributes attributes = RichTextBridge::lineAttributes(block);
        change(attributes);
        edit.setPosition(block.position());
        RichTextBridge::setLineAttributes(edit, attributes, look());
    }
    edit.endEditBlock();
}

void ManuscriptVisualEditor::toggleInline(const QString &key)
{
    if (!canEdit())
        return;
    // On means that all selected text has the style. In a mixed selection the first use therefore
    // sets it everywhere and the second removes it.
    const bool on = selectionInlineStyle().contains(key);
    formatInline(key, on ? std::nullopt : std::optional<QVariant>(true));
    requestFocus();
}

void ManuscriptVisualEditor::toggleLine(const QString &key, const QVariant &value)
{
    if (!canEdit())
        return;
    const RichAttributes style = selectionLineStyle();
    // The value counts as well as the key: an ordered list is not "on" for the bullet command, so
    // its lines are changed to bullets instead of losing their list.
    const bool on = style.contains(key) && style.value(key) == value;
    formatLines([&](RichAttributes &attributes) {
        if (on) {
            attributes.remove(key);
            return;
        }
        // The other kinds are removed before the new one is set, so a line has at most one. Indent
        // and alignment are not touched in either direction.
        for (const QString &kind : lineKindKeys())
            attributes.remove(kind);
        attributes.insert(key, value);
    });
    requestFocus();
}

void ManuscriptVisualEditor::toggleBold() { toggleInline(keys::bold); }
void ManuscriptVisualEditor::toggleItalic() { toggleInline(keys::italic); }
void ManuscriptVisualEditor::toggleStrikethrough() { toggleInline(keys::strike); }
void ManuscriptVisualEditor::toggleHeading() { toggleLine(keys::header, 1); }
void ManuscriptVisualEditor::toggleUnorderedList() { toggleLine(keys::list, keys::bullet); }
void ManuscriptVisualEditor::toggleOrderedList() { toggleLine(keys::list, keys::ordered); }
void ManuscriptVisualEditor::toggleQuote() { toggleLine(keys::blockquote, true); }

void ManuscriptVisualEditor::adjustListIndent(bool increase)
{
    if (!canEdit())
        return;
    // The depth is worked out for each line on its own, so lines of different depth keep their
    // distance to each other until one reaches a limit.
    formatLines([&](RichAttributes &attributes) {
        const int depth = std::max(0, attributes.value(keys::indent).toInt());
        // Raising stops at the command's limit but never lowers a line that
        // was read deeper than that.
        const int next = increase ? (depth < kMaxCommandIndent ? depth + 1 : depth) : depth - 1;
        // Depth 0 is stored as no attribute at all: lowering a line from 1 removes the key, and
        // lowering it again changes nothing.
        if (next <= 0)
            attributes.remove(keys::indent);
        else
            attributes.insert(keys::indent, next);
    });
    requestFocus();
}

void ManuscriptVisualEditor::setTextAlignment(ManuscriptTextAlignment alignment)
{
    if (!canEdit())
        return;
    // The alignment is written for each choice, left included; clearFormatting is what takes it
    // off a line.
    formatLines([&](RichAttributes &attributes) { attributes.insert(keys::align, enumName(alignment)); });
    requestFocus();
}

void ManuscriptVisualEditor::chooseTextColor() { chooseColor(false); }
void ManuscriptVisualEditor::chooseHighlightColor() { chooseColor(true); }

void ManuscriptVisualEditor::chooseColor(bool highlight)
{
    if (!canEdit())
        return;
    // The dialog runs its own event loop, in which the editor may be destroyed or become
    // read-only. After it, alive is tested first, before any member is used, and canEdit is asked
    // again.
    QPointer<ManuscriptVisualEditor> alive(this);
    const auto result = _dialogs->chooseColor(this, highlight);
    if (!alive || !result || !canEdit())
        return;
    const QString key = highlight ? keys::background : keys::color;
    // No result means the dialog was cancelled, while an empty one is a choice of its own: it
    // removes the colour.
    formatInline(key, result->isEmpty() ? std::nullopt : std::optional<QVariant>(*result));
    applyCommentHighlights();
    requestFocus();
}

// Removes all inline styles of the selected text, links and colours included, and all line
// attributes of the lines it touches. With only a caret, the line is cleared and the text typed
// next starts plain.
void ManuscriptVisualEditor::clearFormatting()
{
    if (!canEdit())
        return;
    QTextCursor cursor = textCursor();
    if (!cursor.hasSelection())
        setCurrentCharFormat(RichTextBridge::textFormat({}));
    const int from = cursor.selectionStart();
    const int to = cursor.selectionEnd();
    QTextCursor edit(document());
    edit.beginEditBlock();
    if (from < to) {
        // Collected first and changed after, as in formatInline, since the fragments change while
        // formats are set.
        QList<std::pair<int, int>> pieces;
        for (QTextBlock block = document()->findBlock(from); block.isValid() && block.position() < to;
             block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                const int start = std::max(fragment.position(), from);
                const int end = std::min(fragment.position() + fragment.length(), to);
                if (start < end && fragment.charFormat().objectType() != RichTextBridge::kEmbedObjectType)
                    pieces.append({start, end});
            }
        }
        for (const auto &[start, end] : pieces) {
            edit.setPosition(start);
            edit.setPosition(end, QTextCursor::KeepAnchor);
            edit.setCharFormat(RichTextBridge::textFormat({}));
        }
    }
    // Whole lines are cleared even where the selection covers just a part of them, because line
    // attributes cannot apply to a part.
    for (const QTextBlock &block : blocksOf(cursor)) {
        if (isEmbedBlock(block))
            continue;
        edit.setPosition(block.position());
        RichTextBridge::setLineAttributes(edit, {}, look());
    }
    edit.endEditBlock();
    applyCommentHighlights();
    requestFocus();
}

// The range the inserting commands work on, in document positions. Before the author has placed
// the caret it is the end of the text: for "abc", plainText has 4 characters and the range is
// 3..3.
std::pair<int, int> ManuscriptVisualEditor::plainRange() const
{
    const QTextCursor cursor = textCursor();
    const int length = int(plainText().size());
    if (!_caretPlaced)
        return {length - 1, length - 1};
    const int start = std::clamp(cursor.selectionStart(), 0, length);
    const int end = std::clamp(cursor.selectionEnd(), 0, length);
    return {start, end};
}

void ManuscriptVisualEditor::insertLink()
{
    if (!canEdit())
        return;
    // Taken before the dialog opens; the positions are held inside the document again afterwards,
    // as it may have become shorter.
    const auto [start, end] = plainRange();
    const QString selected = start < end ? plainText().mid(start, end - start) : QString();
    QPointer<ManuscriptVisualEditor> alive(this);
    const auto link = _dialogs->askLink(this, selected);
    if (!alive || !link || !canEdit())
        return;
    // An empty address inserts nothing, while an empty text falls back on the address, so a link
    // always has something to click on.
    const QString address = ecma::trim(link->address);
    if (address.isEmpty())
        return;
    QString text = ecma::trim(link->text);
    if (text.isEmpty())
        text = address;
    QTextCursor cursor(document());
    const int last = document()->characterCount() - 1;
    cursor.setPosition(std::min(start, last));
    cursor.setPosition(std::min(end, last), QTextCursor::KeepAnchor);
    // The link text keeps the inline attributes of the text it replaces.
    RichAttributes attributes = RichTextBridge::inlineAttributes(currentCharFormat());
    if (cursor.hasSelection()) {
        QTextCursor first(document());
        // charFormat() describes the character before the cursor, so the cursor must stand one
        // past the start to read the first replaced character. At the start itself it would read
        // the text before the selection.
        first.setPosition(std::min(start + 1, last));
        attributes = RichTextBridge::inlineAttributes(first.charFormat());
    }
    attributes.insert(keys::link, address);
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    cursor.insertText(text, RichTextBridge::textFormat(attributes));
    cursor.endEditBlock();
    setTextCursor(cursor);
    // Typing goes on in the same style but outside the link.
    attributes.remove(keys::link);
    setCurrentCharFormat(RichTextBridge::textFormat(attributes));
    requestFocus();
}

void ManuscriptVisualEditor::insertTable()
{
    if (!canEdit())
        return;
    // The dialog starts with a header of three named columns and one empty row. Nothing enters the
    // document until it returns a table.
    ManuscriptTable table;
    QList<ManuscriptTableCell> header;
    for (const QString &title : {QStringLiteral("Column 1"), QStringLiteral("Column 2"), QStringLiteral("Column 3")})
        header.append(ManuscriptTableCell{{ManuscriptTextRun{uiText(title)}}});
    table.rows.append(header);
    table.rows.append(QList<ManuscriptTableCell>(3));
    QPointer<ManuscriptVisualEditor> alive(this);
    const auto result = _dialogs->editTable(this, table);
    if (!alive || !result || !canEdit())
        return;
    insertEmbed(ZembraTableEmbed::make(ManuscriptFormatting::tableToMarkdown(*result)));
}

std::optional<QString> ManuscriptVisualEditor::askImportantText(const QString &text)
{
    return _dialogs->askImportantText(this, QStringLiteral("Insert"), text);
}

void ManuscriptVisualEditor::insertImportant()
{
    if (!canEdit())
        return;
    const auto [start, end] = plainRange();
    const QString selected = start < end ? ecma::trim(plainText().mid(start, end - start)) : QString();
    QPointer<ManuscriptVisualEditor> alive(this);
    const auto result = askImportantText(selected);
    if (!alive || !result || ecma::isBlank(*result) || !canEdit())
        return;
    QTextCursor cursor(document());
    const int last = document()->characterCount() - 1;
    cursor.setPosition(std::min(start, last));
    cursor.setPosition(std::min(end, last), QTextCursor::KeepAnchor);
    // insertEmbed works on the widget's selection, so selecting the range here makes the callout
    // take the place of the text it was filled with.
    setTextCursor(cursor);
    insertEmbed(ZembraImportantEmbed::make(ecma::trim(*result)));
}

void ManuscriptVisualEditor::insertDivider()
{
    if (!canEdit())
        return;
    insertEmbed(ZembraDividerEmbed::shared());
}

void ManuscriptVisualEditor::insertImage(const BookImageAsset &asset)
{
    if (!canEdit())
        return;
    insertEmbed(ZembraImageEmbed::make(asset.id, asset.altText, asset.caption));
}

// Puts an embed on a line of its own at the caret, replacing any selection. With the caret after
// "ab" in "abcd", the line is split, the object character goes in at 3 and a second split moves
// "cd" below; the caret ends at 4, right after the embed.
void ManuscriptVisualEditor::insertEmbed(const RichEmbed &embed)
{
    QTextCursor cursor = textCursor();
    if (!_caretPlaced)
        cursor.movePosition(QTextCursor::End);
    const RichTextLook lineLook = look();
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    // Read before any splitting, so that both halves of a divided line keep the format they had.
    const QTextBlockFormat lineFormat = cursor.blockFormat();
    // An embed stands alone on its line: the text before and after it keeps
    // its own line and attributes.
    if (!cursor.atBlockStart())
        cursor.insertBlock(lineFormat);
    // Whether text remains behind the caret decides about the second split. Both values are read
    // before the object character is inserted, because the line is no longer empty after that.
    const bool restEmpty = cursor.block().length() == 1;
    const bool lastBlock = !cursor.block().next().isValid();
    cursor.insertText(QString(RichDocument::kObjectCharacter), RichTextBridge::embedFormat(embed));
    // Inserting one character moves the cursor one past it. The position is kept as a number
    // because the cursor may move on to a new line below.
    const int embedPosition = cursor.position() - 1;
    if (!restEmpty)
        cursor.insertBlock(lineFormat);
    else if (lastBlock)
        cursor.insertBlock(RichTextBridge::blockFormat({}, lineLook)); // room to write on after it
    QTextCursor embedLine(document());
    embedLine.setPosition(embedPosition);
    // The embed's line gets its block format through a separate cursor, as the main one may
    // already stand on the next line, whose format must stay.
    embedLine.setBlockFormat(RichTextBridge::embedBlockFormat());
    cursor.endEditBlock();
    QTextCursor caret(document());
    caret.setPosition(embedPosition + 1);
    setTextCursor(caret);
    requestFocus();
}

// An embed is one character, so replacing it leaves the positions of everything behind it
// unchanged. The position must be that of the object character, not the one after it.
void ManuscriptVisualEditor::replaceEmbedAt(int position, const RichEmbed &embed)
{
    QTextCursor cursor(document());
    cursor.setPosition(position);
    cursor.setPosition(position + 1, QTextCursor::KeepAnchor);
    cursor.insertText(QString(RichDocument::kObjectCharacter), RichTextBridge::embedFormat(embed));
    QTextCursor caret(document());
    caret.setPosition(position + 1);
    setTextCursor(caret);
    requestFocus();
}

// Opens the dialog that fits the embed and replaces the embed with the result. Images and dividers
// match neither branch and are left alone.
void ManuscriptVisualEditor::editEmbedAt(int position)
{
    if (!canEdit())
        return;
    const auto embed = RichTextBridge::embedAt(*document(), position);
    if (!embed)
        return;
    QPointer<ManuscriptVisualEditor> alive(this);
    if (embed->type == ZembraImportantEmbed::kType) {
        const auto text = _dialogs->askImportantText(this, QStringLiteral("Save"), embed->data);
        if (!alive || !text || ecma::isBlank(*text) || !canEdit())
            return;
        replaceEmbedAt(position, ZembraImportantEmbed::make(ecma::trim(*text)));
    } else if (embed->type == ZembraTableEmbed::kType) {
        const auto table = ZembraRichDocumentCodec::tableFromEmbed(*embed);
        // Data that cannot be read as a table opens no dialog, and the embed stays as it is.
        if (!table)
            return;
        const auto result = _dialogs->editTable(this, *table);
        if (!alive || !result || !canEdit())
            return;
        replaceEmbedAt(position, ZembraTableEmbed::make(ManuscriptFormatting::tableToMarkdown(*result)));
    }
}

// Does not ask canEdit itself, since each command called here does so before changing anything.
void ManuscriptVisualEditor::apply(TextFormatAction action)
{
    switch (action) {
    case TextFormatAction::bold: toggleBold(); break;
    case TextFormatAction::italic: toggleItalic(); break;
    case TextFormatAction::strikethrough: toggleStrikethrough(); break;
    case TextFormatAction::link: insertLink(); break;
    case TextFormatAction::heading: toggleHeading(); break;
    case TextFormatAction::unorderedList: toggleUnorderedList(); break;
    case TextFormatAction::orderedList: toggleOrderedList(); break;
    case TextFormatAction::decreaseListLevel: adjustListIndent(false); break;
    case TextFormatAction::increaseListLevel: adjustListIndent(true); break;
    case TextFormatAction::quote: toggleQuote(); break;
    case TextFormatAction::important: insertImportant(); break;
    case TextFormatAction::divider: insertDivider(); break;
    case TextFormatAction::table: insertTable(); break;
    case TextFormatAction::clearFormatting: clearFormatting(); break;
    case TextFormatAction::textColor: chooseTextColor(); break;
    case TextFormatAction::highlightColor: chooseHighlightColor(); break;
    case TextFormatAction::alignLeft: setTextAlignment(ManuscriptTextAlignment::left); break;
    case TextFormatAction::alignCenter: setTextAlignment(ManuscriptTextAlignment::center); break;
    case TextFormatAction::alignRight: setTextAlignment(ManuscriptTextAlignment::right); break;
    case TextFormatAction::alignJustify: setTextAlignment(ManuscriptTextAlignment::justify); break;
    }
}

// Reads the live document afresh on each call, so the result is a snapshot that does not follow
// later edits.
RichDocument ManuscriptVisualEditor::richDocument() const
{
    return RichTextBridge::read(*document());
}

// Anchor and position keep the direction of the selection, so base may be greater than extent.
// Both count in the document, not in the stored Markdown.
TextSelection ManuscriptVisualEditor::richSelection() const
{
    const QTextCursor cursor = textCursor();
    return {cursor.anchor(), cursor.position()};
}

} // namespace zembra
