#include "l10n/ui_text.h"

#include "l10n/app_localizations.h"
#include "l10n/translation_table.h"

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

UiText UiText::withValues(const QString &englishTemplate,
                          std::initializer_list<std::pair<QString, QString>> values)
{
    UiText result;
    if (!englishTemplate.isEmpty())
        result._parts.push_back({englishTemplate, true, QList<std::pair<QString, QString>>(values)});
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
    for (const Part &part : _parts) {
        result += fillTemplate(part.translate ? textWithoutContext(part.text) : part.text, part.values);
    }
    return result;
}

QString UiText::translated() const
{
    QString result;
    for (const Part &part : _parts) {
        if (!part.translate) {
            result += part.text;
            continue;
        }
        result += fillTemplate(uiText(part.text), part.values);
    }
    return result;
}

} // namespace zembra
