#pragma once

#include "l10n/localized_button.h"
#include "l10n/ui_text.h"

#include <QDialog>

class QHBoxLayout;
class QLineEdit;
class QVBoxLayout;
class QWidget;

namespace zembra {

// The frame every collection dialog shares: a translated heading over the
// content and a row of buttons under it, right-aligned. No button is a
// default button, so Enter does only what each dialog says it does.
class CollectionDialogFrame : public QDialog
{
    Q_OBJECT
public:
    static constexpr int padding = 24;
    static constexpr int spacing = 16;

    CollectionDialogFrame(const QString &objectName, const QString &englishTitle, QWidget *parent = nullptr);

protected:
    // Where the dialog puts its content, between the heading and the buttons.
    QVBoxLayout *content() const { return _content; }
    // Adds a button at the right end of the row; Cancel is the usual first.
    LocalizedButton *addButton(const QString &objectName, const UiText &text, ButtonKind kind,
                               const QString &iconName = QString());
    LocalizedButton *addCancelButton(const QString &objectName);
    // A field's translated label above its editor.
    static QWidget *labelled(const char *english, QWidget *editor);
    // A text field with a leading search icon.
    static QLineEdit *searchField(const QString &objectName, const QString &englishPlaceholder = QString());

private:
    QVBoxLayout *_content = nullptr;
    QHBoxLayout *_buttons = nullptr;
};

} // namespace zembra
