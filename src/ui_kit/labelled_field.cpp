/*
 * Builds a column widget without a parent, holding a themed label over the given editor; adding
 * the editor to the layout moves it under the new field, which then deletes it along with itself.
 */
#include "ui_kit/labelled_field.h"

#include "l10n/localized_text.h"
#include "theme/app_theme.h"

#include <QVBoxLayout>

namespace zembra {

namespace {

constexpr int labelGap = 4;

} // namespace

QWidget *labelledField(const char *englishLabel, QWidget *editor)
{
    auto *field = new QWidget;
    auto *layout = new QVBoxLayout(field);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(labelGap);
    auto *label = new LocalizedText(QString::fromUtf8(englishLabel));
    applyTextStyle(label, AppTextStyle::labelMedium);
    setThemeForeground(label, ColorRole::onSurfaceVariant);
    label->setBuddy(editor);
    layout->addWidget(label);
    layout->addWidget(editor);
    return field;
}

} // namespace zembra
