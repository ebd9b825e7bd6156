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
    _text = text;
    _selection = selection;
    emit changed();
}

} // namespace zembra
