// The frame of the project's list dialogs: its error line carries names and
// messages from outside, which show as written, never read as markup.
#include "ui_kit/list_dialog_frame.h"

#include <QDialog>
#include <QLabel>
#include <gtest/gtest.h>

using namespace zembra;

namespace {

TEST(ListDialogFrame, AnErrorShowsAsWritten)
{
    QDialog dialog;
    const ListDialogNames names{QStringLiteral("error"), QStringLiteral("empty"), QStringLiteral("list")};
    const ListDialogFrame frame = buildListDialogFrame(dialog, QStringLiteral("Trash"), QStringLiteral("Trash is empty"),
                                                       names, QSize(400, 300));
    const QString error = QStringLiteral("Could not read <b>Novel</b>.zembra: <img src=\"/tmp/picture.png\">");
    frame.showState(error, false, true);
    EXPECT_EQ(frame.errorLabel->textFormat(), Qt::PlainText);
    EXPECT_EQ(frame.errorLabel->text(), error);
    EXPECT_FALSE(frame.errorLabel->isHidden());
}

} // namespace
