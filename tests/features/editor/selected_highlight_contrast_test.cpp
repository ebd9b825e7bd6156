// Selected text reads in every editor, in both themes, also where it stands
// on a comment's highlight or on a highlight colour: the contrast of its
// glyphs to the background painted under them, measured on the painted
// editor.
#include "../feature_fixture.h"
#include "support/event_wait.h"
#include "support/theme_for_test.h"

#include "data/text/manuscript_formatting.h"
#include "features/editor/continuous_editor_screen.h"
#include "features/editor/editor_pane.h"
#include "features/editor/editor_text_model.h"
#include "features/editor/pinned_chapter_pane.h"
#include "features/editor/visual/manuscript_visual_editor.h"
#include "session/workspace_save_handle.h"
#include "theme/app_theme.h"

#include <QApplication>
#include <QImage>
#include <QTextCursor>

#include <functional>
#include <map>

namespace zembra::test {
namespace {

// "beta" carries a comment, "gamma" a highlight colour.
QString storedText()
{
    // The markers belong to the stored form. The tests look words up in the editor's plain text
    // and so don't depend on the markers' length.
    return QStringLiteral("Alpha beta ") + ManuscriptFormatting::backgroundStartMarker(QStringLiteral("#FFF0A6"))
           + QStringLiteral("gamma<!-- /zembra-background --> delta");
}

VersionComment commentOnBeta()
{
    VersionComment comment;
    comment.id = 1;
    comment.body = QStringLiteral("Too plain");
    comment.anchorText = QStringLiteral("beta");
    // Offsets count from 0 with the end exclusive: "Alpha " fills 0 to 5, so "beta" runs from 6 up
    // to 10.
    comment.anchorStart = 6;
    comment.anchorEnd = 10;
    return comment;
}

struct Painted
{
    QColor text;
    QColor background;
};

// The word as painted: its background is the colour most of its box has,
// its text the pixel of the box that stands out most from that.
Painted paintedWord(ManuscriptVisualEditor &editor, const QString &word)
{
    const int start = int(editor.plainText().indexOf(word));
    // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and this
    // function must return a Painted.
    EXPECT_GE(start, 0) << word.toStdString();
    QTextCursor from(editor.document());
    from.setPosition(start);
    QTextCursor to(editor.document());
    to.setPosition(start + int(word.size()));
    const QRect first = editor.cursorRect(from);
    const QRect last = editor.cursorRect(to);
    const QImage image = editor.viewport()->grab().toImage();
    // cursorRect answers in logical pixels, the grabbed image counts device pixels. At a ratio of
    // 2, a line with top 10 and height 20 is sampled from row (10 + 1) * 2 = 22 to row (10 + 12) *
    // 2 = 44.
    const double ratio = image.devicePixelRatio();
    // The upper part of the line: the letters' bodies, above the underline
    // of a comment and clear of the caret at either end.
    const QRect box(QPoint(int((first.right() + 2) * ratio), int((first.top() + 1) * ratio)),
                    QPoint(int((last.left() - 2) * ratio), int((first.top() + first.height() * 3 / 5) * ratio)));
    std::map<QRgb, int> counts;
    // Both bounds belong to the box. Forcing the alpha byte to opaque counts pixels that differ
    // only in alpha as one colour.
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x)
            ++counts[image.pixel(x, y) | 0xff000000u];
    }
    Painted painted;
    // With a strict comparison, two equally frequent colours resolve to the lower RGB value, as
    // the map iterates in key order, so the result is repeatable.
    int most = 0;
    for (const auto &[rgb, count] : counts) {
        if (count > most) {
            most = count;
            painted.background = QColor::fromRgb(rgb);
        }
    }
    // Antialiasing blends the glyph edges into the background, so the pixel with the strongest
    // contrast comes closest to the real text colour. This needs the background settled first,
    // hence the second pass over the counts.
    double best = 0;
    for (const auto &[rgb, count] : counts) {
        const double ratioToBackground = contrastRatio(QColor::fromRgb(rgb), painted.background);
        if (ratioToBackground > best) {
            best = ratioToBackground;
            painted.text = QColor::fromRgb(rgb);
        }
    }
    return painted;
}

// Selects the first occurrence of the word, leaving the caret at its end. The window is activated
// and the editor focused because Qt palettes hold separate selection colours for active and
// inactive windows, and the measurement is meant for the active ones.
void select(ManuscriptVisualEditor &editor, const QString &word)
{
    const int start = int(editor.plainText().indexOf(word));
    QTextCursor cursor(editor.document());
    cursor.setPosition(start);
    cursor.setPosition(start + int(word.size()), QTextCursor::KeepAnchor);
    editor.setTextCursor(cursor);
    QApplication::setActiveWindow(editor.window());
    editor.setFocus(Qt::OtherFocusReason);
}

class SelectedHighlightContrastTest : public ::testing::Test
{
protected:
    ProjectFiles files;
    // Built from files, so files has to stay declared above it: members are initialised in
    // declaration order.
    std::shared_ptr<ProjectDatabase> db = files.create(QStringLiteral("Book"));
    WorkspaceSaveHandle key;
    PinnedChapterPaneActions pinnedActions;
    EditorPaneActions paneActions;
    // The manuscript pane receives title and body as plain pointers. As fixture members they
    // outlive the panes, which are local to the test body.
    EditorTextModel title;
    EditorTextModel body;
};

TEST_F(SelectedHighlightContrastTest, ASelectedWordOnAHighlightReadsInEveryEditorAndBothThemes)
{
    // The chapter hangs under a part with its own text, so that the continuous editor, rooted at
    // the part, has a section ahead of the chapter.
    const qint64 part = addNode(*db, QStringLiteral("Part"), BookNodeType::part, std::nullopt, QStringLiteral("Intro"));
    const qint64 chapter = addNode(*db, QStringLiteral("Chapter"), BookNodeType::chapter, part, storedText());
    title.setText(QStringLiteral("Chapter"));
    // The manuscript pane takes its text from this model, while the other two editors are given
    // the database, so the same text is supplied both ways.
    body.setText(storedText());

    // Each editor as its screen shows it, and the screen to show.
    struct Shown
    {
        std::unique_ptr<QWidget> screen;
        // A function and not a pointer, because the continuous editor may build its text field
        // only after the screen has been shown.
        std::function<ManuscriptVisualEditor *()> editor;
    };
    // Factories, so that each pairing of theme and editor gets a fresh screen: two brightnesses,
    // three editors and two words make twelve measurements.
    const std::pair<const char *, std::function<Shown()>> editors[] = {
        {"manuscript editor",
         [&] {
             // The comment is handed in here only. The other two editors read the chapter from the
             // database, where this test stores no comment.
             EditorPaneInputs inputs;
             inputs.canEdit = true;
             inputs.titleController = &title;
             inputs.bodyController = &body;
             inputs.comments = {commentOnBeta()};
             inputs.actions = &paneActions;
             auto pane = std::make_unique<EditorPane>(inputs);
             // Taken before the move. The unique_ptr hands over ownership but the pane stays at
             // the same address, so the lambda's pointer holds as long as Shown keeps the screen.
             EditorPane *shown = pane.get();
             return Shown{std::move(pane), [shown] { return shown->bodyField(); }};
         }},
        {"pinned section",
         [&] {
             PinnedChapterPaneInputs inputs;
             inputs.database = db;
             inputs.nodeId = chapter;
             inputs.key = &key;
             inputs.actions = &pinnedActions;
             auto pane = std::make_unique<PinnedChapterPane>(inputs);
             PinnedChapterPane *shown = pane.get();
             return Shown{std::move(pane), [shown] { return shown->bodyField(); }};
         }},
        {"continuous editor",
         [&] {
             ContinuousEditorScreenInputs inputs;
             inputs.database = db;
             inputs.nodes = db->listNodes();
             inputs.rootNodeId = part;
             auto screen = std::make_unique<ContinuousEditorScreen>(inputs);
             ContinuousEditorScreen *shown = screen.get();
             return Shown{std::move(screen), [shown]() -> ManuscriptVisualEditor * {
                              // Index 1 is the chapter, after the part at 0. A section without a
                              // built block answers nullptr, which the ASSERT_NE below reports by
                              // the editor's name.
                              ContinuousSection &section = shown->section(1);
                              return section.block && section.block->isBuilt() ? section.block->editorField()
                                                                               : nullptr;
                          }};
         }},
    };
    ThemeForTest theme;
    for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
        // Set before the screen is made, so the editor is constructed under the theme being
        // measured.
        theme.set(AppThemePalette::graphite, brightness);
        for (const auto &[name, make] : editors) {
            Shown shown = make();
            shown.screen->resize(1000, 700);
            shown.screen->show();
            settle();
            // Asked for only after showing and settling, when a section built on demand has had
            // its chance to appear.
            ManuscriptVisualEditor *editor = shown.editor();
            ASSERT_NE(editor, nullptr) << name;
            for (const QString &word : {QStringLiteral("beta"), QStringLiteral("gamma")}) {
                SCOPED_TRACE(std::string(name) + (brightness == Brightness::dark ? ", dark, " : ", light, ")
                             + word.toStdString());
                select(*editor, word);
                settle();
                // Guards the measurement: without the selection the contrast of ordinary text
                // would be measured and could pass for the wrong reason.
                ASSERT_EQ(editor->textCursor().selectedText(), word);
                const Painted painted = paintedWord(*editor, word);
                // The message names both colours, which tells a wrong text colour from a wrong
                // background when the ratio falls below 4.5.
                EXPECT_GE(contrastRatio(painted.text, painted.background), 4.5)
                    << painted.text.name().toStdString() << " on " << painted.background.name().toStdString();
            }
        }
    }
}

} // namespace
} // namespace zembra::test
