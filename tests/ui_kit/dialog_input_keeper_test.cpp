// A dialog of typed input run through the keeper answers as its Save button
// would when the window's saves are flushed, wherever in the window it opens.
#include "session/workspace_save_registry.h"
#include "ui_kit/dialog_input_keeper.h"

#include <QDialog>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

using namespace zembra;

TEST(DialogInputKeeper, AFlushAnswersForADialogOverTheWindowThatKeepsTheSaves)
{
    WorkspaceSaveRegistry saves;
    QWidget window;
    auto *home = new QWidget(&window);       // the part of the window that holds the saves
    auto *pane = new QWidget(home);          // a screen inside it
    auto *page = new QDialog(&window);       // a page over the whole window
    auto *field = new QWidget(page);         // a control on that page
    keepDialogInputIn(home, &saves);
    QWidget elsewhere;                       // another window, without saves

    const struct
    {
        const char *name;
        QWidget *parent;
        bool kept;
    } cases[] = {{"inside", pane, true}, {"over a page", field, true}, {"elsewhere", &elsewhere, false}};
    for (const auto &c : cases) {
        QDialog dialog(c.parent);
        bool saved = false;
        QTimer::singleShot(0, &dialog, [&]() {
            saves.flushAll();
            // Never hangs: a dialog the flush left open is cancelled.
            if (dialog.isVisible())
                dialog.reject();
        });
        const int result = execKeepingInput(dialog, nullptr, [&]() {
            saved = true;
            dialog.accept();
        });
        EXPECT_EQ(saved, c.kept) << c.name;
        EXPECT_EQ(result, c.kept ? QDialog::Accepted : QDialog::Rejected) << c.name;
    }
    // A closed dialog is no longer saved.
    EXPECT_EQ(saves.size(), 0);
}
