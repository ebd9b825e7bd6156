#include "data/exchange/manuscript_exchange.h"
#include "data/exchange/manuscript_export_service.h"
#include "data/util/errors.h"
#include "export_test_support.h"
#include "support/expect_error.h"

#include <QBuffer>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QRegularExpression>

namespace zembra::testing {
namespace {

// Reads the PDF back with Qt PDF (PDFium).
class PdfReader
{
public:
    explicit PdfReader(QByteArray bytes) : m_bytes(std::move(bytes)), m_buffer(&m_bytes)
    {
        m_buffer.open(QIODevice::ReadOnly);
        m_document.load(&m_buffer);
        EXPECT_EQ(m_document.status(), QPdfDocument::Status::Ready);
    }
    int pageCount() const { return m_document.pageCount(); }
    QSizeF pageSize(int page) const { return m_document.pagePointSize(page); }
    QString text(int page) { return m_document.getAllText(page).text(); }
    // The bounding box of the first occurrence of the text on the page.
    QRectF find(int page, const QString &needle)
    {
        const QString all = text(page);
        const qsizetype at = all.indexOf(needle);
        if (at < 0) {
            ADD_FAILURE() << "no " << needle.toStdString() << " on page " << page;
            return {};
        }
        return m_document.getSelectionAtIndex(page, int(at), int(needle.size())).boundingRectangle();
    }
    // The bounding box of every occurrence of the text, page after page.
    std::vector<QRectF> findAll(const QString &needle)
    {
        std::vector<QRectF> boxes;
        for (int page = 0; page < pageCount(); ++page) {
            const QString all = text(page);
            for (qsizetype at = all.indexOf(needle); at >= 0; at = all.indexOf(needle, at + needle.size()))
                boxes.push_back(m_document.getSelectionAtIndex(page, int(at), int(needle.size())).boundingRectangle());
        }
        return boxes;
    }
    const QByteArray &bytes() const { return m_bytes; }
    // The page number: the first text painted on a text page, in the bottom margin.
    QString footer(int page)
    {
        const QString all = text(page);
        static const QRegularExpression number(QStringLiteral("^\\d+"));
        const QString found = number.match(all).captured();
        if (found.isEmpty())
            return {};
        const QRectF box = m_document.getSelectionAtIndex(page, 0, int(found.size())).boundingRectangle();
        return box.top() > pageSize(page).height() - 72 ? found : QString();
    }

private:
    QByteArray m_bytes;
    QBuffer m_buffer;
    QPdfDocument m_document;
};

QByteArray font(const char *name)
{
    return ManuscriptExportService::loadResourceAsset(QStringLiteral("assets/fonts/") + QLatin1String(name));
}

QByteArray exportPdf(const ManuscriptDocument &document, ManuscriptTemplate manuscriptTemplate = ManuscriptTemplate::manuscript,
                     std::optional<ManuscriptPageSize> pageSize = std::nullopt, int threadCount = 0)
{
    static const QByteArray regular = font("NotoSans-Regular.ttf"), boldFace = font("NotoSans-Bold.ttf"),
                            italicFace = font("NotoSans-Italic.ttf"), boldItalic = font("NotoSans-BoldItalic.ttf"),
                            symbols = font("NotoSansSymbols2-Regular.ttf");
    if (pageSize || threadCount > 0)
        return ManuscriptExchange::exportPdf(document, regular, boldFace, italicFace, boldItalic, symbols,
                                             manuscriptTemplate, pageSize.value_or(ManuscriptPageSize::a4), {},
                                             threadCount);
    return ManuscriptExchange::exportPdf(document, regular, boldFace, italicFace, boldItalic, symbols, manuscriptTemplate);
}

ManuscriptDocument documentWith(std::vector<ManuscriptSection> sections)
{
    ManuscriptDocument document;
    document.title = QStringLiteral("Pdf Book");
    document.sections = std::move(sections);
    return document;
}

QString longText(int paragraphs)
{
    QStringList list;
    for (int i = 0; i < paragraphs; ++i)
        list << QStringLiteral("Paragraph %1 of a long chapter, written long enough to wrap over several lines of the "
                               "page so that the flow has to continue on the next pages of the book.").arg(i);
    return list.join(QStringLiteral("\n\n"));
}

TEST(PdfWriterTest, PageSizesMarginsAndNumbers)
{
    const ManuscriptDocument document = documentWith({section(QStringLiteral("Opening"), longText(60))});
    PdfReader a4(exportPdf(document));
    EXPECT_NEAR(a4.pageSize(0).width(), 595.28, 0.5);
    EXPECT_NEAR(a4.pageSize(0).height(), 841.89, 0.5);
    ASSERT_GE(a4.pageCount(), 3);
    // Body text starts at the left margin of the template (85 pt).
    EXPECT_NEAR(a4.find(0, QStringLiteral("Opening")).left(), 85, 2);
    EXPECT_NEAR(a4.find(0, QStringLiteral("Opening")).top(), 70, 8);
    // Every text page carries its number, centred at the foot.
    for (int page = 0; page < a4.pageCount(); ++page) {
        EXPECT_EQ(a4.footer(page), QString::number(page + 1));
        const QRectF number = a4.find(page, QString::number(page + 1));
        EXPECT_GT(number.top(), 841.89 - 70);
        EXPECT_NEAR(number.center().x(), 595.28 / 2, 2);
    }

    PdfReader a5(exportPdf(document, ManuscriptTemplate::manuscript, ManuscriptPageSize::a5));
    EXPECT_NEAR(a5.pageSize(0).width(), 419.53, 0.5);
    EXPECT_NEAR(a5.pageSize(0).height(), 595.28, 0.5);
    EXPECT_GT(a5.pageCount(), a4.pageCount());
    EXPECT_NEAR(a5.find(0, QStringLiteral("Opening")).left(), 85, 2);

    PdfReader compact(exportPdf(document, ManuscriptTemplate::compact));
    EXPECT_NEAR(compact.find(0, QStringLiteral("Opening")).left(), 50, 2);
    EXPECT_LT(compact.pageCount(), a4.pageCount());
}

TEST(PdfWriterTest, CoverIsAFullPageWithoutNumber)
{
    ManuscriptDocument document = documentWith({section(QStringLiteral("First"), QStringLiteral("Body."), 1, true, true)});
    BookImageAsset cover = imageAsset(1, imageBytes("PNG", 30, 40), QStringLiteral("image/png"), 30, 40);
    cover.isCover = true;
    document.cover = cover;
    PdfReader withCover(exportPdf(document));
    // The section's own page break follows the cover without an empty page.
    ASSERT_EQ(withCover.pageCount(), 2);
    EXPECT_TRUE(withCover.text(0).trimmed().isEmpty());
    EXPECT_TRUE(withCover.text(1).contains(QStringLiteral("First")));
    EXPECT_EQ(withCover.footer(1), "2");

    document.cover.reset();
    PdfReader plain(exportPdf(document));
    ASSERT_EQ(plain.pageCount(), 1);
    EXPECT_EQ(plain.footer(0), "1");
}

TEST(PdfWriterTest, PageBreaksAndEmptySections)
{
    PdfReader reader(exportPdf(documentWith({
        section(QStringLiteral("One"), QStringLiteral("A."), 1, true, true),
        section(QStringLiteral("Two"), QStringLiteral("B."), 2, true, false),
        section(QStringLiteral("Silent"), QStringLiteral("  "), 2, false, false),
        section(QStringLiteral("Three"), QStringLiteral(""), 1, true, true),
        section(QStringLiteral("Untitled"), QStringLiteral("\n"), 1, false, true),
        section(QStringLiteral("Four"), QStringLiteral("C."), 1, true, false),
    })));
    // A break at the very start adds no page; a section with neither title
    // nor text only turns the page.
    ASSERT_EQ(reader.pageCount(), 3);
    EXPECT_TRUE(reader.text(0).contains(QStringLiteral("Two")));
    EXPECT_TRUE(reader.text(1).contains(QStringLiteral("Three")));
    EXPECT_FALSE(reader.text(1).contains(QStringLiteral("Four")));
    EXPECT_TRUE(reader.text(2).contains(QStringLiteral("Four")));
}

TEST(PdfWriterTest, OnlyTheClassicTemplateCentresFirstLevelTitles)
{
    const ManuscriptDocument document = documentWith({section(QStringLiteral("Centre"), QStringLiteral("Text.")),
                                                      section(QStringLiteral("Second"), QStringLiteral("Text."), 2)});
    PdfReader classic(exportPdf(document, ManuscriptTemplate::classic));
    EXPECT_NEAR(classic.find(0, QStringLiteral("Centre")).center().x(), 595.28 / 2, 2);
    EXPECT_NEAR(classic.find(0, QStringLiteral("Second")).left(), 70, 2);
    PdfReader manuscript(exportPdf(document));
    EXPECT_NEAR(manuscript.find(0, QStringLiteral("Centre")).left(), 85, 2);
}

TEST(PdfWriterTest, TextHeadingsAreSetBelowTheirSectionTitle)
{
    // Every title and text heading reads "Outline" in the bold face, so the
    // printed widths compare as the type sizes do. The levels each one must
    // carry are those of the shared fixture: a chapter, a part > chapter >
    // scene and a section whose title is not printed.
    const QString mark = QStringLiteral("Outline");
    const QString headings = QStringLiteral("# **Outline**\n\nText.\n\n## **Outline**");
    const ManuscriptDocument document = documentWith({
        section(mark, headings, 1),
        section(mark, QString(), 1),
        section(mark, QString(), 2),
        section(mark, headings, 3),
        section(mark, QStringLiteral("# **Outline**"), 2, false),
    });
    const std::vector<int> levels{1, 2, 3, 1, 2, 3, 4, 5, 3};
    struct Case
    {
        ManuscriptTemplate manuscriptTemplate;
        std::array<double, 6> sizes;
    };
    for (const Case &c : {Case{ManuscriptTemplate::manuscript, {20, 17, 15, 14, 13, 12}},
                          Case{ManuscriptTemplate::classic, {20, 17, 15, 13, 12, 11}},
                          Case{ManuscriptTemplate::compact, {17, 15, 13, 12, 11, 10}}}) {
        SCOPED_TRACE(enumName(c.manuscriptTemplate).toStdString());
        PdfReader reader(exportPdf(document, c.manuscriptTemplate));
        const std::vector<QRectF> boxes = reader.findAll(mark);
        ASSERT_EQ(boxes.size(), levels.size());
        // Points of width per point of type, taken from the first title.
        const double perPoint = boxes[0].width() / c.sizes[0];
        for (size_t i = 0; i < levels.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_NEAR(boxes[i].width() / perPoint, c.sizes[size_t(levels[i] - 1)], 0.3);
            EXPECT_NEAR(boxes[i].height() / boxes[0].height(), c.sizes[size_t(levels[i] - 1)] / c.sizes[0], 0.04);
        }
        // A text heading never outranks the title of its own section.
        EXPECT_LT(boxes[1].height(), boxes[0].height());
        EXPECT_LT(boxes[6].height(), boxes[5].height());
    }
}

TEST(PdfWriterTest, ListMarkersLinksAndBlocks)
{
    PdfReader reader(exportPdf(documentWith({section(
        QStringLiteral("T"),
        QStringLiteral("- zero\n  - one\n    - two\n      - three\n\n"
                       "1. first\n\n"
                       "[~~struck link~~](<https://example.com/a b>) and [local](notes.html) "
                       "[wiki](https://ru.wikipedia.org/wiki/Ж)\n\n"
                       "> quoted\n\n> [!IMPORTANT]\n> boxed\n\n```\ncode line\n```\n\n---\n\n"
                       "| H1 | H2 |\n|---|--:|\n| c1 |\n\n"
                       "![](zembra-image:99)\n\nAfter"),
        1, false, false)})));
    const QString text = reader.text(0);
    for (const QString &expected : {QStringLiteral("\u2022"), QStringLiteral("\u25E6"), QStringLiteral("\u25AA"),
                                    QStringLiteral("first"), QStringLiteral("1."), QStringLiteral("quoted"),
                                    QStringLiteral("boxed"), QStringLiteral("code line"), QStringLiteral("H2"),
                                    QStringLiteral("c1"), QStringLiteral("After")})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString();
    EXPECT_EQ(text.count(QStringLiteral("\u2022")), 2); // depth 0 and depth 3
    // The web link is an annotation (its space escaped); the relative one is
    // plain text.
    EXPECT_TRUE(reader.bytes().contains("/URI (https://example.com/a%20b)"));
    EXPECT_TRUE(reader.bytes().contains("/URI (https://ru.wikipedia.org/wiki/%D0%96)"));
    EXPECT_EQ(reader.bytes().count("/Subtype /Link"), 2);
}

TEST(PdfWriterTest, AParagraphAfterAListHasAParagraphsGapAboveIt)
{
    // Items of a list keep half a paragraph's gap between them; the list as a
    // whole is set off from the paragraph after it like a paragraph.
    for (const ManuscriptTemplate manuscriptTemplate :
         {ManuscriptTemplate::manuscript, ManuscriptTemplate::classic, ManuscriptTemplate::compact}) {
        SCOPED_TRACE(enumName(manuscriptTemplate).toStdString());
        PdfReader reader(exportPdf(documentWith({section(QStringLiteral("T"),
                                                         QStringLiteral("Alpha\n\nBeta\n\n- one\n- two\n\n"
                                                                        "1. three\n\nGamma"),
                                                         1, false, false)}),
                                   manuscriptTemplate));
        const auto top = [&reader](const char *word) { return reader.find(0, QString::fromLatin1(word)).top(); };
        const double paragraphs = top("Beta") - top("Alpha");
        EXPECT_NEAR(top("three") - top("two"), top("two") - top("one"), 0.5);
        EXPECT_LT(top("two") - top("one"), paragraphs - 1);
        EXPECT_NEAR(top("Gamma") - top("three"), paragraphs, 0.5);
    }
}

// The fonts a PDF names, without the six-letter prefix of a subset.
QStringList baseFonts(const QByteArray &bytes)
{
    static const QRegularExpression name(QStringLiteral("/BaseFont\\s*/(?:[A-Z]{6}\\+)?([^\\s/<>\\[\\]()]+)"));
    QStringList names;
    for (auto it = name.globalMatch(QString::fromLatin1(bytes)); it.hasNext();) {
        const QString found = it.next().captured(1);
        if (!names.contains(found))
            names << found;
    }
    return names;
}

TEST(PdfWriterTest, ListBulletsComeFromTheEmbeddedFacesOnly)
{
    // Noto Sans has "•" but neither "◦" nor "▪": without a face of its own
    // for them, each machine drew them from whatever font it had.
    const QByteArray bytes = exportPdf(documentWith({section(
        QStringLiteral("T"), QStringLiteral("- zero\n  - one\n    - two\n\nBold **◦ ▪** and *italic ◦*"))}));
    PdfReader reader(bytes);
    const QString text = reader.text(0);
    for (const QString &bullet : {QStringLiteral("\u2022"), QStringLiteral("\u25E6"), QStringLiteral("\u25AA")})
        EXPECT_TRUE(text.contains(bullet)) << bullet.toStdString();
    const QStringList fonts = baseFonts(bytes);
    EXPECT_TRUE(fonts.contains(QStringLiteral("NotoSansSymbols2-Regular"))) << fonts.join(u' ').toStdString();
    for (const QString &font : fonts)
        EXPECT_TRUE(font.startsWith(QStringLiteral("NotoSans-")) || font == QStringLiteral("NotoSansSymbols2-Regular"))
            << font.toStdString();
    EXPECT_EQ(bytes.count("/FontFile2"), bytes.count("/Type /FontDescriptor"));
}

TEST(PdfWriterTest, CharactersTheBookFacesLackAreEmbeddedAsText)
{
    // Noto Sans has no Han, Hebrew or Arabic letters: the layout draws them
    // from the machine's faces, which are embedded (a subset, with the map
    // back to characters) like the book's own, so that a reader finds the
    // words as text instead of shapes.
    const QByteArray bytes = exportPdf(documentWith({section(
        QStringLiteral("T"), QStringLiteral("Han 漢字, Hebrew שלום, Arabic مرحبا and **bold 漢字**.\n\n"
                                            "| 漢字 |\n|---|\n| שלום |"))}));
    PdfReader reader(bytes);
    const QString text = reader.text(0);
    EXPECT_EQ(text.count(QStringLiteral("漢字")), 3) << text.toStdString();
    EXPECT_EQ(text.count(QStringLiteral("שלום")), 2) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("مرحبا"))) << text.toStdString();
    // Every face is embedded once, and only the glyphs used: a face for Han
    // characters is megabytes whole.
    const QStringList fonts = baseFonts(bytes);
    EXPECT_GT(fonts.size(), 2) << fonts.join(u' ').toStdString();
    EXPECT_EQ(bytes.count("/Type /FontDescriptor"), fonts.size());
    EXPECT_EQ(bytes.count("/FontFile2"), fonts.size());
    EXPECT_LT(bytes.size(), 200 * 1024);
}

TEST(PdfWriterTest, ImagesScaleAndMissingOnesLeaveNoGap)
{
    const QString text = QStringLiteral("Before\n\n![](zembra-image:%1)\n\nAfter");
    ManuscriptDocument missing = documentWith({section(QStringLiteral("T"), text.arg(5), 1, false, false)});
    ManuscriptDocument none = documentWith({section(QStringLiteral("T"), QStringLiteral("Before\n\nAfter"), 1, false, false)});
    PdfReader withMissing(exportPdf(missing));
    PdfReader without(exportPdf(none));
    EXPECT_NEAR(withMissing.find(0, QStringLiteral("After")).top(), without.find(0, QStringLiteral("After")).top(), 0.5);

    // A tall image is at most 500 pt high: the text after it moves down by
    // the image and two paragraph gaps (12 pt each).
    ManuscriptDocument tall = documentWith({section(QStringLiteral("T"), text.arg(5), 1, false, false)});
    BookImageAsset image = imageAsset(5, imageBytes("PNG", 20, 2000), QStringLiteral("image/png"), 20, 2000);
    image.caption = QStringLiteral("  The caption  ");
    tall.images = {{5, image}};
    PdfReader withImage(exportPdf(tall));
    ASSERT_EQ(withImage.pageCount(), 1);
    const double moved = withImage.find(0, QStringLiteral("After")).top() - without.find(0, QStringLiteral("After")).top();
    const QRectF caption = withImage.find(0, QStringLiteral("The caption"));
    EXPECT_NEAR(caption.center().x(), 595.28 / 2, 2);
    EXPECT_GT(moved, 500 + 24);
    EXPECT_LT(moved, 500 + 24 + 6 + caption.height() + 8);
}

TEST(PdfWriterTest, SmallPicturesKeepTheirOwnSizeAtNinetySixPixelsAnInch)
{
    const QString text = QStringLiteral("Before\n\n![](zembra-image:5)\n\nAfter");
    PdfReader without(exportPdf(documentWith({section(QStringLiteral("T"), QStringLiteral("Before\n\nAfter"), 1, false, false)})));
    const double after = without.find(0, QStringLiteral("After")).top();
    // The text after the picture moves down by its height and two paragraph
    // gaps of 12 pt: 300 x 150 pixels are 225 x 112.5 pt, one pixel 0.75 pt.
    const struct
    {
        QByteArray format;
        int width;
        int height;
        double printedHeight;
    } cases[] = {{"PNG", 300, 150, 112.5}, {"PNG", 1, 1, 0.75}, {"PNG", 2000, 1000, 425.2 / 2}};
    for (const auto &c : cases) {
        ManuscriptDocument document = documentWith({section(QStringLiteral("T"), text, 1, false, false)});
        document.images = {{5, imageAsset(5, imageBytes(c.format.constData(), c.width, c.height),
                                          QStringLiteral("image/") + QString::fromLatin1(c.format).toLower(), c.width,
                                          c.height)}};
        PdfReader reader(exportPdf(document));
        EXPECT_NEAR(reader.find(0, QStringLiteral("After")).top() - after, c.printedHeight + 24, 1.5) << c.width;
    }
}

// The pixel sizes of the images the PDF embeds, in the order written.
std::vector<QSize> embeddedImageSizes(const QByteArray &pdf)
{
    static const QRegularExpression image(QStringLiteral("/Subtype /Image\\s*/Width (\\d+)\\s*/Height (\\d+)"));
    std::vector<QSize> sizes;
    for (const QRegularExpressionMatch &match : image.globalMatch(QString::fromLatin1(pdf)))
        sizes.emplace_back(match.captured(1).toInt(), match.captured(2).toInt());
    return sizes;
}

TEST(PdfWriterTest, PicturesAreEmbeddedAtNoMoreThanPrintResolution)
{
    // A4 in the manuscript template: 425 pt of text width, pictures at most
    // 500 pt high; 300 dpi is 300 / 72 pixels a point.
    struct Case
    {
        const char *what;
        QSize pixels;
        QSize embedded;
    };
    const Case cases[] = {
        {"wide picture, scaled to the text width", {3000, 1500}, {1771, 886}},
        {"tall picture, scaled to the height limit", {1000, 4000}, {521, 2084}},
        {"picture below 300 dpi, kept as it is", {800, 400}, {800, 400}},
    };
    PdfReader without(exportPdf(documentWith({section(QStringLiteral("T"), QStringLiteral("Before\n\nAfter"))})));
    const double afterTop = without.find(0, QStringLiteral("After")).top();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ManuscriptDocument document =
            documentWith({section(QStringLiteral("T"), QStringLiteral("Before\n\n![](zembra-image:5)\n\nAfter"))});
        document.images = {{5, imageAsset(5, imageBytes("PNG", c.pixels.width(), c.pixels.height()),
                                          QStringLiteral("image/png"), c.pixels.width(), c.pixels.height())}};
        const QByteArray bytes = exportPdf(document);
        EXPECT_EQ(embeddedImageSizes(bytes), std::vector<QSize>{c.embedded});
        // Printed at the size of the full picture: the text after it moves
        // down by the picture and two paragraph gaps.
        PdfReader reader(bytes);
        const double moved = reader.find(0, QStringLiteral("After")).top() - afterTop;
        EXPECT_NEAR(moved, std::min(500.0, 425.0 * c.pixels.height() / c.pixels.width()) + 2 * 12, 0.5);
    }

    // A cover fills the A4 page (595 by 842 pt) and is cut at the sides: it
    // keeps 300 dpi over the part that is shown.
    ManuscriptDocument withCover = documentWith({section(QStringLiteral("T"), QStringLiteral("Text"))});
    withCover.cover = imageAsset(1, imageBytes("JPEG", 3000, 4000), QStringLiteral("image/jpeg"), 3000, 4000);
    const std::vector<QSize> cover = embeddedImageSizes(exportPdf(withCover));
    ASSERT_EQ(cover.size(), 1u);
    EXPECT_GE(cover[0].width(), 595 * 300 / 72);
    EXPECT_LE(cover[0].width(), 595 * 300 / 72 + 3);
    EXPECT_EQ(cover[0].height(), 3509);
}

TEST(PdfWriterTest, APictureShownTwiceIsEmbeddedOnce)
{
    // The references sit in different sections, which are prepared apart.
    ManuscriptDocument document = documentWith({
        section(QStringLiteral("One"), QStringLiteral("![](zembra-image:5)\n\n![](zembra-image:6)")),
        section(QStringLiteral("Two"), QStringLiteral("Text\n\n![](zembra-image:5 \"Again\")")),
    });
    document.images = {{5, imageAsset(5, imageBytes("PNG", 40, 30), QStringLiteral("image/png"), 40, 30)},
                       {6, imageAsset(6, imageBytes("JPEG", 30, 40), QStringLiteral("image/jpeg"), 30, 40)}};
    const QByteArray bytes = exportPdf(document);
    EXPECT_EQ(embeddedImageSizes(bytes), (std::vector<QSize>{{40, 30}, {30, 40}}));
    PdfReader reader(bytes);
    EXPECT_TRUE(reader.text(reader.pageCount() - 1).contains(QStringLiteral("Again")));
}

TEST(PdfWriterTest, JpegPicturesNeedingNoScalingAreEmbeddedAsTheyAre)
{
    // A JPEG printed at no more than 300 dpi goes into the file byte for byte,
    // in its own colour space; one that has more pixels than print needs is
    // scaled down and encoded again.
    const auto jpeg = [](int width, int height, QImage::Format format) {
        QImage image(width, height, format);
        image.fill(Qt::darkCyan);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG");
        return bytes;
    };
    struct Case
    {
        const char *what;
        QByteArray bytes;
        QSize pixels;
        QSize embedded;
        bool asItIs;
        QByteArray colourSpace;
    };
    const Case cases[] = {
        {"colour", jpeg(300, 200, QImage::Format_RGB32), {300, 200}, {300, 200}, true, "/DeviceRGB"},
        {"grey", jpeg(300, 200, QImage::Format_Grayscale8), {300, 200}, {300, 200}, true, "/DeviceGray"},
        {"more pixels than print needs", jpeg(3000, 1500, QImage::Format_RGB32), {3000, 1500}, {1771, 886}, false,
         "/DeviceRGB"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ManuscriptDocument document =
            documentWith({section(QStringLiteral("T"), QStringLiteral("Before\n\n![](zembra-image:5)\n\nAfter"))});
        document.images = {{5, imageAsset(5, c.bytes, QStringLiteral("image/jpeg"), c.pixels.width(), c.pixels.height())}};
        const QByteArray bytes = exportPdf(document);
        EXPECT_EQ(embeddedImageSizes(bytes), std::vector<QSize>{c.embedded});
        EXPECT_EQ(bytes.contains(c.bytes), c.asItIs);
        EXPECT_TRUE(bytes.contains("/ColorSpace " + c.colourSpace));
        PdfReader reader(bytes);
        EXPECT_EQ(reader.pageCount(), 1);
    }
}

TEST(PdfWriterTest, ManySectionsKeepTheirOrder)
{
    // Sections are laid out and paged on several threads at once; the book
    // still reads in order, pictures included.
    std::vector<ManuscriptSection> sections;
    ManuscriptDocument document;
    for (int i = 0; i < 60; ++i) {
        QString text = longText(1 + i % 4);
        if (i % 7 == 0)
            text += QStringLiteral("\n\n![](zembra-image:%1 \"Picture %1\")").arg(i);
        sections.push_back(section(QStringLiteral("Section %1").arg(i), text, 1 + i % 3, true, i % 10 == 0));
        if (i % 7 == 0)
            document.images.push_back(
                {i, imageAsset(i, imageBytes("PNG", 200 + i, 100), QStringLiteral("image/png"), 200 + i, 100)});
    }
    document.title = QStringLiteral("Long");
    document.sections = sections;
    PdfReader reader(exportPdf(document));
    QString all;
    for (int page = 0; page < reader.pageCount(); ++page)
        all += reader.text(page) + u'\n';
    qsizetype at = 0;
    for (int i = 0; i < 60; ++i) {
        const QRegularExpressionMatch title = QRegularExpression(QStringLiteral("Section %1(?!\\d)").arg(i)).match(all, at);
        ASSERT_TRUE(title.hasMatch()) << "Section " << i << " is missing or out of order";
        if (i % 7 == 0) {
            EXPECT_GT(all.indexOf(QStringLiteral("Picture %1").arg(i), title.capturedEnd()), title.capturedEnd());
        }
        at = title.capturedEnd();
    }
    EXPECT_EQ(embeddedImageSizes(reader.bytes()).size(), 9u);
}

TEST(PdfWriterTest, FacesAreEmbeddedAndInformationSet)
{
    const QByteArray bytes = exportPdf(documentWith({section(
        QStringLiteral("Title"), QStringLiteral("Plain **bold** *italic* ***both*** Кириллица, field and flow"))}));
    PdfReader reader(bytes);
    EXPECT_TRUE(reader.text(0).contains(QStringLiteral("Кириллица")));
    // Searching and copying find the letters, not ligature glyphs.
    EXPECT_TRUE(reader.text(0).contains(QStringLiteral("field and flow")));
    // Every font the file uses carries its program.
    const qsizetype descriptors = bytes.count("/Type /FontDescriptor");
    EXPECT_GE(descriptors, 4);
    EXPECT_EQ(bytes.count("/FontFile2"), descriptors);
    EXPECT_TRUE(bytes.contains(QByteArray("\0Z\0e\0m\0b\0r\0a", 12))); // the creator, in UTF-16
    EXPECT_TRUE(bytes.contains("NotoSans-BoldItalic"));

    expectError<FormatError>(
        [] {
            ManuscriptExchange::exportPdf(ManuscriptDocument{}, QByteArray("no font"), QByteArray(), QByteArray(),
                                          QByteArray(), QByteArray(), ManuscriptTemplate::manuscript);
        },
        QStringLiteral("The PDF fonts could not be loaded."));
}

// The file with its creation time blanked: the one thing two exports of the
// same book may differ in.
QByteArray withoutCreationTime(const QByteArray &bytes)
{
    static const QRegularExpression time(QStringLiteral("/CreationDate \\(D:\\d{14}Z\\)"));
    return QString::fromLatin1(bytes).replace(time, QStringLiteral("/CreationDate (D:00000000000000Z)")).toLatin1();
}

// A book of many runs of sections (every third one starts on a new page),
// with every face, links, pictures shared between runs and sections that
// leave a page empty.
ManuscriptDocument manyRunsBook()
{
    std::vector<ManuscriptSection> sections;
    for (int i = 0; i < 36; ++i) {
        QString text = longText(1 + i % 5)
                       + QStringLiteral("\n\nPlain **bold %1** *italic* ***both*** ◦ [link](https://example.com/%1)").arg(i);
        // Faces of the machine, met by whichever thread comes first.
        if (i % 4 == 1)
            text += i % 8 == 1 ? QStringLiteral(" 漢字 שלום") : QStringLiteral(" שלום 字");
        if (i % 4 == 0)
            text += QStringLiteral("\n\n![](zembra-image:%1)").arg(1 + i % 8 / 4);
        sections.push_back(section(QStringLiteral("Section %1").arg(i), text, 1 + i % 3, true, i % 3 == 0));
        if (i % 9 == 5)
            sections.push_back(section(QStringLiteral("Blank"), QString(), 1, false, true));
    }
    sections.push_back(section(QStringLiteral("Blank"), QString(), 1, false, true));
    ManuscriptDocument document = documentWith(std::move(sections));
    document.images = {{1, imageAsset(1, imageBytes("PNG", 120, 80), QStringLiteral("image/png"), 120, 80)},
                       {2, imageAsset(2, imageBytes("JPEG", 60, 90), QStringLiteral("image/jpeg"), 60, 90)}};
    return document;
}

TEST(PdfWriterTest, TheFileIsTheSameWhateverTheThreadCount)
{
    const ManuscriptDocument document = manyRunsBook();
    const QByteArray one = withoutCreationTime(exportPdf(document, ManuscriptTemplate::manuscript, std::nullopt, 1));
    for (const int threads : {2, 8}) {
        SCOPED_TRACE(threads);
        EXPECT_TRUE(withoutCreationTime(exportPdf(document, ManuscriptTemplate::manuscript, std::nullopt, threads)) == one);
    }
    PdfReader reader(one);
    // Every page is numbered in order, pictures are embedded once and each
    // face, the book's and the machine's, is one subset however many threads
    // wrote with it.
    for (int page = 0; page < reader.pageCount(); ++page)
        EXPECT_EQ(reader.footer(page), QString::number(page + 1));
    EXPECT_EQ(embeddedImageSizes(one), (std::vector<QSize>{{120, 80}, {60, 90}}));
    const qsizetype faces = baseFonts(one).size();
    EXPECT_GT(faces, 5);
    EXPECT_EQ(one.count("/Type /FontDescriptor"), faces);
    EXPECT_EQ(one.count("/FontFile2"), faces);
    EXPECT_EQ(one.count("/Subtype /Link"), 36);
    QString all;
    for (int page = 0; page < reader.pageCount(); ++page)
        all += reader.text(page);
    for (int i = 0; i < 36; ++i)
        EXPECT_TRUE(all.contains(QStringLiteral("bold %1 italic both").arg(i))) << i;
    EXPECT_EQ(all.count(QStringLiteral("漢字")), 5);
    EXPECT_EQ(all.count(QStringLiteral("שלום")), 9);
}

TEST(PdfWriterTest, SectionsOnNewPagesJoinWithoutEmptyPages)
{
    // Sections that start on a new page are paged apart; joined, they still
    // turn the page only where the book goes on, and a page left empty is
    // taken over by the next section that starts on a new page.
    const ManuscriptSection a = section(QStringLiteral("Alpha"), QStringLiteral("A."), 1, true, true);
    const ManuscriptSection b = section(QStringLiteral("Beta"), QStringLiteral("B."), 1, true, true);
    const ManuscriptSection blank = section(QStringLiteral("Blank"), QString(), 1, false, true);
    struct Case
    {
        const char *what;
        std::vector<ManuscriptSection> sections;
        std::vector<QString> pages; // the title on each page, empty for none
    };
    const Case cases[] = {
        {"an empty page between two sections is used by the second", {a, blank, b}, {"Alpha", "Beta"}},
        {"an empty page at the end stays", {a, blank}, {"Alpha", ""}},
        {"a break at the start turns no page", {blank, b}, {"Beta"}},
        {"two empty pages in a row are one", {a, blank, blank, b}, {"Alpha", "Beta"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (const int threads : {1, 4}) {
            PdfReader reader(exportPdf(documentWith(c.sections), ManuscriptTemplate::manuscript, std::nullopt, threads));
            ASSERT_EQ(reader.pageCount(), int(c.pages.size()));
            for (int page = 0; page < reader.pageCount(); ++page) {
                EXPECT_EQ(reader.footer(page), QString::number(page + 1));
                if (c.pages[size_t(page)].isEmpty())
                    EXPECT_EQ(reader.text(page).trimmed(), QString::number(page + 1));
                else
                    EXPECT_TRUE(reader.text(page).contains(c.pages[size_t(page)]));
            }
        }
    }
}

} // namespace
} // namespace zembra::testing
