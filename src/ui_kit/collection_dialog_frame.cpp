/*
 * Builds a modal dialog as one column: the heading, a content column and a row of buttons. A
 * derived dialog fills content() and adds its buttons in the order they are to stand from left to
 * right. The constructor creates both inner layouts, so the helpers can be used as soon as it has
 * run.
 */
#include "ui_kit/collection_dialog_frame.h"

#include "l10n/app_localizations.h"
#include "l10n/localized_button.h"
#include "l10n/localized_text.h"
#include "theme/app_icons.h"
#include "theme/app_theme.h"
#include "ui_kit/labelled_field.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace zembra {

CollectionDialogFrame::CollectionDialogFrame(const QString &objectName, const QString &englishTitle, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(objectName);
    setModal(true);
    setWindowTitle(uiText(englishTitle));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(padding, padding, padding, padding);
    outer->setSpacing(spacing);
    auto *heading = new LocalizedText(englishTitle);
    heading->setObjectName(objectName + QStringLiteral("Title"));
    applyTextStyle(heading, AppTextStyle::headlineSmall);
    outer->addWidget(heading);
    _content = new QVBoxLayout;
    _content->setSpacing(spacing);
    // The stretch gives spare height to the content, so the buttons stay at the bottom.
    outer->addLayout(_content, 1);
    _buttons = new QHBoxLayout;
    // This leading stretch takes the spare width and pushes the buttons added after it to the
    // right.
    _buttons->addStretch(1);
    outer->addLayout(_buttons);
}

LocalizedButton *CollectionDialogFrame::addButton(const QString &objectName, const UiText &text, ButtonKind kind,
                                                  const QString &iconName)
{
    auto *button = new LocalizedButton(text, kind);
    button->setObjectName(objectName);
    // A push button inside a QDialog is auto-default unless told otherwise, and Enter could then
    // press it.
    button->setAutoDefault(false);
    button->setDefault(false);
    if (!iconName.isEmpty())
        button->setIconName(iconName);
    // The row already belongs to the dialog's layout, so adding the button makes the dialog its
    // parent and owner.
    _buttons->addWidget(button);
    return button;
}

LocalizedButton *CollectionDialogFrame::addCancelButton(const QString &objectName)
{
    LocalizedButton *cancel = addButton(objectName, UiText(uiKey("Cancel")), ButtonKind::text);
    // reject() is virtual, so a dialog that overrides it handles Cancel there too.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    return cancel;
}

QWidget *CollectionDialogFrame::labelled(const char *english, QWidget *editor)
{
    return labelledField(english, editor);
}

// The field is returned without a parent; the caller has to put it into a layout or give it one.
QLineEdit *CollectionDialogFrame::searchField(const QString &objectName, const QString &englishPlaceholder)
{
    auto *field = new QLineEdit;
    field->setObjectName(objectName);
    if (!englishPlaceholder.isEmpty())
        followLanguage(field, [field, englishPlaceholder]() { field->setPlaceholderText(uiText(englishPlaceholder)); });
    QAction *search = field->addAction(QIcon(), QLineEdit::LeadingPosition);
    followTheme(search, [search]() {
        search->setIcon(app_icons::icon(QStringLiteral("search"),
                                        ThemeScope::instance().theme().color(ColorRole::onSurfaceVariant)));
    });
    return field;
}

} // namespace zembra
