// A visual editor bound to a real editing session, with dialogs the test
// answers, shown offscreen.
#pragma once

#include "features/editor/editor_controller.h"
#include "features/editor/visual/manuscript_visual_editor.h"
#include "features/editor/visual/visual_editor_dialogs.h"

#include "feature_fixture.h"

#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace zembra::test {

// Answers every dialog with what the test put in place, and keeps what the
// dialog was opened with.
struct ScriptedEditorDialogs : VisualEditorDialogs
{
    std::optional<QString> color;
    std::optional<VisualEditorLink> link;
    // A function rather than a fixed value, so that the answer can be built from the table the
    // dialog was given.
    std::function<std::optional<ManuscriptTable>(const ManuscriptTable &)> table;
    std::optional<QString> important;
    QString lastLinkText;
    std::optional<ManuscriptTable> lastTable;
    QString lastImportantText;
    QString lastConfirmLabel;
    // One count for all four dialogs together.
    int opened = 0;

    std::optional<QString> chooseColor(QWidget *, bool) override
    {
        ++opened;
        return color;
    }
    std::optional<VisualEditorLink> askLink(QWidget *, const QString &text) override
    {
        ++opened;
        lastLinkText = text;
        return link;
    }
    std::optional<ManuscriptTable> editTable(QWidget *, const ManuscriptTable &given) override
    {
        ++opened;
        lastTable = given;
        // Calling an empty std::function throws, so a test that set no table function gets an
        // empty answer instead.
        return table ? table(given) : std::nullopt;
    }
    std::optional<QString> askImportantText(QWidget *, const QString &confirmLabel, const QString &text) override
    {
        ++opened;
        lastConfirmLabel = confirmLabel;
        lastImportantText = text;
        return important;
    }
};

struct VisualEditorRig
{
    // Declared before the editor and so destroyed after it: the editor is handed a pointer to this
    // session's content controller.
    std::unique_ptr<EditorController> session;
    std::unique_ptr<ManuscriptVisualEditor> editor;
    ScriptedEditorDialogs dialogs;
    // Counts changes of the stored text, not emissions of the changed signal.
    int writes = 0;

    // The signal handler below captures this, so a rig has to stay where it was constructed.
    explicit VisualEditorRig(const QString &stored = QString(), bool readOnly = false)
    {
        session = std::make_unique<EditorController>(
            [] { return true; }, [] { return false; }, []() -> QCoro::Task<> { co_return; },
            EditorController::kDefaultAutosaveDelay, std::make_unique<ManualAutosaveTimer>());
        // Loaded before the handler below is connected, so the initial text does not count as a
        // write.
        session->load(QStringLiteral("Section"), stored);
        editor = std::make_unique<ManuscriptVisualEditor>();
        editor->setDialogs(&dialogs);
        editor->resize(700, 500);
        ManuscriptVisualEditorInputs inputs;
        inputs.controller = &session->contentController();
        inputs.enabled = true;
        inputs.readOnly = readOnly;
        editor->setInputs(inputs);
        editor->show();
        // Compares with the last text seen: from "ab", a change to "abx" counts one, a second
        // signal with "abx" counts nothing, and going back to "ab" counts again. The editor is the
        // context object, so the connection ends with it.
        QObject::connect(&session->contentController(), &EditorTextModel::changed, editor.get(),
                         [this, last = stored]() mutable {
                             if (session->contentController().text() != last) {
                                 last = session->contentController().text();
                                 ++writes;
                             }
                         });
        editor->setFocus();
    }

    QString stored() const { return session->contentController().text(); }

    // The anchor stays at from and the caret ends at to, so a from greater than to makes a
    // backward selection.
    void select(int from, int to)
    {
        QTextCursor cursor(editor->document());
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        editor->setTextCursor(cursor);
    }
    // The character count includes the final paragraph separator, so the last caret position is
    // one less: "abc" counts 4 and is selected from 0 to 3.
    void selectAll() { select(0, editor->document()->characterCount() - 1); }
    void caretAt(int position) { select(position, position); }
    void caretAtEnd() { caretAt(editor->document()->characterCount() - 1); }
};

} // namespace zembra::test
