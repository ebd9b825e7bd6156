#pragma once

#include "theme/app_theme_settings.h"

#include <QList>
#include <QLocale>
#include <QObject>
#include <QString>
#include <functional>
#include <initializer_list>
#include <memory>
#include <utility>

class QTranslator;

namespace zembra {

// Translates English interface texts for one locale. Every interface text is
// written in English in the code that shows it; the English text is the key
// of the Russian translation table. Only English and Russian exist: any locale
// whose language is not Russian shows the English text.
class AppLocalizations
{
public:
    explicit AppLocalizations(QString languageCode = QStringLiteral("en"), QString countryCode = {});

    static AppLocalizations forLocale(const QLocale &locale);
    // The interface language preference: english and russian force their
    // locale; system matches the system locale's language against en and ru,
    // and anything but Russian gives English.
    static AppLocalizations forLanguage(AppLanguage language,
                                        const QLocale &systemLocale = QLocale::system());
    // The interface languages there are.
    static bool isSupported(const QLocale &locale);

    // The localisation in force (English until the application sets one).
    static AppLocalizations current();

    const QString &languageCode() const { return _languageCode; }
    const QString &countryCode() const { return _countryCode; }
    bool isRussian() const;

    // The text to show for one English text: in Russian the table's value,
    // else one of the number patterns' result, else the English text itself.
    // English interfaces never consult the table. Never fails.
    QString text(const QString &english) const;

    friend bool operator==(const AppLocalizations &, const AppLocalizations &) = default;

private:
    QString _languageCode;
    QString _countryCode;
};

// The current localisation's text for one English text. (Not named tr: inside
// every QObject subclass QObject::tr would hide it.)
QString uiText(const QString &english);

// Marks an English interface text kept in data (a table of labels, a helper's
// argument) before it reaches the lookup or a translating widget; answers the
// text unchanged. The table check reads the texts of these calls, of uiText
// and uiTemplate and of the translating widgets' constructors and setters
// when they are written as literals.
constexpr const char *uiKey(const char *english)
{
    return english;
}

// A template with named placeholders in braces ("{count}") is translated as a
// whole first; then the first occurrence of each placeholder is replaced.
QString fillTemplate(QString translatedTemplate, const QList<std::pair<QString, QString>> &values);
QString uiTemplate(const QString &englishTemplate,
                   std::initializer_list<std::pair<QString, QString>> values);

// The application-wide holder of the localisation in force. Every translating
// widget follows languageChanged() and retranslates itself, so a change of
// interface language needs no restart. Lives on the interface thread.
class LocalizationScope : public QObject
{
    Q_OBJECT
public:
    static LocalizationScope &instance();

    AppLocalizations localizations() const { return _localizations; }
    // Sets the localisation; emits languageChanged() when it differs from the
    // one in force.
    void setLocalizations(const AppLocalizations &localizations);

signals:
    void languageChanged();

private:
    LocalizationScope();
    ~LocalizationScope() override;
    // Qt's own texts (file panels, a field's context menu, standard buttons)
    // in the interface language, from Qt's translations on the system.
    void loadQtTexts();

    AppLocalizations _localizations;
    std::unique_ptr<QTranslator> _qtTexts;
};

// Runs `apply` now and again after every change of interface language for as
// long as `owner` lives: for a text a widget puts together itself (a window
// title, a tooltip, rich text) rather than through a translating widget.
void followLanguage(QObject *owner, std::function<void()> apply);

} // namespace zembra
