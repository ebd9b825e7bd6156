// What the children of the real-program tests share on their side: the
// lines they report on standard output, the book's chapter in the editor,
// numbered words typed into it, the host's Quit chosen on a line of input,
// and the lasting messages and questions of the window.
#pragma once

#include "real_app_profile.h"

#include "features/editor/visual/manuscript_visual_editor.h"
#include "support/event_wait.h"
#include "ui_kit/message_bar.h"

#include <QAbstractButton>
#include <QApplication>
#include <QByteArray>
#include <QSocketNotifier>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

namespace zembra::test {

// One line on standard output, at once, for the test to read.
inline void report(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

// Waits for the main editor to show the book's chapter, holding the text and
// open for writing; answers it, or null once the bound has passed.
inline ManuscriptVisualEditor *waitForWritableChapter(QWidget *window, const QString &text, int boundMs)
{
    ManuscriptVisualEditor *editor = nullptr;
    const bool shown = waitUntil(
        [&] {
            editor = window->findChild<ManuscriptVisualEditor *>(QStringLiteral("EditorBodyField"));
            return editor && editor->isVisible() && !editor->isReadOnly() && editor->toPlainText().contains(text);
        },
        boundMs);
    return shown ? editor : nullptr;
}

// Launches the program on its book and waits for the chapter holding the
// text, open for writing. Answers 0 with the editor set, or the child's exit
// code for what failed: 4 the launch, 5 the chapter.
inline int launchOnWritableChapter(ChildProgram &program, const QString &text, ManuscriptVisualEditor *&editor)
{
    if (!program.launch())
        return 4;
    editor = waitForWritableChapter(program.window(), text, 90000);
    return editor ? 0 : 5;
}

// Puts the cursor at the end of the chapter and types a space there, so that
// the words typed next stand apart from the text before.
inline void beginTypingAtTheEnd(ManuscriptVisualEditor *editor)
{
    editor->setFocus();
    editor->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor, QStringLiteral(" "));
}

// Types a numbered word (word0001, word0002, ...) and a space into the
// editor every interval while no question is open, reporting "typed <word>"
// once each is typed. Without an editor it types nothing.
class NumberedTyping
{
public:
    NumberedTyping(QWidget *editor, int intervalMs)
    {
        _timer.setInterval(intervalMs);
        QObject::connect(&_timer, &QTimer::timeout, [this, editor] {
            if (!editor || QApplication::activeModalWidget())
                return;
            const QString word = QStringLiteral("word%1").arg(++_count, 4, 10, QLatin1Char('0'));
            QTest::keyClicks(editor, word + QLatin1Char(' '));
            report(QStringLiteral("typed ") + word);
        });
    }

    void start() { _timer.start(); }

private:
    QTimer _timer;
    int _count = 0;
};

// Chooses the host's Quit when a line "quit" comes on standard input;
// reports "no quit item" should the menu bar have none.
class QuitOnInput
{
public:
    explicit QuitOnInput(MainWindow *window) : _input(STDIN_FILENO, QSocketNotifier::Read)
    {
        QObject::connect(&_input, &QSocketNotifier::activated, [this, window] {
            char line[64] = {};
            const ssize_t got = ::read(STDIN_FILENO, line, sizeof line - 1);
            if (got <= 0) {
                _input.setEnabled(false);
                return;
            }
            if (QByteArray(line).startsWith("quit")) {
                if (QAction *item = menuEntry(window->menuBar(), QStringLiteral("Quit Zembra")))
                    item->trigger();
                else
                    report(QStringLiteral("no quit item"));
            }
        });
    }

    // Stops reading the input, to leave it to another reader.
    void stop() { _input.setEnabled(false); }

private:
    QSocketNotifier _input;
};

// Reports "lasting <text>" for each lasting message the window shows, once.
inline void reportNewLastingMessages(QWidget *window, QStringList &reported)
{
    for (const MessageBar *bar : window->findChildren<MessageBar *>()) {
        if (bar->showsLastingMessage() && bar->isVisible() && !reported.contains(bar->text())) {
            reported << bar->text();
            report(QStringLiteral("lasting ") + bar->text());
        }
    }
}

// The workspace's question, when it is open and shown; null otherwise.
inline QWidget *openWorkspaceQuestion()
{
    QWidget *question = QApplication::activeModalWidget();
    return question && question->objectName() == QStringLiteral("WorkspacePromptDialog") && question->isVisible()
               ? question
               : nullptr;
}

// Reports "asked, focus on <answer>" for the question, naming the answer
// that has the focus; answers that answer, or null.
inline QAbstractButton *reportQuestionFocus(QWidget *question)
{
    auto *focused = qobject_cast<QAbstractButton *>(question->focusWidget());
    report(QStringLiteral("asked, focus on ") + (focused ? focused->objectName() : QStringLiteral("nothing")));
    return focused;
}

} // namespace zembra::test
