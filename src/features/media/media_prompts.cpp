/*
 * Puts two modal questions to the user and turns each dialog's result into a plain value. Both
 * dialogs live on the stack of the call that opens them, so the call blocks until an answer comes,
 * and the caller must be ready for its own widgets to have changed meanwhile. A result other than
 * Accepted counts as no: an empty optional or false.
 */
#include "features/media/media_prompts.h"

#include "features/media/image_details_dialog.h"
#include "l10n/app_localizations.h"
#include "l10n/localized_button.h"
#include "l10n/localized_text.h"
#include "theme/app_theme.h"
#include "ui_kit/dialog_input_keeper.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace zembra {

namespace {

constexpr int confirmationWidth = 420;
constexpr int confirmationPadding = 24;

} // namespace

std::optional<ImageDetailsDraft> DialogMediaPrompts::imageDetails(QWidget *parent, const QString &initialName,
                                                                  const std::optional<BookImageAsset> &image)
{
    ImageDetailsDialog dialog(initialName, image, parent);
    if (execKeepingInput(dialog, nullptr, [&dialog]() { dialog.save(); }) != QDialog::Accepted)
        return std::nullopt;
    return dialog.draft();
}

bool DialogMediaPrompts::confirm(QWidget *parent, const MediaConfirmation &question)
{
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("mediaConfirmationDialog"));
    dialog.setWindowTitle(uiText(question.englishTitle));
    auto *layout = new QVBoxLayout(&dialog);
    layout->setContentsMargins(confirmationPadding, confirmationPadding, confirmationPadding,
                               confirmationPadding);
    layout->setSpacing(16);
    auto *title = new LocalizedText(question.englishTitle);
    applyTextStyle(title, AppTextStyle::headlineSmall);
    layout->addWidget(title);
    // A plain QLabel, not LocalizedText like the title: the message arrives as finished text with
    // an image name in it, not as a key to translate.
    auto *message = new QLabel(question.message);
    message->setObjectName(QStringLiteral("mediaConfirmationMessage"));
    // The message names an image as its file was named: never read as markup.
    message->setTextFormat(Qt::PlainText);
    message->setWordWrap(true);
    // With the width fixed, a longer message wraps onto more lines and the dialog grows in height.
    message->setFixedWidth(confirmationWidth);
    applyTextStyle(message, AppTextStyle::bodyMedium);
    setThemeForeground(message, ColorRole::onSurfaceVariant);
    layout->addWidget(message);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new LocalizedButton(QStringLiteral("Cancel"), ButtonKind::text);
    cancel->setObjectName(QStringLiteral("mediaConfirmationCancel"));
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    auto *confirm = new LocalizedButton(question.englishConfirm, ButtonKind::filled);
    confirm->setObjectName(QStringLiteral("mediaConfirmationConfirm"));
    confirm->setIconName(question.confirmIcon);
    // Push buttons in a QDialog are auto-default, so a focused one would take over Enter. With
    // that off, Enter goes to Cancel even after tabbing here.
    confirm->setAutoDefault(false);
    QObject::connect(confirm, &QPushButton::clicked, &dialog, &QDialog::accept);
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    layout->addLayout(buttons);
    // Enter must not destroy anything: the safe answer has the focus.
    cancel->setDefault(true);
    cancel->setFocus();
    return dialog.exec() == QDialog::Accepted;
}

} // namespace zembra
