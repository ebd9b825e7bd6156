#pragma once

#include "l10n/ui_text.h"

#include <QDialog>

class QLineEdit;

namespace zembra {

// A modal question for one line of text: the field is focused at once and
// Return submits it.
class TextQuestionDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int fieldWidth = 360;

    TextQuestionDialog(const UiText &title, const UiText &label, const QString &initialText,
                       const UiText &actionLabel, const QString &actionIcon, QWidget *parent = nullptr);
    QString text() const;
    QLineEdit *field() const { return _field; }

private:
    QLineEdit *_field;
};

} // namespace zembra
