// The window's questions name books, sections, files and other computers:
// whatever those names hold shows as written, never read as markup.
#include "features/workspace/workspace_dialog_prompts.h"
#include "l10n/localized_text.h"

#include <QDialog>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace zembra;

namespace {

TEST(WorkspaceDialogPrompts, AQuestionShowsTheNamesInItAsWritten)
{
    const QString name = QStringLiteral("<b>Harbour</b> &amp; <img src=\"/tmp/picture.png\">");
    std::optional<int> chosen;
    const std::unique_ptr<QDialog> dialog(WorkspaceDialogPrompts::createChoiceDialog(
        nullptr, UiText::verbatim(name), UiText("Move \"") + name + UiText("\" and its children to trash?"),
        {{QStringLiteral("Cancel")},
         {QStringLiteral("Move to trash"), PromptActionKind::filled, QStringLiteral("delete"), true}},
        chosen));
    const QList<LocalizedText *> labels = dialog->findChildren<LocalizedText *>();
    ASSERT_EQ(labels.size(), 2);
    for (const LocalizedText *label : labels)
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
    EXPECT_EQ(labels[0]->text(), name);
    EXPECT_EQ(labels[1]->text(), QStringLiteral("Move \"") + name + QStringLiteral("\" and its children to trash?"));
}

} // namespace
