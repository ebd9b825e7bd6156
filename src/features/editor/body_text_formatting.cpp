/*
 * Turns a formatting action into a complete new text and the selection to show with it, leaving
 * the input text unchanged. apply() passes the selection through rangeOf() and then picks either a
 * ManuscriptFormatting command, whose result fromEdit() converts, or one of the local commands.
 * insertDivider() uses its range as given, so a caller must pass one that already lies inside the
 * text, while clearFormatting() and insertImage() take the raw selection and call rangeOf()
 * themselves.
 */
#include "features/editor/body_text_formatting.h"

#include "data/text/book_image_markdown.h"
#include "data/text/manuscript_formatting.h"

#include <algorithm>

namespace zembra::body_text_formatting {

namespace {

const QString twoLineFeeds = QStringLiteral("\n\n");

BodyTextEdit fromEdit(const ManuscriptTextEdit &edit)
{
    return {edit.text, TextSelection{edit.selectionStart, edit.selectionEnd}};
}

std::optional<BodyTextEdit> alignment(ManuscriptTextAlignment value, const QString &text, TextRange range)
{
    return fromEdit(ManuscriptFormatting::setAlignment(value, text, range.start, range.end));
}

std::optional<BodyTextEdit> lineFormat(ManuscriptLineFormat format, const QString &text, TextRange range)
{
    return fromEdit(ManuscriptFormatting::toggleLineFormat(format, text, range.start, range.end));
}

std::optional<BodyTextEdit> inlineMarker(const QString &marker, const QString &text, TextRange range)
{
    return fromEdit(ManuscriptFormatting::toggleInline(marker, text, range.start, range.end));
}

} // namespace

// In a text of four code units with a surrogate pair at 1 and 2, offset 2 becomes 1, or 3 with
// roundUp; -5 becomes 0 and 99 becomes 4.
int clampOffset(qint64 offset, const QString &text, bool roundUp)
{
    const qint64 length = text.size();
    // Clamped while still 64 bits wide, so that a huge offset cannot wrap when narrowed to int.
    // The strict bounds in the test below keep both at() calls inside the text.
    int clamped = int(std::clamp<qint64>(offset, 0, length));
    // Never split a surrogate pair: an offset on its low half belongs to the
    // character as a whole.
    if (clamped > 0 && clamped < length && text.at(clamped).isLowSurrogate()
        && text.at(clamped - 1).isHighSurrogate())
        clamped += roundUp ? 1 : -1;
    return clamped;
}

TextRange rangeOf(TextSelection selection, const QString &text)
{
    if (!selection.isValid()) {
        const int length = int(text.size());
        return {length, length};
    }
    // The start rounds down and the end up, so a pair that is only half selected is taken whole.
    // Rounding a caret both ways would turn one at 2, inside a pair at 1 and 2, into the selection
    // 1..3; reusing start gives 1..1.
    const int start = clampOffset(selection.start(), text, false);
    // A caret stays a caret; a selection widens to whole characters.
    const int end = selection.isCollapsed() ? start : clampOffset(selection.end(), text, true);
    return {start, std::max(start, end)};
}

BodyTextEdit insertDivider(const QString &text, TextRange range)
{
    // Only a full blank line or the edge of the text counts as a separation. After a single line
    // feed the whole prefix is still added, which leaves three line feeds before the divider.
    const QString prefix = range.start == 0 || text.left(range.start).endsWith(twoLineFeeds) ? QString()
                                                                                             : twoLineFeeds;
    const QString suffix = range.end >= text.size() || text.mid(range.end).startsWith(twoLineFeeds)
                               ? QString()
                               : twoLineFeeds;
    const QString inserted = prefix + QStringLiteral("---") + suffix;
    const QString result = text.left(range.start) + inserted + text.mid(range.end);
    // The caret lands after the suffix too: in "ab" with the caret at 1, seven characters go in,
    // giving "a", a blank line, "---", a blank line and "b", with the caret at 8, just before "b".
    return {result, TextSelection::collapsed(int(range.start + inserted.size()))};
}

std::optional<BodyTextEdit> clearFormatting(const QString &text, TextSelection selection)
{
    // Tested on the raw selection, because rangeOf() turns a missing one into an empty range at
    // the end of the text and the caller would then get an edit instead of none.
    if (!selection.isValid() || selection.isCollapsed())
        return std::nullopt;
    const TextRange range = rangeOf(selection, text);
    const QString replacement = ManuscriptFormatting::toContentText(text.mid(range.start, range.end - range.start));
    const QString result = text.left(range.start) + replacement + text.mid(range.end);
    // The end is counted from the replacement, whose length may differ from the range it replaces:
    // if five characters from 2 shrink to one, the new selection is 2..3.
    return BodyTextEdit{result, TextSelection{range.start, int(range.start + replacement.size())}};
}

BodyTextEdit insertImage(const BookImageAsset &image, const QString &text, TextSelection selection)
{
    const TextRange range = rangeOf(selection, text);
    const ManuscriptTextEdit edit = BookImageMarkdown::insert(image, text, range.start, range.end);
    // Only the end of the returned selection is used, so the result is a caret even where insert()
    // reports a range.
    return {edit.text, TextSelection::collapsed(edit.selectionEnd)};
}

std::optional<BodyTextEdit> apply(TextFormatAction action, const QString &text, TextSelection selection)
{
    const TextRange range = rangeOf(selection, text);
    switch (action) {
    case TextFormatAction::bold: return inlineMarker(QStringLiteral("**"), text, range);
    case TextFormatAction::italic: return inlineMarker(QStringLiteral("*"), text, range);
    case TextFormatAction::strikethrough: return inlineMarker(QStringLiteral("~~"), text, range);
    case TextFormatAction::heading: return lineFormat(ManuscriptLineFormat::heading, text, range);
    case TextFormatAction::unorderedList: return lineFormat(ManuscriptLineFormat::unorderedList, text, range);
    case TextFormatAction::orderedList: return lineFormat(ManuscriptLineFormat::orderedList, text, range);
    case TextFormatAction::quote: return lineFormat(ManuscriptLineFormat::quote, text, range);
    // Both directions share one call; the comparison passes true for an increase and false for a
    // decrease.
    case TextFormatAction::decreaseListLevel:
    case TextFormatAction::increaseListLevel:
        return fromEdit(ManuscriptFormatting::adjustListIndent(action == TextFormatAction::increaseListLevel, text,
                                                               range.start, range.end));
    case TextFormatAction::important:
        return fromEdit(ManuscriptFormatting::toggleImportantBlock(text, range.start, range.end));
    case TextFormatAction::divider: return insertDivider(text, range);
    // Receives the selection rather than the range, so that it can still tell a missing selection
    // from a caret.
    case TextFormatAction::clearFormatting: return clearFormatting(text, selection);
    case TextFormatAction::alignLeft: return alignment(ManuscriptTextAlignment::left, text, range);
    case TextFormatAction::alignCenter: return alignment(ManuscriptTextAlignment::center, text, range);
    case TextFormatAction::alignRight: return alignment(ManuscriptTextAlignment::right, text, range);
    case TextFormatAction::alignJustify: return alignment(ManuscriptTextAlignment::justify, text, range);
    // Named one by one instead of under a default, so that compilers which check enum switches can
    // point out an action added later without a case.
    case TextFormatAction::link:
    case TextFormatAction::table:
    case TextFormatAction::textColor:
    case TextFormatAction::highlightColor:
        break;
    }
    return std::nullopt;
}

} // namespace zembra::body_text_formatting
