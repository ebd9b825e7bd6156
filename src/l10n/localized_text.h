#pragma once

#include "l10n/ui_text.h"

#include <QLabel>

namespace zembra {

// A text label holding an English text and showing its translation; it
// retranslates itself when the interface language changes. Alignment and word
// wrap are QLabel's own; setElided(true) keeps the label on one line and cuts
// the text with an ellipsis at the end when it does not fit.
class LocalizedText : public QLabel
{
    Q_OBJECT
public:
    explicit LocalizedText(const UiText &text = {}, QWidget *parent = nullptr);

    QString englishText() const { return _text.english(); }
    void setEnglishText(const UiText &text);

    bool isElided() const { return _elided; }
    void setElided(bool elided);

    // How the translated text is shown, such as with its line breaks
    // steered; as it reads without one.
    using ShownForm = QString (*)(const QString &translated);
    void setShownForm(ShownForm form);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    void showFitted();

    UiText _text;
    QString _translated;
    bool _elided = false;
    ShownForm _form = nullptr;
};

} // namespace zembra
