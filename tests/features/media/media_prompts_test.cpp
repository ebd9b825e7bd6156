// The question before an image is deleted names the image as its file was
// named: whatever the name holds shows as written, never read as markup.
#include "features/media/media_card_values.h"
#include "features/media/media_prompts.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QTimer>
#include <gtest/gtest.h>

using namespace zembra;

namespace {

TEST(DialogMediaPrompts, TheDeleteQuestionShowsTheImagesNameAsWritten)
{
    const QString name = QStringLiteral("<b>harbour</b><img src=\"/tmp/picture.png\">.png");
    QString shown;
    Qt::TextFormat format = Qt::AutoText;
    // Read while the question runs its own loop, then dismissed.
    QTimer reader;
    reader.setInterval(10);
    QObject::connect(&reader, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        if (auto *label = dialog->findChild<QLabel *>(QStringLiteral("mediaConfirmationMessage"))) {
            shown = label->text();
            format = label->textFormat();
        }
        dialog->reject();
    });
    reader.start();
    DialogMediaPrompts prompts;
    EXPECT_FALSE(prompts.confirm(nullptr, MediaConfirmation{QStringLiteral("Delete image?"),
                                                           MediaCardValues::deletionMessage(name),
                                                           QStringLiteral("Delete"), QStringLiteral("delete")}));
    reader.stop();
    EXPECT_EQ(format, Qt::PlainText);
    EXPECT_EQ(shown, name + QStringLiteral(" will be removed from this book."));
}

} // namespace
