#pragma once

#include "l10n/ui_text.h"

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
    // The height a button asks for at least; a layout may fix another.
    static constexpr int leastHeight = 36;

    explicit LocalizedButton(const UiText &text, ButtonKind kind = ButtonKind::text,
                             QWidget *parent = nullptr);

    QSize sizeHint() const override;

    QString englishText() const { return _text.english(); }
    void setEnglishText(const UiText &text);

    ButtonKind kind() const { return _kind; }
    void setKind(ButtonKind kind);

    const QString &iconName() const { return _iconName; }
    void setIconName(const QString &iconName);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void retranslate();
    void renderIcon();

    UiText _text;
    ButtonKind _kind;
    QString _iconName;
    // The focus came from the keyboard or was given (a question opening on
    // this answer), not from a click: it is shown.
    bool _showsFocus = true;
};

} // namespace zembra
