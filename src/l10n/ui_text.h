#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>
#include <initializer_list>
#include <optional>
#include <utility>

namespace zembra {

// An interface text on its way to the screen. Its fixed parts are English
// keys of the translation table; values joined to them (names, numbers, the
// store's error messages) are shown as they are. It is translated when shown,
// so a widget that keeps one follows a change of interface language.
class UiText
{
public:
    UiText() = default;
    // An English interface text, translated whole.
    UiText(const char *english) : UiText(QString::fromUtf8(english)) {}
    UiText(const QString &english);
    // A text shown as it is: already translated, or not words of the interface.
    static UiText verbatim(const QString &text);
    // A template with named placeholders ("Linked to \"{title}\""): the
    // template is translated whole, then each placeholder gets its value.
    static UiText withValues(const QString &englishTemplate,
                             std::initializer_list<std::pair<QString, QString>> values);
    // A count with its words (countedText), in the plural form and the
    // number form of the language in force when shown.
    static UiText counted(qint64 count, const QString &englishOne, const QString &englishOther);

    // Joins a value, shown as it is, after the text.
    friend UiText operator+(UiText text, const QString &value);
    // Joins another interface text; each part is translated on its own.
    friend UiText operator+(UiText text, const UiText &more);
    // A bare literal could be either: say which with UiText or QString.
    friend UiText operator+(UiText text, const char *literal) = delete;

    bool isEmpty() const { return _parts.isEmpty(); }
    // Whether both begin with the same fixed text, whatever their values:
    // they say the same kind of thing ("Save failed: " with two errors).
    bool isSameKindAs(const UiText &other) const;
    // The text as written in the code, every part in English.
    QString english() const;
    // The text in the interface language in force.
    QString translated() const;

    friend bool operator==(const UiText &, const UiText &) = default;

private:
    struct Part
    {
        QString text;
        bool translate = true;
        QList<std::pair<QString, QString>> values;
        // A counted part: `text` is the English other form.
        std::optional<qint64> count;
        QString englishOne;
        friend bool operator==(const Part &, const Part &) = default;
    };
    QList<Part> _parts;
};

} // namespace zembra
