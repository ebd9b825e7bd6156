/*
 * Checks how ManuscriptExportService names, writes and protects files on disk. The name helpers
 * are static and are tested with plain strings, without a database. The other tests export a book
 * of one chapter into a temporary directory and read the files back, using the path the service
 * returns, since it may add an extension to the one requested. Failures are provoked through a
 * substitute asset loader, an unknown node id and a missing folder, and an existing file must
 * survive a failed export.
 */
#include "data/exchange/manuscript_export_service.h"
#include "data/store/project_database.h"
#include "data/util/errors.h"
#include "export_test_support.h"
#include "support/expect_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace zembra::testing {
namespace {

// A file that does not open is recorded as a failure without stopping the test, and the result is
// then empty. ASSERT_TRUE is not possible here because it needs a function returning void.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

TEST(ManuscriptExportServiceTest, FileNameHelpers)
{
    using S = ManuscriptExportService;
    // The extension is compared without regard to case and its spelling is kept. A different
    // extension is not replaced but followed by the right one, a name that is nothing but ".docx"
    // counts as having none, and dots in folder names are ignored.
    const std::pair<QString, QString> extensions[] = {
        {S::ensureExtension(QStringLiteral("/b/novel"), QStringLiteral("docx")), "/b/novel.docx"},
        {S::ensureExtension(QStringLiteral("/b/novel.DOCX"), QStringLiteral("docx")), "/b/novel.DOCX"},
        {S::ensureExtension(QStringLiteral("/b/notes.txt"), QStringLiteral("md")), "/b/notes.txt.md"},
        {S::ensureExtension(QStringLiteral("/b/.docx"), QStringLiteral("docx")), "/b/.docx.docx"},
        {S::ensureExtension(QStringLiteral("/b.docx/novel"), QStringLiteral("docx")), "/b.docx/novel.docx"},
        {S::ensureExtension(QStringLiteral("/books/novel.PDF"), QStringLiteral("pdf")), "/books/novel.PDF"},
        {S::ensureProjectExtension(QStringLiteral("/b/Book")), "/b/Book.zembra"},
        {S::ensureProjectExtension(QStringLiteral("/b/Book.ZEMBRA")), "/b/Book.ZEMBRA"},
    };
    for (const auto &[actual, expected] : extensions)
        EXPECT_EQ(actual, expected);

    // Forbidden characters and white space become "_", runs shrink to one and the ends are
    // stripped: in "A/B: c?" the slash gives one "_", the colon and space together another, and
    // the one from "?" falls away. If nothing remains, the name is "untitled_book". Dots and
    // hyphens stay.
    const std::pair<QString, QString> names[] = {
        {QStringLiteral("  A/B: c?  "), "A_B_c"},
        {QStringLiteral("***"), "untitled_book"},
        {QStringLiteral("  "), "untitled_book"},
        {QStringLiteral("__Draft__ one"), "Draft_one"},
        {QStringLiteral("Война и мир"), "Война_и_мир"},
        {QStringLiteral("Part 1: The End?"), "Part_1_The_End"},
        {QStringLiteral("a\u00A0b\u3000c.v2-final"), "a_b_c.v2-final"},
    };
    for (const auto &[name, expected] : names)
        EXPECT_EQ(S::safeFileName(name), expected) << name.toStdString();

    // Control characters go; a NUL would cut the name short in the system.
    EXPECT_EQ(S::safeFileName(QStringLiteral("Bo") + QChar(0) + QStringLiteral("ok\x01\x7F ..")), "Book_..");
    // With the separators replaced, the result is a single file name that can no longer lead to
    // another folder.
    EXPECT_EQ(S::safeFileName(QStringLiteral("../../etc/passwd")), ".._.._etc_passwd");
    // At most 200 UTF-8 bytes, cut between whole characters: "я" takes two
    // bytes, the emoji four (two UTF-16 units).
    EXPECT_EQ(S::safeFileName(QString(250, u'a')), QString(200, u'a'));
    // 150 letters take 300 bytes, so 100 of them remain.
    EXPECT_EQ(S::safeFileName(QString(150, u'я')).toUtf8().size(), 200);
    QString emoji;
    for (int i = 0; i < 60; ++i)
        emoji += QString::fromUtf8("\xF0\x9F\x93\x96");
    // 60 emoji take 240 bytes; the limit leaves exactly 50, which are 100 UTF-16 units.
    const QString cut = S::safeFileName(emoji);
    EXPECT_EQ(cut.toUtf8().size(), 200);
    // A high surrogate at the end would be half a character.
    EXPECT_FALSE(cut.back().isHighSurrogate());
    // A cut that ends on "_" leaves no "_" at the end.
    EXPECT_EQ(S::safeFileName(QString(199, u'b') + QStringLiteral(" tail")), QString(199, u'b'));
}

class ExportServiceFileTest : public ::testing::Test
{
protected:
    // The database lies in the directory the exports go to, so it is one of the four files counted
    // after three publications. The bold mark in the text makes the Markdown and plain exports
    // differ.
    ExportServiceFileTest() : db(dir.filePath(QStringLiteral("book.zembra")))
    {
        db.initializeProject(QStringLiteral("Book"), QStringLiteral("en"));
        const qint64 chapter = db.createNode(QStringLiteral("Глава"), BookNodeType::chapter);
        db.createVersion(QStringLiteral("Text **here**."), QStringLiteral("Draft"), chapter);
    }

    QTemporaryDir dir;
    ProjectDatabase db;
};

TEST_F(ExportServiceFileTest, PublicationsAreWrittenUnderTheFormatsExtension)
{
    const ManuscriptExportService service;
    for (const ManuscriptExportFormat format :
         {ManuscriptExportFormat::docx, ManuscriptExportFormat::epub, ManuscriptExportFormat::pdf}) {
        const QString written = service.exportPublication(dir.filePath(QStringLiteral("out")), format, db, std::nullopt,
                                                          ManuscriptTemplate::classic);
        EXPECT_EQ(written, dir.filePath(QStringLiteral("out.")) + enumName(format));
        const QByteArray bytes = readFile(written);
        // DOCX and EPUB files are ZIP archives, so opening them as one and finding entries is
        // enough here.
        if (format == ManuscriptExportFormat::pdf)
            EXPECT_TRUE(bytes.startsWith("%PDF-"));
        else
            EXPECT_FALSE(readZip(bytes).empty());
    }
    // No temporary file is left behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 4);
}

TEST_F(ExportServiceFileTest, TextExportWritesExactlyTheBuiltText)
{
    const ManuscriptExportService service;
    const QString markdown = service.exportText(dir.filePath(QStringLiteral("book")), true, db, std::nullopt);
    EXPECT_EQ(markdown, dir.filePath(QStringLiteral("book.md")));
    EXPECT_EQ(readFile(markdown), db.buildExportText(true, std::nullopt).toUtf8());
    EXPECT_FALSE(readFile(markdown).startsWith("\xEF\xBB\xBF"));
    const QString plain = service.exportText(dir.filePath(QStringLiteral("book.TXT")), false, db, std::nullopt);
    EXPECT_EQ(plain, dir.filePath(QStringLiteral("book.TXT")));
    // The plain text drops the bold marks, and the form feed between the book title and the
    // chapter is the page break.
    EXPECT_EQ(readFile(plain), QStringLiteral("Book\n\n\f\n\nГлава\n\nText here.").toUtf8()); // a chapter starts a page
}

TEST_F(ExportServiceFileTest, FailuresLeaveTheDestinationUntouched)
{
    const QString target = dir.filePath(QStringLiteral("keep.pdf"));
    {
        // The inner scope closes the file, so "old" is on disk before the export starts.
        QFile existing(target);
        ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
        existing.write("old");
    }
    // Declared before the service, whose loader keeps a reference to it.
    std::vector<QString> asked;
    // Each path is noted before the loader can throw, so the failing one is in the list too. Other
    // faces come from the real resources.
    const ManuscriptExportService missingFont([&](const QString &path) -> QByteArray {
        asked.push_back(path);
        if (path.endsWith(QLatin1String("Italic.ttf")))
            throw StateError(QStringLiteral("The asset %1 could not be loaded.").arg(path));
        return ManuscriptExportService::loadResourceAsset(path);
    });
    expectError<StateError>(
        [&] { missingFont.exportPublication(target, ManuscriptExportFormat::pdf, db, std::nullopt, ManuscriptTemplate::manuscript); },
        QStringLiteral("The asset assets/fonts/NotoSans-Italic.ttf could not be loaded."));
    // The list ends at the face that failed: loading stops there and the remaining faces are not
    // requested.
    EXPECT_EQ(asked, (std::vector<QString>{"assets/fonts/NotoSans-Regular.ttf", "assets/fonts/NotoSans-Bold.ttf",
                                           "assets/fonts/NotoSans-Italic.ttf"}));
    EXPECT_EQ(readFile(target), "old");

    // A scope error reaches the caller before anything is written.
    const ManuscriptExportService service;
    expectError<StateError>(
        [&] { service.exportPublication(target, ManuscriptExportFormat::docx, db, 4242, ManuscriptTemplate::manuscript); },
        QStringLiteral("The selected structure item no longer exists."));
    // The target ends in ".pdf", so a DOCX export would have been written to keep.pdf.docx.
    EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral(".docx")));

    // A folder that cannot be written to.
    EXPECT_THROW(ManuscriptExportService::saveBytes(dir.filePath(QStringLiteral("missing/dir/file.txt")), "x"), StateError);
    expectError<StateError>([] { ManuscriptExportService::loadResourceAsset(QStringLiteral("assets/fonts/None.ttf")); },
                            QStringLiteral("The asset assets/fonts/None.ttf could not be loaded."));
}

} // namespace
} // namespace zembra::testing
