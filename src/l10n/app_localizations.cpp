#include "l10n/app_localizations.h"

#include "l10n/plural.h"
#include "l10n/translation_table.h"

#include <QCoreApplication>
#include <QHash>
#include <QLibraryInfo>
#include <QList>
#include <QRegularExpression>
#include <QTranslator>
#include <algorithm>

namespace zembra {

namespace {

// The count a captured number stands for: digits with grouping spaces and an
// optional sign. A number too long to hold takes the form of its last digits,
// which is all the Russian rule reads.
qint64 capturedCount(const QString &number)
{
    QString digits;
    for (const QChar c : number)
        if (c.isDigit())
            digits += c;
    return digits.right(6).toLongLong();
}

// A count in the form of its number, through the same rows as every other
// count of the interface.
QString russianCount(const QString &number, const char *englishOther)
{
    const PluralRow *row = pluralRow(QString::fromUtf8(englishOther));
    Q_ASSERT(row);
    return row ? pluralRowText(*row, capturedCount(number), true, number) : QString();
}

// Texts built from numbers that the table cannot hold. Each pattern must match
// the whole text; the count's words agree with its number.
QString dynamicRussian(const QString &text)
{
    static const QRegularExpression units(
        QStringLiteral("\\A([+-]?[0-9][0-9 ]*) (words|characters|paragraphs|tokens|min)\\z"));
    static const QRegularExpression required(
        QStringLiteral("\\A([0-9][0-9 ]*) of ([0-9][0-9 ]*) required items complete\\z"));
    static const QRegularExpression structure(QStringLiteral("\\A([0-9][0-9 ]*) structure items\\z"));

    if (const auto match = units.match(text); match.hasMatch()) {
        const QString unit = match.captured(2);
        // Extra spaces before the unit stay with the number.
        const QString number = match.captured(1);
        if (unit == QLatin1String("min"))
            return number + QStringLiteral(" мин");
        static const QHash<QString, const char *> rowOfUnit{
            {QStringLiteral("words"), "{count} words"},
            {QStringLiteral("characters"), "{count} characters"},
            {QStringLiteral("paragraphs"), "{count} paragraphs"},
            {QStringLiteral("tokens"), "{count} tokens"},
        };
        return russianCount(number, rowOfUnit.value(unit));
    }
    if (const auto match = required.match(text); match.hasMatch())
        return fillTemplate(russianCount(match.captured(2), "{done} of {count} required items complete"),
                            {{QStringLiteral("done"), match.captured(1)}});
    if (const auto match = structure.match(text); match.hasMatch())
        return russianCount(match.captured(1), "{count} structure items");
    return {};
}

// An error message of the program that carries a value, translated through
// its template: the text before and after the placeholder must match.
QString russianMessageWithValue(const QString &text)
{
    static const QRegularExpression placeholder(QStringLiteral("\\{(\\w+)\\}"));
    for (const char *key : errorMessagesWithValue()) {
        const QString englishTemplate = QString::fromUtf8(key);
        const QRegularExpressionMatch found = placeholder.match(englishTemplate);
        const QString *russian = russianTranslation(englishTemplate);
        if (!found.hasMatch() || !russian)
            continue;
        const QStringView before = QStringView(englishTemplate).left(found.capturedStart());
        const QStringView after = QStringView(englishTemplate).mid(found.capturedEnd());
        if (text.size() <= before.size() + after.size() || !text.startsWith(before) || !text.endsWith(after))
            continue;
        const QString value = text.mid(before.size(), text.size() - before.size() - after.size());
        return fillTemplate(*russian, {{found.captured(1), value}});
    }
    return {};
}

} // namespace

AppLocalizations::AppLocalizations(QString languageCode, QString countryCode)
    : _languageCode(std::move(languageCode)), _countryCode(std::move(countryCode))
{
}

AppLocalizations AppLocalizations::forLocale(const QLocale &locale)
{
    const QStringList parts = locale.name().split(QLatin1Char('_'));
    const QString language = parts.value(0);
    const QString country = locale.territory() == QLocale::AnyTerritory ? QString() : parts.value(1);
    return AppLocalizations(language.isEmpty() ? QStringLiteral("en") : language, country);
}

AppLocalizations AppLocalizations::forLanguage(AppLanguage language, const QLocale &systemLocale)
{
    switch (language) {
    case AppLanguage::english:
        return AppLocalizations(QStringLiteral("en"));
    case AppLanguage::russian:
        return AppLocalizations(QStringLiteral("ru"));
    case AppLanguage::system:
        break;
    }
    return isSupported(systemLocale) && systemLocale.language() == QLocale::Russian
               ? AppLocalizations(QStringLiteral("ru"))
               : AppLocalizations(QStringLiteral("en"));
}

bool AppLocalizations::isSupported(const QLocale &locale)
{
    return locale.language() == QLocale::English || locale.language() == QLocale::Russian;
}

AppLocalizations AppLocalizations::current()
{
    return LocalizationScope::instance().localizations();
}

bool AppLocalizations::isRussian() const
{
    return _languageCode == QLatin1String("ru");
}

QString textWithoutContext(const QString &english)
{
    // "Appearance|character": a bar and a lower-case word at the end.
    const qsizetype bar = english.lastIndexOf(u'|');
    if (bar <= 0 || bar + 1 == english.size())
        return english;
    for (qsizetype at = bar + 1; at < english.size(); ++at) {
        if (english[at] < u'a' || english[at] > u'z')
            return english;
    }
    return english.left(bar);
}

QString AppLocalizations::text(const QString &english) const
{
    if (!isRussian())
        return textWithoutContext(english);
    if (const QString *russian = russianTranslation(english))
        return *russian;
    const QString plain = textWithoutContext(english);
    if (plain.size() != english.size())
        return text(plain);
    if (QString dynamic = dynamicRussian(english); !dynamic.isNull())
        return dynamic;
    if (QString message = russianMessageWithValue(english); !message.isNull())
        return message;
    return english;
}

QString uiText(const QString &english)
{
    return AppLocalizations::current().text(english);
}

QString fillTemplate(QString translatedTemplate, const QList<std::pair<QString, QString>> &values)
{
    // Every placeholder is found in the template as given, so a value that
    // itself looks like a placeholder is never filled in again.
    struct Fill {
        qsizetype at;
        qsizetype length;
        const QString *value;
    };
    QList<Fill> fills;
    for (const auto &[name, value] : values) {
        const QString placeholder = QLatin1Char('{') + name + QLatin1Char('}');
        const qsizetype at = translatedTemplate.indexOf(placeholder);
        if (at >= 0)
            fills.append({at, placeholder.size(), &value});
    }
    std::sort(fills.begin(), fills.end(), [](const Fill &a, const Fill &b) { return a.at > b.at; });
    for (const Fill &fill : fills)
        translatedTemplate.replace(fill.at, fill.length, *fill.value);
    return translatedTemplate;
}

QString uiTemplate(const QString &englishTemplate,
                   std::initializer_list<std::pair<QString, QString>> values)
{
    return fillTemplate(uiText(englishTemplate), values);
}

LocalizationScope &LocalizationScope::instance()
{
    static LocalizationScope scope;
    return scope;
}

LocalizationScope::LocalizationScope() = default;
LocalizationScope::~LocalizationScope() = default;

void LocalizationScope::setLocalizations(const AppLocalizations &localizations)
{
    if (localizations == _localizations)
        return;
    _localizations = localizations;
    loadQtTexts();
    emit languageChanged();
}

void LocalizationScope::loadQtTexts()
{
    if (_qtTexts) {
        QCoreApplication::removeTranslator(_qtTexts.get());
        _qtTexts.reset();
    }
    // English is Qt's own language; only Russian has a translation to load.
    if (!_localizations.isRussian() || !QCoreApplication::instance())
        return;
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return;
    QCoreApplication::installTranslator(translator.get());
    _qtTexts = std::move(translator);
}

void followLanguage(QObject *owner, std::function<void()> apply)
{
    apply();
    QObject::connect(&LocalizationScope::instance(), &LocalizationScope::languageChanged, owner, std::move(apply));
}

} // namespace zembra
