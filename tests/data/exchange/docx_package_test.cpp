// Opening Word packages: the archive, its parts, the lookup tables, and files
// built to hurt the reader.
#include "data/exchange/docx_package_reader.h"
#include "data/exchange/manuscript_exchange.h"
#include "data/util/errors.h"
#include "exchange/docx_test_package.h"

#include <QDir>
#include <gtest/gtest.h>
#include <zip.h>

using namespace zembra;
using namespace zembra::import_testing;

namespace {

// The message of the format error an import raises, or "no error".
std::string importError(const QByteArray &bytes)
{
    try {
        importDocx(bytes);
    } catch (const FormatError &error) {
        return error.message().toStdString();
    }
    return "no error";
}

const QString body = textParagraph(QStringLiteral("Some text"));

QByteArray packageWith(std::vector<ZipEntry> extra, bool withDocument = true)
{
    if (withDocument)
        extra.insert(extra.begin(), ZipEntry{"word/document.xml", wordDocumentXml(body)});
    return buildZip(extra);
}

DocxXmlDocument parsed(const QString &xml)
{
    QString error;
    auto document = DocxXmlDocument::parse(xml.toUtf8(), error);
    if (!document)
        throw std::runtime_error(error.toStdString());
    return std::move(*document);
}

DocxStyles stylesOf(const QString &inner)
{
    const DocxXmlDocument xml = parsed(QStringLiteral("<w:styles xmlns:w=\"urn:w\">") + inner
                                       + QStringLiteral("</w:styles>"));
    return detail::docxStyles(&xml);
}

QString style(const QString &id, const QString &name, const QString &extra = {})
{
    return QStringLiteral("<w:style w:type=\"paragraph\" w:styleId=\"%1\"><w:name w:val=\"%2\"/>%3</w:style>")
        .arg(id, name, extra);
}

} // namespace

TEST(DocxPackage, BrokenPackagesFailWithClearMessages)
{
    struct Case
    {
        const char *label;
        QByteArray bytes;
        const char *message;
    };
    const QByteArray good = packageWith({});
    QByteArray truncated = good.left(good.size() - 30);
    const Case cases[] = {
        {"not an archive", "plain words, not a zip", "The DOCX archive could not be read: Not a zip archive"},
        {"empty file", QByteArray(), "The DOCX archive could not be read: the file is empty"},
        {"truncated archive", truncated, "The DOCX archive could not be read: Not a zip archive"},
        {"no document part", packageWith({{"word/styles.xml", "<styles/>"}}, false),
         "DOCX does not contain word/document.xml."},
        {"document part named in other letter case", packageWith({{"Word/Document.xml", wordDocumentXml(body)}}, false),
         "DOCX does not contain word/document.xml."},
        {"empty document part", packageWith({{"word/document.xml", ""}}, false),
         "DOCX does not contain word/document.xml."},
        {"document part not well-formed", packageWith({{"word/document.xml", "<w:document><w:body></w:document>"}}, false),
         "DOCX document XML is invalid: Opening and ending tag mismatch. (line 1, column 33)"},
        {"document part not UTF-8", packageWith({{"word/document.xml", "<document>caf\xE9</document>"}}, false),
         "DOCX document XML is invalid: the part is not UTF-8 (invalid byte at offset 13)."},
        {"document part in UTF-16",
         packageWith({{"word/document.xml", QByteArray("\xFF\xFE<\0a\0/\0>\0", 10)}}, false),
         "DOCX document XML is invalid: the part is not UTF-8 (invalid byte at offset 0)."},
        {"a DTD", packageWith({{"word/document.xml", "<!DOCTYPE d [<!ELEMENT d ANY>]><d/>"}}, false),
         "DOCX document XML is invalid: a document type declaration (DTD) is not allowed"},
        {"entity expansion (billion laughs)",
         packageWith({{"word/document.xml",
                       "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\">"
                       "<!ENTITY lol1 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">"
                       "<!ENTITY lol2 \"&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;\">]>"
                       "<w:document xmlns:w=\"urn:w\"><w:body><w:p><w:r><w:t>&lol2;</w:t></w:r></w:p></w:body>"
                       "</w:document>"}},
                     false),
         "DOCX document XML is invalid: a document type declaration (DTD) is not allowed"},
        {"an external entity",
         packageWith({{"word/document.xml",
                       "<!DOCTYPE d [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><d>&x;</d>"}},
                     false),
         "DOCX document XML is invalid: a document type declaration (DTD) is not allowed"},
        {"an undeclared entity", packageWith({{"word/document.xml", "<d>&x;</d>"}}, false),
         "DOCX document XML is invalid: Entity 'x' not declared. (line 1, column 6)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(importError(c.bytes), c.message);
    }
}

TEST(DocxPackage, ADtdInAnOptionalPartIsRefusedLikeAnyBrokenPart)
{
    // The styles part would make "Heading1" a quotation style; refused, it
    // counts as absent and the id alone still makes the heading.
    const QByteArray bytes = packageWith(
        {{"word/styles.xml", "<!DOCTYPE s [<!ENTITY q \"quote\">]><w:styles xmlns:w=\"urn:w\"><w:style "
                             "w:styleId=\"Heading1\"><w:name w:val=\"&q;\"/></w:style></w:styles>"},
         {"word/document.xml", wordDocumentXml(styledParagraph(QStringLiteral("Heading1"), QStringLiteral("One"))
                                               + textParagraph(QStringLiteral("Body")))}},
        false);
    EXPECT_EQ(describeSections(importDocx(bytes)), "1 'One' title | Body\n");
}

TEST(DocxPackage, EntryNamesAreOnlyLookedUp)
{
    // Names that would escape a folder if they were used as paths, beside a
    // document part whose name only resembles the real one.
    const QByteArray bytes = packageWith({
        {"../../../../zembra-escape.txt", "escaped"},
        {"/zembra-absolute.txt", "absolute"},
        {"word/../word/document.xml", wordDocumentXml(textParagraph(QStringLiteral("Wrong part")))},
        {"C:\\Windows\\zembra.txt", "drive"},
    });
    EXPECT_EQ(describeSections(importDocx(bytes)), "1 'Book' | Some text\n");
    for (const QDir &folder : {QDir::current(), QDir::temp(), QDir::root()}) {
        EXPECT_FALSE(folder.exists(QStringLiteral("zembra-escape.txt")));
        EXPECT_FALSE(folder.exists(QStringLiteral("zembra-absolute.txt")));
    }

    // The only document part has a path-like name: there is none.
    EXPECT_EQ(importError(packageWith({{"./word/document.xml", wordDocumentXml(body)}}, false)),
              "DOCX does not contain word/document.xml.");
}

TEST(DocxPackage, EncryptedEntriesAreRefused)
{
    if (!zip_encryption_method_supported(ZIP_EM_AES_256, 1))
        GTEST_SKIP() << "this libzip cannot write encrypted entries";
    ZipEntry document{"word/document.xml", wordDocumentXml(body)};
    document.encrypted = true;
    EXPECT_EQ(importError(buildZip({document})),
              "The DOCX archive could not be read: the entry word/document.xml is encrypted");

    ZipEntry styles{"word/styles.xml", "<w:styles xmlns:w=\"urn:w\"/>"};
    styles.encrypted = true;
    EXPECT_EQ(importError(packageWith({styles})),
              "The DOCX archive could not be read: the entry word/styles.xml is encrypted");
}

TEST(DocxPackage, UnpackedSizesAreCappedWhateverTheArchiveDeclares)
{
    struct Case
    {
        const char *label;
        std::vector<ZipEntry> entries;
        const char *message;
    };
    // Small archives that would unpack far past the limit. (Packing a real
    // gigabyte would only slow the test; the reader stops at the limit.)
    const qint64 huge = 80 * 1024 * 1024;
    ZipEntry bomb{"word/document.xml", QByteArray("<w:document>").repeated(1000), huge};
    ZipEntry justOver{"word/document.xml", QByteArray(4096, ' '), 64 * 1024 * 1024 + 1};
    ZipEntry stylesBomb{"word/styles.xml", QByteArray("<s>").repeated(1000), huge};
    const Case cases[] = {
        {"document part bomb", {bomb}, "The DOCX archive could not be read: the entry word/document.xml unpacks "
                                       "to more than 64 MiB"},
        {"one byte over the part limit", {justOver}, "The DOCX archive could not be read: the entry "
                                                     "word/document.xml unpacks to more than 64 MiB"},
        {"bomb in an optional part",
         {{"word/document.xml", wordDocumentXml(body)}, stylesBomb},
         "The DOCX archive could not be read: the entry word/styles.xml unpacks to more than 64 MiB"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const QByteArray archive = buildZip(c.entries);
        EXPECT_LT(archive.size(), 1024 * 1024);
        EXPECT_EQ(importError(archive), c.message);
    }
}

TEST(DocxPackage, TotalUnpackedSizeIsCapped)
{
    // Four parts just under the part limit each pass; the total limit is
    // checked across them (with smaller limits, to keep the test quick).
    std::vector<ZipEntry> entries{{"word/document.xml", wordDocumentXml(body)},
                                  {"word/styles.xml", "<s>", 600 * 1024},
                                  {"word/numbering.xml", "<n>", 600 * 1024}};
    DocxPackageReader reader(buildZip(entries), DocxPackageLimits{1024 * 1024, 1024 * 1024, 100});
    EXPECT_TRUE(reader.readEntry(QStringLiteral("word/document.xml")).has_value());
    EXPECT_TRUE(reader.readEntry(QStringLiteral("word/styles.xml")).has_value());
    try {
        reader.readEntry(QStringLiteral("word/numbering.xml"));
        ADD_FAILURE() << "no error";
    } catch (const FormatError &error) {
        EXPECT_EQ(error.message().toStdString(),
                  "The DOCX archive could not be read: its parts unpack to more than 1 MiB in total");
    }
}

TEST(DocxPackage, ADeclaredSizeThatLiesIsNotBelieved)
{
    // Patch the central directory so that the document part claims 4 GiB
    // when unpacked, and another time 10 bytes.
    const QByteArray original = packageWith({});
    for (const quint32 claimed : {0xFFFFFFF0u, 10u}) {
        SCOPED_TRACE(claimed);
        QByteArray patched = original;
        const qsizetype directory = patched.indexOf(QByteArray("PK\x01\x02", 4));
        ASSERT_GE(directory, 0);
        for (int i = 0; i < 4; ++i)
            patched[directory + 24 + i] = char((claimed >> (8 * i)) & 0xFF);
        const std::string error = importError(patched);
        EXPECT_TRUE(error == "no error" || error.rfind("The DOCX archive could not be read: ", 0) == 0) << error;
    }
}

TEST(DocxPackage, NestedArchivesAreNeverOpened)
{
    // A bomb packed inside an embedded archive is just an entry nobody reads.
    const QByteArray inner = buildZip({{"bomb.txt", QByteArray(4096, '0'), 100 * 1024 * 1024}});
    const QByteArray outer = packageWith({{"word/embeddings/package.zip", inner}, {"word/media/again.zip", inner}});
    EXPECT_EQ(describeSections(importDocx(outer)), "1 'Book' | Some text\n");
}

TEST(DocxPackage, TooManyEntriesAreRefusedBeforeTheyAreRead)
{
    std::vector<ZipEntry> entries{{"word/document.xml", wordDocumentXml(body)}};
    for (int i = 0; i < 100'000; ++i)
        entries.push_back({"e/" + QByteArray::number(i), "", -1, false, true});
    const QByteArray archive = buildZip(entries);
    // Refused by the count the archive's directory declares, before an entry
    // is read.
    EXPECT_EQ(importError(archive), "The DOCX archive could not be read: it has more than 10000 entries");
}

TEST(DocxPackage, MissingOptionalPartsImportAsIfNoStyleOrNumberingExisted)
{
    // With neither part, a "Heading1" id still makes a heading (by its name),
    // "Subtitle" does not, and a numbered paragraph is an ordinary one.
    const QString document = styledParagraph(QStringLiteral("Heading1"), QStringLiteral("One"))
        + styledParagraph(QStringLiteral("Subtitle"), QStringLiteral("Sub"))
        + paragraph(run(QStringLiteral("Item")),
                    QStringLiteral("<w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr>"));
    EXPECT_EQ(describeSections(importDocx(buildDocx({document, {}, {}, {}}))), "1 'One' title | Sub\n\nItem\n");
}

TEST(DocxStyleTable, LevelsTitlesAndQuotesFromIdsNamesAndOutlines)
{
    const DocxStyles styles = stylesOf(
        style(QStringLiteral("Heading2"), QStringLiteral("heading 2"))
        + style(QStringLiteral("Outline0"), QStringLiteral("Body Text"), QStringLiteral("<w:pPr><w:outlineLvl w:val=\"0\"/></w:pPr>"))
        + style(QStringLiteral("Outline9"), QStringLiteral("heading 4"), QStringLiteral("<w:pPr><w:outlineLvl w:val=\"9\"/></w:pPr>"))
        + style(QStringLiteral("Zag3"), QStringLiteral("Заголовок 3"))
        + style(QStringLiteral("Title"), QStringLiteral("Title"))
        + style(QStringLiteral("BookName"), QStringLiteral("Название книги"))
        + style(QStringLiteral("Subtitle"), QStringLiteral("Subtitle"))
        + style(QStringLiteral("IntenseQuote"), QStringLiteral("Intense Quote"))
        + style(QStringLiteral("Cit"), QStringLiteral("Цитата"))
        + QStringLiteral("<w:style w:type=\"character\" w:styleId=\"Heading1Char\"><w:name w:val=\"heading 1\"/></w:style>")
        + QStringLiteral("<w:style w:type=\"paragraph\"><w:name w:val=\"heading 1\"/></w:style>"));

    struct Case
    {
        const char *id;
        std::optional<int> level;
        bool title;
        bool quote;
    };
    const Case cases[] = {
        {"Heading2", 2, false, false}, {"Outline0", 1, false, false}, {"Outline9", 4, false, false},
        {"Zag3", 3, false, false},     {"Title", {}, true, false},    {"BookName", {}, true, false},
        {"Subtitle", {}, false, false}, {"IntenseQuote", {}, false, true}, {"Cit", {}, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        ASSERT_TRUE(styles.contains(QString::fromUtf8(c.id)));
        const DocxStyleInfo &info = styles[QString::fromUtf8(c.id)];
        EXPECT_EQ(info.headingLevel, c.level);
        EXPECT_EQ(info.isTitle, c.title);
        EXPECT_EQ(info.isQuote, c.quote);
    }
    EXPECT_FALSE(styles.contains(QStringLiteral("Heading1Char"))); // a character style
    EXPECT_EQ(styles.size(), 9);
}

TEST(DocxStyleTable, InheritanceFollowsBasesAndSurvivesCycles)
{
    const QString based = QStringLiteral("<w:basedOn w:val=\"%1\"/>");
    const DocxStyles styles = stylesOf(
        style(QStringLiteral("Chapter"), QStringLiteral("Chapter"), based.arg(QStringLiteral("Heading1")))
        + style(QStringLiteral("Heading1"), QStringLiteral("heading 1"))
        + style(QStringLiteral("Epigraph"), QStringLiteral("Epigraph"), based.arg(QStringLiteral("Chapter")))
        + style(QStringLiteral("Self"), QStringLiteral("quote self"), based.arg(QStringLiteral("Self")))
        + style(QStringLiteral("A"), QStringLiteral("heading 2 a"), based.arg(QStringLiteral("B")))
        + style(QStringLiteral("B"), QStringLiteral("quote b"), based.arg(QStringLiteral("A")))
        + style(QStringLiteral("Orphan"), QStringLiteral("Orphan"), based.arg(QStringLiteral("Missing"))));

    EXPECT_EQ(styles[QStringLiteral("Epigraph")].headingLevel, 1); // through Chapter to Heading1
    EXPECT_EQ(styles[QStringLiteral("Epigraph")].basedOn, QStringLiteral("Chapter"));
    EXPECT_TRUE(styles[QStringLiteral("Self")].isQuote);
    // A is resolved first: B, met with A on the path, keeps its own values.
    EXPECT_EQ(styles[QStringLiteral("A")].headingLevel, 2);
    EXPECT_TRUE(styles[QStringLiteral("A")].isQuote);
    EXPECT_FALSE(styles[QStringLiteral("B")].headingLevel.has_value());
    EXPECT_TRUE(styles[QStringLiteral("B")].isQuote);
    EXPECT_EQ(styles[QStringLiteral("Orphan")], (DocxStyleInfo{QStringLiteral("Missing"), {}, false, false}));
}

TEST(DocxStyleTable, ALongChainOfBasesDoesNotExhaustTheStack)
{
    QString inner;
    const int count = 50'000;
    for (int i = 0; i < count; ++i) {
        inner += style(QStringLiteral("S%1").arg(i), QStringLiteral("s"),
                       QStringLiteral("<w:basedOn w:val=\"S%1\"/>").arg(i + 1));
    }
    inner += style(QStringLiteral("S%1").arg(count), QStringLiteral("heading 5"));
    const DocxStyles styles = stylesOf(inner);
    EXPECT_EQ(styles[QStringLiteral("S0")].headingLevel, 5);
}

TEST(DocxNumberingTable, InstancesCopyTheirDefinitionAndApplyStartOverrides)
{
    const DocxXmlDocument xml = parsed(QStringLiteral(
        "<w:numbering xmlns:w=\"urn:w\">"
        "<w:abstractNum w:abstractNumId=\"7\">"
        "<w:lvl w:ilvl=\"0\"><w:start w:val=\"3\"/><w:numFmt w:val=\"decimal\"/></w:lvl>"
        "<w:lvl w:ilvl=\"1\"><w:numFmt w:val=\"bullet\"/></w:lvl>"
        "<w:lvl w:ilvl=\"2\"><w:numFmt w:val=\"lowerRoman\"/></w:lvl>"
        "<w:lvl w:ilvl=\"x\"/>"
        "</w:abstractNum>"
        "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"7\"/></w:num>"
        "<w:num w:numId=\"2\"><w:abstractNumId w:val=\"7\"/>"
        "<w:lvlOverride w:ilvl=\"0\"><w:startOverride w:val=\"5\"/></w:lvlOverride>"
        "<w:lvlOverride w:ilvl=\"4\"><w:startOverride w:val=\"9\"/></w:lvlOverride></w:num>"
        "<w:num w:numId=\"3\"><w:abstractNumId w:val=\"99\"/></w:num>"
        "</w:numbering>"));
    const DocxNumbering numbering = detail::docxNumbering(&xml);
    const std::map<int, DocxListLevel> expectedOne{{0, {true, 3}}, {1, {false, 1}}, {2, {true, 1}}};
    const std::map<int, DocxListLevel> expectedTwo{{0, {true, 5}}, {1, {false, 1}}, {2, {true, 1}}};
    EXPECT_EQ(numbering[QStringLiteral("1")], expectedOne);
    EXPECT_EQ(numbering[QStringLiteral("2")], expectedTwo);
    EXPECT_TRUE(numbering[QStringLiteral("3")].empty());
}

TEST(DocxElementHelpers, BooleanPropertiesHexColoursAndAlignment)
{
    const DocxXmlDocument xml = parsed(QStringLiteral(
        "<w:r xmlns:w=\"urn:w\"><w:rPr><w:b/><w:i w:val=\"false\"/><w:strike w:val=\"0\"/>"
        "<w:color w:val=\"ff00aa\"/><w:shd w:fill=\"auto\"/></w:rPr>"
        "<w:pPr><w:jc w:val=\"Both\"/></w:pPr></w:r>"));
    const int properties = xml.firstChild(0, DocxName::rPr);
    EXPECT_TRUE(detail::docxBooleanProperty(xml, properties, DocxName::b));
    EXPECT_FALSE(detail::docxBooleanProperty(xml, properties, DocxName::i));
    EXPECT_FALSE(detail::docxBooleanProperty(xml, properties, DocxName::strike));
    EXPECT_FALSE(detail::docxBooleanProperty(xml, -1, DocxName::b));
    EXPECT_EQ(detail::docxRunHexProperty(xml, properties, DocxName::color, DocxAttributeName::val),
              QStringLiteral("#FF00AA"));
    EXPECT_FALSE(detail::docxRunHexProperty(xml, properties, DocxName::shd, DocxAttributeName::fill));
    EXPECT_EQ(detail::docxParagraphAlignment(xml, 0), ManuscriptTextAlignment::justify);

    for (const char *value : {"off", "No", "FALSE", "0"}) {
        const DocxXmlDocument off = parsed(QStringLiteral("<rPr><b val=\"%1\"/></rPr>").arg(QLatin1String(value)));
        EXPECT_FALSE(detail::docxBooleanProperty(off, 0, DocxName::b)) << value;
    }
}

TEST(DocxXml, LimitsOnElementsAndDepthMakeThePartInvalid)
{
    QString error;
    const QByteArray deep = QByteArray("<a>").repeated(300) + QByteArray("</a>").repeated(300);
    EXPECT_FALSE(DocxXmlDocument::parse(deep, error).has_value());
    EXPECT_EQ(error.toStdString(), "elements are nested more than 256 deep");

    bool tooLarge = false;
    const QByteArray wide = "<a>" + QByteArray("<b/>").repeated(1000) + "</a>";
    EXPECT_FALSE(DocxXmlDocument::parse(wide, error, DocxXmlLimits{500, 256}, &tooLarge).has_value());
    EXPECT_EQ(error.toStdString(), "the part has more than 500 elements");
    EXPECT_TRUE(tooLarge);
    EXPECT_TRUE(DocxXmlDocument::parse(wide, error).has_value());

    // Text counts across elements, also within one long text.
    const QByteArray texts = "<a>" + QByteArray("<t>0123456789</t>").repeated(20) + "<t>" + QByteArray(500, 'x')
        + "</t></a>";
    EXPECT_FALSE(DocxXmlDocument::parse(texts, error, DocxXmlLimits{1000, 256, 150}, &tooLarge).has_value());
    EXPECT_EQ(error.toStdString(), "the part holds more than 150 characters");
    EXPECT_TRUE(tooLarge);
    EXPECT_TRUE(DocxXmlDocument::parse(texts, error, DocxXmlLimits{1000, 256, 700}).has_value());

    EXPECT_FALSE(DocxXmlDocument::parse("<a><b></a>", error, {}, &tooLarge).has_value());
    EXPECT_FALSE(tooLarge);
}

TEST(DocxXml, AForeignEncodingDeclarationDoesNotReDecodeUtf8)
{
    QString error;
    const auto xml = DocxXmlDocument::parse(
        QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><w:t xmlns:w=\"urn:w\">caf\xC3\xA9</w:t>"), error);
    ASSERT_TRUE(xml.has_value()) << error.toStdString();
    EXPECT_EQ(xml->text(0).toString(), QStringLiteral("café"));
}
