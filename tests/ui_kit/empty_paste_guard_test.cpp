// A paste with nothing on the clipboard (no owner on an X display offers no
// format at all) does nothing in any text field: Qt 6.4's text fields would
// read the first of the clipboard's formats and crash.
#include "features/ai/ai_clipboard_import_dialog.h"
#include "features/editor/comment_body_dialog.h"
#include "features/planning/planning_cell_dialog.h"
#include "ui_kit/empty_paste_guard.h"
#include "ui_kit/growing_text_edit.h"
#include "support/event_wait.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextEdit>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace zembra;

namespace {

// One text field inside what holds it (itself, or its dialog), its text
// read and written whatever its kind.
struct Field
{
    std::shared_ptr<QWidget> owner;
    QWidget *field = nullptr;

    QString text() const
    {
        if (auto *line = qobject_cast<QLineEdit *>(field))
            return line->text();
        if (auto *plain = qobject_cast<QPlainTextEdit *>(field))
            return plain->toPlainText();
        return static_cast<QTextEdit *>(field)->toPlainText();
    }
};

struct FieldCase
{
    const char *name;
    std::function<Field()> make;
};

template<typename Widget>
Field alone(Widget *widget)
{
    return {std::shared_ptr<QWidget>(widget), widget};
}

std::vector<FieldCase> fieldCases()
{
    return {
        {"growing field", [] { return alone(new GrowingTextEdit(QStringLiteral("kept"), 2, 5)); }},
        {"plain field", [] { return alone(new QPlainTextEdit(QStringLiteral("kept"))); }},
        {"rich field", [] { return alone(new QTextEdit(QStringLiteral("kept"))); }},
        {"line field", [] { return alone(new QLineEdit(QStringLiteral("kept"))); }},
        {"new comment dialog",
         [] {
             auto dialog = std::make_shared<CommentBodyDialog>(std::nullopt, QStringLiteral("kept"));
             return Field{dialog, dialog->field()};
         }},
        // Its field checks the size of what comes, then pastes as Qt does.
        {"AI answer import dialog",
         [] {
             auto dialog = std::make_shared<AiClipboardImportDialog>(QStringLiteral("kept"));
             return Field{dialog, dialog->answerField()};
         }},
        {"planning cell note dialog",
         [] {
             PlanningCellQuestion question;
             question.title = QStringLiteral("Note");
             question.note = QStringLiteral("kept");
             auto dialog = std::make_shared<PlanningCellDialog>(question);
             return Field{dialog, dialog->noteField()};
         }},
    };
}

void emptyTheClipboard()
{
    QGuiApplication::clipboard()->setMimeData(new QMimeData);
    if (QGuiApplication::clipboard()->supportsSelection())
        QGuiApplication::clipboard()->setMimeData(new QMimeData, QClipboard::Selection);
}

class EmptyPasteGuardTest : public ::testing::Test
{
protected:
    void SetUp() override { refuseEmptyPastes(); }
    void TearDown() override
    {
        QGuiApplication::clipboard()->clear();
        QGuiApplication::clipboard()->clear(QClipboard::Selection);
    }
};

TEST_F(EmptyPasteGuardTest, PasteKeysWithAnEmptyClipboardLeaveEveryFieldAsItWas)
{
    emptyTheClipboard();
    ASSERT_TRUE(clipboardOffersNothing());
    for (const FieldCase &fieldCase : fieldCases()) {
        SCOPED_TRACE(fieldCase.name);
        const Field made = fieldCase.make();
        made.owner->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(made.owner.get(), test::kWaitBoundMs));
        QTest::keyClick(made.field, Qt::Key_End);
        QTest::keyClick(made.field, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(made.field, Qt::Key_Insert, Qt::ShiftModifier);
        // The middle button pastes the selection where the system keeps one
        // (X11; not the offscreen platform).
        if (auto *area = qobject_cast<QAbstractScrollArea *>(made.field);
            area && QGuiApplication::clipboard()->supportsSelection())
            QTest::mouseClick(area->viewport(), Qt::MiddleButton);
        EXPECT_EQ(made.text(), QStringLiteral("kept"));
    }
}

TEST_F(EmptyPasteGuardTest, TextOnTheClipboardStillPastes)
{
    for (const FieldCase &fieldCase : fieldCases()) {
        SCOPED_TRACE(fieldCase.name);
        QGuiApplication::clipboard()->setText(QStringLiteral(" more"));
        ASSERT_FALSE(clipboardOffersNothing());
        const Field made = fieldCase.make();
        made.owner->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(made.owner.get(), test::kWaitBoundMs));
        QTest::keyClick(made.field, Qt::Key_End);
        QTest::keyClick(made.field, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(made.text(), QStringLiteral("kept more"));
    }
}

} // namespace
