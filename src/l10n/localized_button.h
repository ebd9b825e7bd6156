#pragma once

#include <QPushButton>

namespace zembra {

// The kinds of text button, each drawn in its own theme colours.
enum class ButtonKind { filled, filledTonal, elevated, outlined, text };

// A push button whose caption is an English text shown translated (and
// retranslated when the language changes), with an optional Material icon in
// the caption's colour.
class LocalizedButton : public QPushButton
{
    Q_OBJECT
public:
    explicit LocalizedButton(const QString &english, ButtonKind kind = ButtonKind::text,
                             QWidget *parent = nullptr);

    const QString &englishText() const { return _english; }
    void setEnglishText(const QString &english);

    ButtonKind kind() const { return _kind; }
    void setKind(ButtonKind kind);

    const QString &iconName() const { return _iconName; }
    void setIconName(const QString &iconName);

private:
    void retranslate();
    void renderIcon();

    QString _english;
    ButtonKind _kind;
    QString _iconName;
};

} // namespace zembra
