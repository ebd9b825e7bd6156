#include "features/editor/editor_text_model.h"

namespace zembra {

EditorTextModel::EditorTextModel(QObject *parent)
    : QObject(parent)
{
}

void EditorTextModel::setText(const QString &text)
{
    setValue(text, TextSelection{});
}

void EditorTextModel::setSelection(TextSelection selection)
{
    setValue(_text, selection);
}

void EditorTextModel::setValue(const QString &text, TextSelection selection)
{
    if (text == _text && selection == _selection)
        return;
    if (text != _text)
        _edits.reset(); // where the change is, is unknown
    _text = text;
    _selection = selection;
    emit changed();
}

void EditorTextModel::setValue(const QString &text, TextSelection selection, const std::vector<TextEdit> &changes)
{
    if (text == _text && selection == _selection)
        return;
    if (text != _text && _edits) {
        // The changes must lead from this text to the new one.
        if (text_edits::fit(changes, _text, text)) {
            // One after another, each counted in the text the ones before it left.
            for (const TextEdit &change : changes)
                text_edits::append(*_edits, {change.newStart, change.oldEnd + (change.newStart - change.oldStart),
                                             change.newStart, change.newEnd});
        } else {
            _edits.reset();
        }
    }
    _text = text;
    _selection = selection;
    emit changed();
}

void EditorTextModel::markEdits(bool known)
{
    if (known)
        _edits.emplace();
    else
        _edits.reset();
}

} // namespace zembra
