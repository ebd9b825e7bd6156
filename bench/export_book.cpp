// Writes the exports that scripts/check-exports hands to outside readers:
//   export_book [--fixture] BOOK OUTDIR
// BOOK is a project file; when it does not exist the generated 500,000-word
// book with a cover and pictures is written there first, or with --fixture a
// short book whose last chapter holds a five-column table, lists three levels
// deep and pictures of 1 by 1, 300 and 2,400 pixels. OUTDIR receives
// book.docx, book.epub, book.pdf, book.words (the words of the manuscript in
// reading order, one per line, to compare converted text against), the
// book's PDF written on a single thread (book-one-thread.pdf, whose text must
// be that of book.pdf) and a sampler of every block kind in each template
// (sampler-<template>.<format>).
#include "book_generator.h"
#include "book_pictures.h"

#include "data/exchange/manuscript_exchange.h"
#include "data/exchange/manuscript_export_service.h"
#include "data/store/project_database.h"
#include "data/text/manuscript_formatting.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>

#include <cstdio>

using namespace zembra;

namespace {

BookImageAsset sampleImage(qint64 id, const char *format, int width, int height, const QString &mimeType)
{
    std::mt19937 random{quint32(id)};
    BookImageAsset image;
    image.id = id;
    image.name = QStringLiteral("Sample %1").arg(id);
    image.mimeType = mimeType;
    image.data = bench::pictureBytes(random, width, height, format);
    image.width = width;
    image.height = height;
    return image;
}

// The smallest GIF there is: one transparent pixel.
QByteArray onePixelGif()
{
    return QByteArray::fromBase64("R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7");
}

// Every block and run kind the stored text knows, with the awkward cases:
// deep lists, short table rows, a five-column table of long cells, links of
// every kind, characters XML cannot carry, letters of scripts the PDF's
// faces lack (drawn from the machine's faces), an image the book lacks, a WebP
// picture, pictures of 1 by 1 and 300 pixels (shown at their own size, never
// enlarged) and a blank title.
ManuscriptDocument sampler()
{
    ManuscriptDocument document;
    document.title = QStringLiteral("Sampler \u0001of blocks");
    document.languageCode = QStringLiteral("en_GB");
    BookImageAsset cover = sampleImage(1, "JPEG", 600, 900, QStringLiteral("image/jpeg"));
    cover.isCover = true;
    cover.altText = QStringLiteral("Cover <art> & \"quotes\"");
    BookImageAsset wide = sampleImage(2, "PNG", 2400, 600, QStringLiteral("image/png"));
    wide.caption = QStringLiteral("A wide drawing");
    BookImageAsset webp = sampleImage(3, "WEBP", 300, 300, QStringLiteral("image/webp"));
    BookImageAsset dot;
    dot.id = 4;
    dot.name = QStringLiteral("Dot");
    dot.mimeType = QStringLiteral("image/gif");
    dot.data = onePixelGif();
    dot.width = 1;
    dot.height = 1;
    BookImageAsset small = sampleImage(5, "PNG", 300, 200, QStringLiteral("image/png"));
    small.caption = QStringLiteral("300 by 200 pixels");
    document.cover = cover;
    document.images = {{1, cover}, {2, wide}, {3, webp}, {4, dot}, {5, small}};
    const QString text = QStringLiteral(
        "Plain, **bold**, *italic*, ***both***, ~~struck~~, `code`, "
        "<!-- zembra-color:#C62828 -->red<!-- /zembra-color --> and "
        "<!-- zembra-background:#FFF59D -->marked<!-- /zembra-background --> text.\n\n"
        "Links: [web](<https://example.com/a b?x=1&y=2>), [mail](mailto:author@example.com), "
        "[relative](chapter.html), [script](javascript:void(0)), [blank]( ) and "
        "[<!-- zembra-color:#1565C0 -->~~struck coloured~~<!-- /zembra-color -->](http://example.org).\n\n"
        "A line  \nbreak and control\u0002characters\uFFFF.\n\n"
        "Scripts the book's faces lack: 漢字, שלום, مرحبا and 😀.\n\n"
        "<!-- zembra-align:center -->Centred\n\n<!-- zembra-align:right -->Right\n\n"
        "<!-- zembra-align:justify -->Justified text that runs long enough to wrap over more than one line of the "
        "page so that the justification shows on the lines before the last.\n\n"
        "## Heading two\n\n###### Heading six\n\n"
        "> A quotation that is long enough to wrap over more than one line in every template of the exports.\n\n"
        "- zero\n  - one\n    - two\n      - three\n- zero again\n\n"
        "1. first\n2. second\n   1. nested\n\n"
        "```\nint main() {\n    return 0;\n}\n```\n\n"
        "---\n\n"
        "> [!IMPORTANT]\n> Remember this.\n\n"
        "| Left | Centre | Right |\n|:--|:-:|--:|\n| 1 | [two](https://example.com/2) |\n| a | b | c |\n\n"
        "| Character | Role | First seen | Chapters | Notes |\n|---|---|---|--:|---|\n"
        "| Margarethe Vandersloot-Pemberton | The harbour master's stubborn daughter | The Harbour at Dawn "
        "| 1, 4, 7 | Keeps the old map and never lends it to anybody |\n"
        "| Tom | Fisherman | The Nets | 2 | Short |\n\n"
        "![](zembra-image:4)\n\n![](zembra-image:5)\n\n"
        "![Wide alt](zembra-image:2)\n\n![](zembra-image:3 \"WebP, carried as PNG\")\n\n![](zembra-image:99)\n\n"
        "The end.");
    document.sections = {
        ManuscriptSection{.title = QStringLiteral("Blocks"), .level = 1, .text = text, .includeTitle = true,
                          .startsOnNewPage = true},
        ManuscriptSection{.title = QStringLiteral("Hidden title"), .level = 2, .text = QStringLiteral("No title."),
                          .includeTitle = false, .startsOnNewPage = true},
        ManuscriptSection{.title = QStringLiteral(" "), .level = 9, .text = QString(), .includeTitle = true,
                          .startsOnNewPage = false},
        ManuscriptSection{.title = QStringLiteral("Последняя глава"), .level = 0,
                          .text = QStringLiteral("Кириллица и *курсив*."), .includeTitle = true,
                          .startsOnNewPage = true},
    };
    return document;
}

// A short generated book and a chapter of the blocks the outside readers
// have tripped on: a wide table, nested lists and pictures that are small
// (never to be enlarged) and wide (to be fitted to the text width).
void writeFixtureBook(const QString &path)
{
    ProjectDatabase db(path);
    bench::generateBook(db, {.chapters = 2, .scenesPerChapter = 2, .totalWords = 3000, .title = QStringLiteral("Fixture")});
    std::mt19937 random(11);
    const qint64 dot = db.createImage(QStringLiteral("Dot"), QStringLiteral("image/gif"), onePixelGif(),
                                      QByteArray(), 1, 1, std::nullopt, std::nullopt, std::nullopt);
    const qint64 small = db.createImage(QStringLiteral("Small"), QStringLiteral("image/png"),
                                        bench::pictureBytes(random, 300, 200, "PNG"), QByteArray(), 300, 200, std::nullopt,
                                        QStringLiteral("300 by 200 pixels"), std::nullopt);
    const qint64 wide = db.createImage(QStringLiteral("Wide"), QStringLiteral("image/jpeg"),
                                       bench::pictureBytes(random, 2400, 600, "JPEG"), QByteArray(), 2400, 600,
                                       std::nullopt, QStringLiteral("2400 by 600 pixels"), std::nullopt);
    const qint64 chapter = db.createNode(QStringLiteral("Tables, lists and pictures"), BookNodeType::chapter);
    db.createVersion(
        QStringLiteral("A table of five columns with long cells:\n\n"
                       "| Character | Role | First seen | Chapters | Notes |\n|---|---|---|--:|---|\n"
                       "| Margarethe Vandersloot-Pemberton | The harbour master's stubborn daughter | The Harbour at "
                       "Dawn | 1, 4, 7 | Keeps the old map and never lends it to anybody |\n"
                       "| Tom | Fisherman | The Nets | 2 | Short |\n\n"
                       "- First level\n  - Second level\n    - Third level\n  - Second again\n- First again\n\n"
                       "A picture of one pixel:\n\n![](zembra-image:%1)\n\nA picture 300 pixels wide:\n\n"
                       "![](zembra-image:%2)\n\nA picture 2,400 pixels wide:\n\n![](zembra-image:%3)\n\nThe end.")
            .arg(dot)
            .arg(small)
            .arg(wide),
        QStringLiteral("Draft"), chapter);
    db.close();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    try {
        ManuscriptExportService::saveBytes(path, bytes);
        return true;
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return false;
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const bool fixture = argc == 4 && QByteArray(argv[1]) == "--fixture";
    if (argc != 3 && !fixture) {
        std::fprintf(stderr, "usage: export_book [--fixture] BOOK OUTDIR\n");
        return 2;
    }
    const QString bookPath = QFileInfo(QString::fromLocal8Bit(argv[argc - 2])).absoluteFilePath();
    const QDir out(QString::fromLocal8Bit(argv[argc - 1]));
    try {
        if (!QFileInfo::exists(bookPath) && fixture) {
            std::printf("writing the fixture book in %s\n", qPrintable(bookPath));
            writeFixtureBook(bookPath);
        } else if (!QFileInfo::exists(bookPath)) {
            std::printf("generating the 500,000-word book in %s\n", qPrintable(bookPath));
            ProjectDatabase db(bookPath);
            const bench::GeneratedBook book = bench::generateBook(db);
            bench::addBookPictures(db, book);
            db.close();
        }
        ProjectDatabase db(bookPath);
        const ManuscriptExportService service;
        service.exportPublication(out.filePath(QStringLiteral("book")), ManuscriptExportFormat::docx, db, std::nullopt,
                                  ManuscriptTemplate::manuscript);
        service.exportPublication(out.filePath(QStringLiteral("book")), ManuscriptExportFormat::epub, db, std::nullopt,
                                  ManuscriptTemplate::classic);
        service.exportPublication(out.filePath(QStringLiteral("book")), ManuscriptExportFormat::pdf, db, std::nullopt,
                                  ManuscriptTemplate::manuscript);

        // The words a reader of the exports must find, in order. Those of
        // tables are left out: where a row's cells wrap, a reader gives the
        // row's lines across the cells, not one cell after the other.
        const ManuscriptDocument document = ManuscriptExchange::fromProject(db, db.path(), std::nullopt);
        static const QRegularExpression word(QStringLiteral("\\w+"), QRegularExpression::UseUnicodePropertiesOption);
        static const QRegularExpression tableRow(QStringLiteral("^[ \\t]*\\|.*$\\n?"),
                                                 QRegularExpression::MultilineOption);
        QByteArray words;
        for (const ManuscriptSection &section : document.sections) {
            const QString text = (section.includeTitle ? section.title + u'\n' : QString())
                                 + ManuscriptFormatting::toPlainText(QString(section.text).remove(tableRow));
            for (auto it = word.globalMatch(text); it.hasNext();)
                words += it.next().captured().toUtf8() + '\n';
        }
        if (!writeFile(out.filePath(QStringLiteral("book.words")), words))
            return 1;

        const auto &paths = ManuscriptExportService::fontAssetPaths();
        std::array<QByteArray, ManuscriptExportService::fontCount> fonts;
        for (size_t face = 0; face < fonts.size(); ++face)
            fonts[face] = ManuscriptExportService::loadResourceAsset(paths[face]);
        if (!writeFile(out.filePath(QStringLiteral("book-one-thread.pdf")),
                       ManuscriptExchange::exportPdf(document, fonts[0], fonts[1], fonts[2], fonts[3], fonts[4],
                                                     ManuscriptTemplate::manuscript, ManuscriptPageSize::a4, {}, 1)))
            return 1;

        const ManuscriptDocument sample = sampler();
        for (const ManuscriptTemplate manuscriptTemplate :
             {ManuscriptTemplate::manuscript, ManuscriptTemplate::classic, ManuscriptTemplate::compact}) {
            const QString base = out.filePath(QStringLiteral("sampler-") + enumName(manuscriptTemplate));
            if (!writeFile(base + QStringLiteral(".docx"), ManuscriptExchange::exportDocx(sample, manuscriptTemplate))
                || !writeFile(base + QStringLiteral(".epub"), ManuscriptExchange::exportEpub(sample, manuscriptTemplate))
                || !writeFile(base + QStringLiteral(".pdf"),
                              ManuscriptExchange::exportPdf(sample, fonts[0], fonts[1], fonts[2], fonts[3], fonts[4],
                                                            manuscriptTemplate))
                || !writeFile(base + QStringLiteral("-a5.pdf"),
                              ManuscriptExchange::exportPdf(sample, fonts[0], fonts[1], fonts[2], fonts[3], fonts[4],
                                                            manuscriptTemplate, ManuscriptPageSize::a5)))
                return 1;
        }
    } catch (const std::exception &error) {
        std::fprintf(stderr, "export failed: %s\n", error.what());
        return 1;
    }
    return 0;
}
