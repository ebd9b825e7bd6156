// The window's questions name books, sections, files and other computers:
// whatever those names hold shows as written, never read as markup.
#include "features/workspace/workspace_dialog_prompts.h"
#include "l10n/localized_text.h"

#include <QDialog>
#include <QTextLayout>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace zembra;

namespace {

// The marks that steer line breaks, which show as nothing.
bool isSteeringMark(QChar c)
{
    return c == QChar(0x200B) || c == QChar(0x2060);
}

QString asItReads(QString shown)
{
    shown.removeIf(isSteeringMark);
    return shown;
}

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
    EXPECT_EQ(asItReads(labels[1]->text()),
              QStringLiteral("Move \"") + name + QStringLiteral("\" and its children to trash?"));
}

TEST(WorkspaceDialogPrompts, APathInAQuestionBreaksOnlyAfterASeparatorOrASpace)
{
    const QString path = QStringLiteral("/home/anna-maria/my-writing/long-running-projects/the-lighthouse-keeper/"
                                        "my-book-second-draft.zembra");
    const QString text = QStringLiteral("The book ") + path + QStringLiteral(" is open in another window.");
    std::optional<int> chosen;
    const std::unique_ptr<QDialog> dialog(WorkspaceDialogPrompts::createChoiceDialog(
        nullptr, UiText("Open the book anyway?"), UiText::verbatim(text), {{QStringLiteral("Cancel")}}, chosen));
    const QList<LocalizedText *> labels = dialog->findChildren<LocalizedText *>();
    ASSERT_EQ(labels.size(), 2);
    const QLabel *body = labels[1];
    const QString shown = body->text();
    EXPECT_EQ(asItReads(shown), text);
    // For each position of the text as shown, where it stands in the text as
    // it reads.
    std::vector<qsizetype> reading;
    qsizetype at = 0;
    for (const QChar c : shown) {
        reading.push_back(at);
        if (!isSteeringMark(c))
            ++at;
    }
    const qsizetype pathStart = text.indexOf(path);
    const qsizetype pathEnd = pathStart + path.size();
    // Laid out at any width as the label lays it out, a line starts inside
    // the path only after a folder separator or a space.
    for (int width = 60; width <= 480; width += 6) {
        QTextLayout layout(shown, body->font());
        QTextOption option;
        option.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            const qsizetype start = reading[std::size_t(line.textStart())];
            if (start <= pathStart || start >= pathEnd)
                continue;
            const QChar before = text.at(start - 1);
            EXPECT_TRUE(before == u'/' || before.isSpace())
                << "at " << width << " px a line breaks inside a name: "
                << qPrintable(text.mid(start - 12, 12) + u'|' + text.mid(start, 12));
        }
        layout.endLayout();
    }
}

} // namespace
