// A control calls back into the screen that made it, and the screen answers by
// giving the control new callbacks at once: the callback that is running must
// not be the one destroyed. Each callback here replaces itself, then reads
// what it holds; a sanitized build reports a read of freed memory where the
// control called its own copy.
#include "features/editor/editor_text_zoom_control.h"
#include "features/editor/visual/manuscript_visual_editor.h"
#include "features/structure/structure_tree_model.h"
#include "features/structure/structure_tree_view.h"
#include "l10n/icon_button.h"

#include <QApplication>
#include <QFocusEvent>
#include <gtest/gtest.h>

#include <vector>

using namespace zembra;

namespace {

// What each callback holds: kept on the heap with the callback itself.
std::vector<int> held() { return std::vector<int>(32, 7); }

TEST(CallbacksReplacedWhileTheyRun, TheZoomControlsNewScale)
{
    EditorTextZoomControl zoom;
    std::vector<int> seen;
    zoom.refresh(1.0, [&zoom, &seen, kept = held()](double scale) {
        zoom.refresh(scale, [](double) {});
        seen.push_back(kept.back());
    });
    zoom.increaseButton()->click();
    EXPECT_EQ(seen, std::vector<int>{7});
}

TEST(CallbacksReplacedWhileTheyRun, TheVisualEditorsFocus)
{
    ManuscriptVisualEditor editor;
    std::vector<int> seen;
    ManuscriptVisualEditorInputs inputs;
    inputs.enabled = true;
    inputs.onFocusChanged = [&editor, &seen, kept = held()](bool) {
        ManuscriptVisualEditorInputs next = editor.inputs();
        next.onFocusChanged = [](bool) {};
        editor.setInputs(next);
        seen.push_back(kept.back());
    };
    editor.setInputs(inputs);
    QFocusEvent focusIn(QEvent::FocusIn, Qt::OtherFocusReason);
    QApplication::sendEvent(&editor, &focusIn);
    EXPECT_EQ(seen, std::vector<int>{7});
}

TEST(CallbacksReplacedWhileTheyRun, TheStructureTreesSelection)
{
    BookNode node;
    node.id = 4;
    node.title = QStringLiteral("One");
    node.nodeType = BookNodeType::chapter;
    StructureTreeView tree;
    tree.setState({node}, {}, std::nullopt);
    std::vector<int> seen;
    StructureTreeView::Callbacks callbacks;
    callbacks.select = [&tree, &seen, kept = held()](const BookNode &) {
        tree.setCallbacks({});
        seen.push_back(kept.back());
    };
    tree.setCallbacks(callbacks);
    const QModelIndex row = tree.structureModel()->index(0, 0);
    ASSERT_TRUE(row.isValid());
    emit tree.clicked(row);
    EXPECT_EQ(seen, std::vector<int>{7});
}

} // namespace
