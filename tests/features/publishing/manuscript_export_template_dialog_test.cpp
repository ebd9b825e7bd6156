/*
 * Checks the dialog that picks a manuscript template for an export. Each format must start on its
 * expected template; then clicks on buttons found by object name change the choice and close the
 * dialog. The dialogs are not run modally, so the outcome is read from selected() and result()
 * afterwards.
 */
#include "features/publishing/manuscript_export_template_dialog.h"
#include "l10n/localized_button.h"

#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

using namespace zembra;

TEST(ManuscriptExportTemplateDialog, StartsFromTheFormatsDefaultAndAnswersTheChoice)
{
    const std::pair<ManuscriptExportFormat, ManuscriptTemplate> defaults[] = {
        {ManuscriptExportFormat::docx, ManuscriptTemplate::manuscript},
        {ManuscriptExportFormat::epub, ManuscriptTemplate::classic},
        {ManuscriptExportFormat::pdf, ManuscriptTemplate::manuscript},
    };
    for (const auto &[format, expected] : defaults) {
        ManuscriptExportTemplateDialog dialog(format);
        EXPECT_EQ(dialog.selected(), expected);
    }

    ManuscriptExportTemplateDialog dialog(ManuscriptExportFormat::epub);
    EXPECT_EQ(dialog.findChild<QLabel *>(QStringLiteral("templateDialogTitle"))->text(), QStringLiteral("EPUB export"));
    // EPUB starts on classic, so choosing compact has to move the selection: one button becomes
    // checked and the other loses its mark.
    QTest::mouseClick(dialog.findChild<LocalizedButton *>(QStringLiteral("templateCompact")), Qt::LeftButton);
    EXPECT_EQ(dialog.selected(), ManuscriptTemplate::compact);
    EXPECT_TRUE(dialog.findChild<LocalizedButton *>(QStringLiteral("templateCompact"))->isChecked());
    EXPECT_FALSE(dialog.findChild<LocalizedButton *>(QStringLiteral("templateClassic"))->isChecked());
    QTest::mouseClick(dialog.findChild<LocalizedButton *>(QStringLiteral("templateExport")), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);

    // A template is picked before cancelling, to show that having made a choice does not turn the
    // result into an acceptance.
    ManuscriptExportTemplateDialog cancelled(ManuscriptExportFormat::pdf);
    QTest::mouseClick(cancelled.findChild<LocalizedButton *>(QStringLiteral("templateCompact")), Qt::LeftButton);
    QTest::mouseClick(cancelled.findChild<LocalizedButton *>(QStringLiteral("templateCancel")), Qt::LeftButton);
    EXPECT_EQ(cancelled.result(), QDialog::Rejected);
}
