// The fonts the App draws and embeds are compiled into it.
#include <QFile>
#include <QFontDatabase>
#include <gtest/gtest.h>

TEST(FontResources, everyFaceLoads)
{
    // The resources register themselves when the App library loads; naming
    // them here links the library into this program.
    Q_INIT_RESOURCE(fonts);
    for (const char *name : {"NotoSans-Regular.ttf", "NotoSans-Bold.ttf", "NotoSans-Italic.ttf", "NotoSans-BoldItalic.ttf",
                             "NotoSansSymbols2-Regular.ttf", "MaterialIcons-Regular.ttf"}) {
        const QString path = QStringLiteral(":/fonts/") + QString::fromLatin1(name);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name;
        const int id = QFontDatabase::addApplicationFontFromData(file.readAll());
        EXPECT_GE(id, 0) << name;
        EXPECT_FALSE(QFontDatabase::applicationFontFamilies(id).isEmpty()) << name;
    }
    EXPECT_TRUE(QFile::exists(QStringLiteral(":/fonts/NotoSans-LICENSE.txt")));
    EXPECT_TRUE(QFile::exists(QStringLiteral(":/fonts/MaterialIcons-LICENSE.txt")));
}
