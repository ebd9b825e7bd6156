/*
 * Holds the line height, paragraph spacing and text scale in memory and mirrors them to the
 * library's preferences. The constructor sets the defaults, load replaces them with what is
 * stored, and the three setters share set, which checks, applies, announces and then stores a
 * value. Library errors end here as a message in the window and do not reach the caller.
 */
#include "features/editor/editor_display_preferences.h"

#include "data/library/app_preferences.h"
#include "data/library/library_database.h"
#include "data/util/error_text.h"
#include "features/editor/editor_section_controller.h"

#include <algorithm>
#include <cmath>

namespace zembra {

namespace {

const QString lineHeightKey = QStringLiteral("editor.line_height");
const QString paragraphSpacingKey = QStringLiteral("editor.paragraph_spacing");
const QString textScaleKey = QStringLiteral("editor.text_scale");

} // namespace

EditorDisplayPreferences::EditorDisplayPreferences(LibraryDatabase &library, EditorSectionWindow &window,
                                                   QObject *parent)
    : QObject(parent)
    , _library(library)
    , _window(window)
    , _lineHeight(editor_preferences::defaultLineHeight)
    , _paragraphSpacing(editor_preferences::defaultParagraphSpacing)
    , _textScale(editor_preferences::defaultTextScale)
{
}

void EditorDisplayPreferences::load()
{
    try {
        // The three reads come before the first assignment, so a read that throws leaves the
        // fields as they were. Each field's present value goes along as the last argument; until
        // something has set it, that is the constructor's default.
        const std::optional<QString> lineHeight = _library.getPreference(lineHeightKey);
        const std::optional<QString> spacing = _library.getPreference(paragraphSpacingKey);
        const std::optional<QString> scale = _library.getPreference(textScaleKey);
        _lineHeight = editorNumberFromText(lineHeight, editor_preferences::lineHeights, _lineHeight);
        _paragraphSpacing = editorNumberFromText(spacing, editor_preferences::paragraphSpacings, _paragraphSpacing);
        _textScale = editorNumberFromText(scale, editor_preferences::textScales, _textScale);
        emit changed();
    } catch (...) {
        _window.showMessage(UiText("Editor preferences could not be loaded: ") + currentErrorText());
    }
}

void EditorDisplayPreferences::setLineHeight(double value)
{
    set(value, editor_preferences::lineHeights, _lineHeight, lineHeightKey);
}

void EditorDisplayPreferences::setParagraphSpacing(double value)
{
    set(value, editor_preferences::paragraphSpacings, _paragraphSpacing, paragraphSpacingKey);
}

void EditorDisplayPreferences::setTextScale(double value)
{
    set(value, editor_preferences::textScales, _textScale, textScaleKey);
}

void EditorDisplayPreferences::set(double value, std::span<const double> accepted, double &field, const QString &key)
{
    // Compares with a tolerance, since a double that went through arithmetic or text may differ in
    // its last digits. If the list holds 1.5, then 1.5000000001 passes (off by 1e-10) and 1.51
    // does not. NaN matches nothing and is refused.
    const bool listed = std::any_of(accepted.begin(), accepted.end(),
                                    [value](double a) { return std::abs(a - value) < 1e-9; });
    if (!listed)
        return;
    field = value;
    emit changed();
    try {
        // A failed store does not undo the change: the field keeps the new value and the listeners
        // have already heard of it.
        _library.setPreference(key, editorNumberText(value));
    } catch (...) {
        _window.showMessage(UiText("Editor preference could not be saved: ") + currentErrorText());
    }
}

} // namespace zembra
