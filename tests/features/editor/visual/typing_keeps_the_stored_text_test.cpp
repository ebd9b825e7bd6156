// Typing one character into any section of a real book changes its stored
// text by exactly that character (white space at the very end aside): the
// built-in books and a generated book, each section loaded into the visual
// editor as the editor pane loads it.
#include "visual_editor_rig.h"

#include "book_generator.h"

#include "data/store/project_database.h"
#include "data/util/ecma_whitespace.h"
#include "features/editor/rich/zembra_rich_document_codec.h"
#include "features/workspace/bundled_assets.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextBlock>

using namespace zembra;
using zembra::test::VisualEditorRig;

namespace {

const QStringList kBuiltInBooks = {
    QStringLiteral("assets/samples/gift_of_the_magi.zembra"),
    QStringLiteral("assets/samples/queen_of_spades.zembra"),
    QStringLiteral("assets/samples/zembra_user_guide_en.zembra"),
    QStringLiteral("assets/samples/zembra_user_guide_ru.zembra"),
};

struct Section
{
    QString name;
    QString text;
};

std::vector<Section> sectionsOf(ProjectDatabase &db, const QString &book)
{
    std::vector<Section> sections;
    for (const BookNode &node : db.listNodes()) {
        if (const auto version = db.getCurrentVersion(node.id); version && !ecma::isBlank(version->content))
            sections.push_back({book + QStringLiteral(": ") + node.title, version->content});
    }
    return sections;
}

bool isTextLine(const QTextBlock &block)
{
    return !block.text().isEmpty() && !block.text().contains(RichDocument::kObjectCharacter);
}

// Where the caret goes: the end of the first line of text, and the end of the
// line of text nearest the middle of the section.
std::vector<int> typingPlaces(QTextDocument &document)
{
    std::vector<int> places;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (isTextLine(block)) {
            places.push_back(block.position() + block.length() - 1);
            break;
        }
    }
    const QTextBlock middle = document.findBlock(document.characterCount() / 2);
    for (QTextBlock block = middle; block.isValid(); block = block.next()) {
        if (isTextLine(block)) {
            if (places.empty() || places.front() != block.position() + block.length() - 1)
                places.push_back(block.position() + block.length() - 1);
            break;
        }
    }
    return places;
}

qsizetype firstDifference(const QString &a, const QString &b)
{
    qsizetype i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    return i;
}

// Returns the number of places typed at.
int expectTypingChangesOnlyTheTypedCharacter(const std::vector<Section> &sections)
{
    int typed = 0;
    for (const Section &section : sections) {
        SCOPED_TRACE(section.name.toStdString());
        std::vector<int> places;
        {
            VisualEditorRig probe(section.text);
            places = typingPlaces(*probe.editor->document());
        }
        for (const int place : places) {
            SCOPED_TRACE(place);
            VisualEditorRig rig(section.text);
            rig.caretAt(place);
            QTest::keyClicks(rig.editor.get(), QStringLiteral("x"));
            const QString after = rig.stored();
            QString without = after;
            without.remove(firstDifference(section.text, after), 1);
            EXPECT_EQ(ecma::trimRight(without), ecma::trimRight(section.text)) << after.toStdString();
            // And the stored text reads as the editor shows it (written alike).
            EXPECT_EQ(ZembraRichDocumentCodec::toMarkdown(ZembraRichDocumentCodec::fromMarkdown(after)),
                      ZembraRichDocumentCodec::toMarkdown(rig.editor->richDocument()));
            ++typed;
        }
    }
    return typed;
}

TEST(TypingKeepsTheStoredText, inEverySectionOfTheBuiltInBooks)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::vector<Section> sections;
    for (const QString &asset : kBuiltInBooks) {
        const QString path = dir.filePath(QFileInfo(asset).fileName());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_GT(file.write(loadBundledAsset(asset)), 0);
        file.close();
        ProjectDatabase db(path);
        const auto book = sectionsOf(db, QFileInfo(asset).baseName());
        sections.insert(sections.end(), book.begin(), book.end());
        db.close();
    }
    EXPECT_GT(expectTypingChangesOnlyTheTypedCharacter(sections), 40);
}

TEST(TypingKeepsTheStoredText, inEverySectionOfAGeneratedBook)
{
    bench::BookOptions options;
    options.totalWords = 10'000;
    options.chapters = 2;
    options.scenesPerChapter = 5;
    options.halfRussian = true;
    options.markupWithSlips = true;
    options.images = 2;
    options.imageBytes = 4096;
    bench::GeneratedProject project(options);
    const auto sections = sectionsOf(*project.db, QStringLiteral("generated"));
    EXPECT_EQ(sections.size(), 10u);
    EXPECT_GT(expectTypingChangesOnlyTheTypedCharacter(sections), 10);
}

} // namespace
