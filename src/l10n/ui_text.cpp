/*
 * Builds interface texts as a list of parts and turns them into a string only when asked. The
 * factories and operator+ append parts; english() and translated() walk them in order and join the
 * results. Each part is counted, translated with optional values, or shown verbatim.
 */
#include "l10n/ui_text.h"

#include "l10n/app_localizations.h"
#include "l10n/number_text.h"
#include "l10n/plural.h"
#include "l10n/translation_table.h"

namespace zembra {

UiText::UiText(const QString &english)
{
    // Empty texts add no part, which lets isEmpty() look at the list alone.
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

UiText UiText::counted(qint64 count, const QString &englishOne, const QString &englishOther)
{
    UiText result;
    result._parts.push_back({englishOther, true, {}, count, englishOne});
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

// Only the first parts are compared, and without their values or numbers: counts of 3 and 5 notes
// are the same kind, while a count never matches a plain text. Two empty texts match; an empty one
// matches nothing else.
bool UiText::isSameKindAs(const UiText &other) const
{
    if (_parts.isEmpty() || other._parts.isEmpty())
        return _parts.isEmpty() && other._parts.isEmpty();
    const Part &mine = _parts.constFirst();
    const Part &theirs = other._parts.constFirst();
    return mine.text == theirs.text && mine.translate == theirs.translate && mine.count.has_value() == theirs.count.has_value();
}

QString UiText::english() const
{
    QString result;
    for (const Part &part : _parts) {
        if (part.count) {
            const QString &form = englishPluralForm(*part.count) == PluralForm::one ? part.englishOne : part.text;
            result += fillTemplate(form, {{QStringLiteral("count"), formatGroupedInteger(*part.count)}});
            continue;
        }
        result += fillTemplate(part.translate ? textWithoutContext(part.text) : part.text, part.values);
    }
    return result;
}

QString UiText::translated() const
{
    QString result;
    for (const Part &part : _parts) {
        // Counts are tested first because such a part also has translate set, and the plain path
        // would look up its other form with no number filled in.
        if (part.count) {
            result += countedText(*part.count, part.englishOne, part.text);
            continue;
        }
        if (!part.translate) {
            result += part.text;
            continue;
        }
        result += fillTemplate(uiText(part.text), part.values);
    }
    return result;
}

} // namespace zembra
