#pragma once

#include "data/records/image_records.h"
#include "features/editor/editor_text_model.h"
#include "features/editor/rich/text_format_action.h"

#include <QString>
#include <optional>

namespace zembra {

// An ordered range of a text, start at most end, both inside the text.
struct TextRange
{
    int start = 0;
    int end = 0;

    bool isEmpty() const { return start == end; }
    bool operator==(const TextRange &) const = default;
};

// A new value for the body field: its text and the selection to show.
struct BodyTextEdit
{
    QString text;
    TextSelection selection;

    bool operator==(const BodyTextEdit &) const = default;
};

// Formatting of the stored text held by the editor's body field without the
// visual editor: each action maps to a plain-Markdown editing command. Every
// offset that comes from a widget is clamped to the text and moved off the
// middle of a surrogate pair before it is used.
namespace body_text_formatting {

// An offset clamped to 0..length; an offset between the two halves of a
// surrogate pair moves back to the pair's start (forward when roundUp).
int clampOffset(qint64 offset, const QString &text, bool roundUp = false);

// The range the commands work on: the end of the text without a selection
// (a negative end), else the two ends ordered and clamped.
TextRange rangeOf(TextSelection selection, const QString &text);

// The edit an action makes, or none when it changes nothing on this path
// (link, table and the two colours; clear formatting without a selection).
std::optional<BodyTextEdit> apply(TextFormatAction action, const QString &text, TextSelection selection);

// A scene break over the range, set off by blank lines where the text around
// it does not already have them; the caret after it.
BodyTextEdit insertDivider(const QString &text, TextRange range);

// The selected range replaced by its content text and selected again; none
// for a collapsed or missing selection.
std::optional<BodyTextEdit> clearFormatting(const QString &text, TextSelection selection);

// A reference to the image on a paragraph of its own; the caret after it.
BodyTextEdit insertImage(const BookImageAsset &image, const QString &text, TextSelection selection);

} // namespace body_text_formatting

} // namespace zembra
