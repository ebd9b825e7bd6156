// Idea map files full of picture bombs: the analysis and the import refuse
// them from the headers, before a pixel is decoded (shown by the peak of
// memory, which grows by a small part of what one picture's pixels would
// take), each run in a process of its own; a file of large but acceptable
// pictures still imports within a bounded peak.
#include "features/idea_map/idea_map_exchange_service.h"

#include "data/store/project_database.h"
#include "data/util/errors.h"
#include "features/media/picture_bombs.h"
#include "support/measured_child.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>

using namespace zembra;
using namespace zembra::test;
using Json = nlohmann::ordered_json;

namespace {

const QString kImportRole = QStringLiteral("import-idea-map");

// Arguments: the idea map file, then "analyze" or "import".
const bool registered = registerChildRole(kImportRole, [](const QStringList &arguments) {
    QFile file(arguments.value(0));
    QTemporaryDir dir;
    if (!file.open(QIODevice::ReadOnly) || !dir.isValid())
        return 2;
    const QByteArray bytes = file.readAll();
    ProjectDatabase project(dir.filePath(QStringLiteral("book.zembra")));
    const IdeaMapExchangeService service;
    return measureInChild([&] {
        try {
            if (arguments.value(1) == QLatin1String("analyze")) {
                std::printf("images %lld\n", static_cast<long long>(service.analyze(bytes, {}, {}).images));
            } else {
                service.importJson(bytes, IdeaMapImportMode::newBoard, {}, {}, project, 0);
                std::printf("images %zu\n", project.listImages().size());
            }
            return 0;
        } catch (const FormatError &error) {
            std::printf("refused: %s\n", error.what());
            return 10;
        }
    });
});

// A file of one card per picture, each picture a different PNG of zeros.
QByteArray fileOfPictures(int count, quint32 side)
{
    Json cards = Json::array();
    Json images = Json::array();
    for (int i = 0; i < count; ++i) {
        cards.push_back(Json{{"id", i}, {"x", 0.0}, {"y", 0.0}, {"width", 100.0}, {"height", 100.0}, {"imageId", i}});
        // Different sizes make different bytes: nothing is reused.
        const QByteArray png = pngBomb(side - quint32(i), side, i % 2 == 0 ? 6 : 2);
        images.push_back(Json{{"id", i}, {"name", "p" + std::to_string(i) + ".png"},
                              {"data", png.toBase64().toStdString()}});
    }
    Json file = Json::object();
    file["format"] = "zembra-idea-map-v3";
    file["board"] = Json{{"title", "Pictures"}};
    file["cards"] = std::move(cards);
    file["images"] = std::move(images);
    return QByteArray::fromStdString(file.dump());
}

// Reading the file takes some tens of megabytes; one of the refused pictures
// decoded takes 190 MB or more.
constexpr double kRefusedGrowthMb = 96;
constexpr double kImportedGrowthMb = 600;

TEST(IdeaMapPictureBombs, areRefusedFromTheirHeadersBeforeDecodingOrImportedWithinMemory)
{
    const QString tooLarge = QStringLiteral("refused: An imported image is too large.");
    const QString tooMuch = QStringLiteral("refused: The images of the idea map file are too large to import.");
    const struct {
        const char *label;
        QByteArray file;
        const char *step;
        QString expected;
    } cases[] = {
        {"six 8192 x 8192 bombs, analysed", fileOfPictures(6, 8192), "analyze", tooLarge},
        {"six 8192 x 8192 bombs, imported", fileOfPictures(6, 8192), "import", tooLarge},
        {"six 7000 x 7000 pictures, analysed", fileOfPictures(6, 7000), "analyze", QStringLiteral("images 6")},
        {"six 7000 x 7000 pictures, imported", fileOfPictures(6, 7000), "import", tooMuch},
        {"six 4000 x 4000 pictures, imported", fileOfPictures(6, 4000), "import", QStringLiteral("images 6")},
    };
    for (const auto &c : cases) {
        const auto measured = runMeasuredChildOn(c.file, kImportRole, {QString::fromLatin1(c.step)}, kHangBoundMs);
        ASSERT_TRUE(measured.measured) << c.label << ": " << measured.output.toStdString();
        EXPECT_TRUE(measured.output.contains(c.expected)) << c.label << ": " << measured.output.toStdString();
        const bool refused = c.expected.startsWith(QStringLiteral("refused: "));
        EXPECT_LT(measured.peakGrowthMb, refused ? kRefusedGrowthMb : kImportedGrowthMb) << c.label;
        std::printf("%s: %.2f s (%.2f s of processor time), %.0f MB\n", c.label, measured.seconds,
                    measured.processorSeconds, measured.peakGrowthMb);
    }
}

} // namespace
