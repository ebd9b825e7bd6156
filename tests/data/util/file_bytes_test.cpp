#include "data/util/file_bytes.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zembra {
namespace {

// A file is read whole when it keeps to the bound, and one byte past the
// bound when it does not, from wherever the file was left; large files (read
// into huge pages) as small ones.
TEST(FileBytesTest, ReadsTheWholeFileOrOneBytePastTheBound)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QByteArray large(5 * 1024 * 1024 + 7, '\0');
    for (qsizetype i = 0; i < large.size(); ++i)
        large[i] = char(i * 131 % 251);
    struct Case
    {
        const char *name;
        QByteArray content;
        qsizetype bound;
        qint64 start;
        QByteArray expected;
    };
    const Case cases[] = {
        {"empty", QByteArray(), 10, 0, QByteArray()},
        {"small, within the bound", "idea map", 10, 0, "idea map"},
        {"exactly the bound", "idea map", 8, 0, "idea map"},
        {"past the bound", "idea map!", 5, 0, "idea m"},
        {"large, within the bound", large, large.size(), 0, large},
        {"large, past the bound", large, 4 * 1024 * 1024, 0, large.left(4 * 1024 * 1024 + 1)},
        {"large, from the middle", large, large.size(), 1000, large.mid(1000)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        {
            QFile out(path);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            ASSERT_EQ(out.write(c.content), c.content.size());
        }
        QFile in(path);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        ASSERT_TRUE(in.seek(c.start));
        const QByteArray read = readFileBytes(in, c.bound);
        EXPECT_EQ(read.size(), c.expected.size());
        EXPECT_TRUE(read == c.expected) << "the bytes differ";
    }
}

} // namespace
} // namespace zembra
