#include "platform/canonical_path.h"
#include "platform/url_opener.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zembra {
namespace {

TEST(UrlOpener, OpensOnlyWebAddressesAndLocalFiles)
{
    const struct {
        const char *url;
        bool allowed;
    } cases[] = {
        {"https://example.org/downloads/zembra.deb", true},
        {"HTTP://example.org/", true},
        {"file:///tmp/report.pdf", true},
        {"https://", false},
        {"javascript:alert(1)", false},
        {"ftp://example.org/file", false},
        {"x-scheme-handler:run", false},
        {"", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(UrlOpener::isAllowed(QUrl(QString::fromUtf8(c.url))), c.allowed);
    }
}

TEST(CanonicalPath, ResolvesRelativePartsAndLinks)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString real = QDir(dir.path()).canonicalPath();
    QDir(real).mkdir(QStringLiteral("books"));
    QFile file(real + QStringLiteral("/books/Novel.zembra"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    ASSERT_TRUE(QFile::link(real + QStringLiteral("/books"), real + QStringLiteral("/link")));

    EXPECT_EQ(canonicalFilePath(real + QStringLiteral("/link/../books/./Novel.zembra")),
              real + QStringLiteral("/books/Novel.zembra"));
    EXPECT_EQ(canonicalFilePath(real + QStringLiteral("/link/Novel.zembra")),
              real + QStringLiteral("/books/Novel.zembra"));
    // A file still to be written: the folder is resolved, the name kept.
    EXPECT_EQ(canonicalFilePath(real + QStringLiteral("/link/New.zembra")), real + QStringLiteral("/books/New.zembra"));
    EXPECT_TRUE(canonicalFilePath(QString()).isEmpty());
    EXPECT_TRUE(QDir::isAbsolutePath(canonicalFilePath(QStringLiteral("relative.zembra"))));
}

} // namespace
} // namespace zembra
