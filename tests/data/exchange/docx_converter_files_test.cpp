// Word files as a real word processor writes them. The fixtures were made
// from the sources in fixtures/sources with LibreOffice:
//   soffice --headless --infilter="HTML (StarWriter)" --convert-to docx:"MS Word 2007 XML" chapters.html
//   soffice --headless --convert-to docx:"MS Word 2007 XML" title_and_lists.fodt
#include "data/exchange/manuscript_exchange.h"
#include "data/text/manuscript_formatting.h"
#include "exchange/docx_test_package.h"
#include "support/source_path.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace zembra;
using namespace zembra::import_testing;

namespace {

ManuscriptDocument importFixture(const QString &name)
{
    const QString path =
        QFileInfo(zembra::testing::sourceFilePath(__FILE__)).dir().filePath(QStringLiteral("fixtures/") + name);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("missing fixture " + path.toStdString());
    return ManuscriptExchange::importBytes(file.readAll(), name);
}

std::vector<ManuscriptBlockType> blockTypes(const QString &storedText)
{
    std::vector<ManuscriptBlockType> types;
    for (const ManuscriptBlock &block : ManuscriptFormatting::parse(storedText))
        types.push_back(block.type);
    return types;
}

} // namespace

TEST(DocxConverterFiles, ChaptersWithFormattingListsTableAndAPageBreak)
{
    const ManuscriptDocument document = importFixture(QStringLiteral("chapters.docx"));
    EXPECT_EQ(document.title, QStringLiteral("chapters"));
    EXPECT_EQ(describeSections(document),
              "1 'chapters' | <!-- zembra-align:left -->A short preface before any chapter.\n"
              "1 'The River' title | <!-- zembra-align:left -->It began with **bold words**, *a quiet aside* and "
              "~~a struck line~~.\n\n"
              "<!-- zembra-align:left -->A [link to the river](https://example.com/river) and code\\_text with a \\* "
              "and an \\_.\n"
              "2 'Upstream' title | 3. <!-- zembra-align:left -->third\n\n"
              "4. <!-- zembra-align:left -->fourth\n\n"
              "    - <!-- zembra-align:left -->nested\n\n"
              "| Name | Age |\n| :--- | :---: |\n| Ann | 7 |\n"
              "1 'The Sea' title newpage | <!-- zembra-align:center -->Centred words.\n\n"
              "<!-- zembra-align:left --><!-- zembra-color:#FF0000 -->Red text<!-- /zembra-color --> at the end.\n");

    using T = ManuscriptBlockType;
    EXPECT_EQ(blockTypes(document.sections[2].text),
              (std::vector<T>{T::orderedListItem, T::orderedListItem, T::unorderedListItem, T::table}));
    const QList<ManuscriptBlock> nested = ManuscriptFormatting::parse(document.sections[2].text);
    EXPECT_EQ(nested[2].indent, 1);
    EXPECT_EQ(nested[0].number, 3);
}

TEST(DocxConverterFiles, TitleEmptyParagraphsListsAndCodeFont)
{
    const ManuscriptDocument document = importFixture(QStringLiteral("title_and_lists.docx"));
    EXPECT_EQ(document.title, QStringLiteral("The Lighthouse Keeper"));
    EXPECT_EQ(describeSections(document),
              "1 'Arrival' title | <!-- zembra-align:left -->She wrote `print(1)` in "
              "<!-- zembra-color:#1565C0 -->blue ink<!-- /zembra-color --> and "
              "<!-- zembra-background:#FFFF00 -->marked it<!-- /zembra-background -->.\n\n\n\n\n\n"
              "<!-- zembra-align:left -->Two empty paragraphs stand above this one.\n\n"
              "<!-- zembra-align:left -->The sea remembers.\n\n"
              "5. <!-- zembra-align:left -->fifth\n\n"
              "6. <!-- zembra-align:left -->sixth\n\n"
              "    - <!-- zembra-align:left -->a dot below\n\n"
              "- <!-- zembra-align:left -->A typed bullet with **strong** words\n"
              "2 'The Lamp' title | <!-- zembra-align:left -->Light \\* and \\_ and # signs.\n"
              "1 'Departure' title newpage | <!-- zembra-align:left -->The end.\n");
}
