/*
 * Builds a modal dialog with a button for each entry it is given. A book's button stores its
 * BundledDemo and accepts; Cancel rejects and leaves chosen() empty, so the caller reads the
 * choice after the dialog has closed.
 */
#include "features/workspace/demo_book_picker_dialog.h"

#include "l10n/app_localizations.h"
#include "l10n/localized_button.h"
#include "l10n/localized_text.h"
#include "theme/app_theme.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace zembra {

DemoBookPickerDialog::DemoBookPickerDialog(std::vector<BundledDemoEntry> entries, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("demoBookPickerDialog"));
    setWindowTitle(uiText(QStringLiteral("Demo books")));
    setModal(true);
    setMaximumWidth(maxWidth);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 16);
    layout->setSpacing(8);
    auto *title = new LocalizedText(QStringLiteral("Demo books"));
    applyTextStyle(title, AppTextStyle::headlineSmall);
    layout->addWidget(title);
    for (const BundledDemoEntry &entry : entries) {
        auto *button = new LocalizedButton(entry.label, ButtonKind::text);
        button->setObjectName(QStringLiteral("demo_") + entry.suggestedName);
        button->setIconName(entry.icon);
        // Qt makes push buttons in a dialog auto-default unless told otherwise, and Enter could
        // then press a book's button.
        button->setAutoDefault(false);
        button->setStyleSheet(QStringLiteral("text-align: left; padding: 10px 12px;"));
        // Copied, because entry refers into the constructor's parameter, which is gone by the time
        // of the click.
        const BundledDemo demo = entry.demo;
        connect(button, &QPushButton::clicked, this, [this, demo]() {
            // Stored before accept(), whose signals may lead straight to a reader of chosen().
            _chosen = demo;
            accept();
        });
        layout->addWidget(button);
    }
    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    auto *cancel = new LocalizedButton(QStringLiteral("Cancel"), ButtonKind::text);
    cancel->setObjectName(QStringLiteral("demoCancel"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    actions->addWidget(cancel);
    layout->addLayout(actions);
}

} // namespace zembra
