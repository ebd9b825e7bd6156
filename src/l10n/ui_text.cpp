#include "l10n/ui_text.h"

#include "l10n/app_localizations.h"

namespace zembra {

UiText::UiText(const QString &english)
{
    if (!english.isEmpty())
        _parts.push_back({english, true});
}

UiText UiText::verbatim(const QString &text)
{
    UiText result;
    if (!text.isEmpty())
        result._parts.push_back({text, false});
    return result;
}

UiText operator+(UiText text, const QString &value)
{
    if (!value.isEmpty())
        text._parts.push_back({value, false});
    return text;
}

UiText operator+(UiText text, const UiText &more)
{
    text._parts.append(more._parts);
    return text;
}

QString UiText::english() const
{
    QString result;
    for (const Part &part : _parts)
        result += part.text;
    return result;
}

QString UiText::translated() const
{
    QString result;
    for (const Part &part : _parts)
        result += part.translate ? uiText(part.text) : part.text;
    return result;
}

} // namespace zembra
