#pragma once

// Pictures for the generated book: a cover and a number of photographs (JPEG)
// and drawings (PNG), each shown once in a scene, so that exports carry
// images of realistic sizes. Header-only; used by the export benchmark and the
// export check program.

#include "book_generator.h"

#include "data/store/project_database.h"

#include <QBuffer>
#include <QImage>

#include <algorithm>
#include <random>

namespace zembra::bench {

// A gradient with noise, so the encoded sizes are those of photographs rather
// than of flat colour.
inline QByteArray pictureBytes(std::mt19937 &random, int width, int height, const char *format)
{
    QImage image(width, height, QImage::Format_RGB32);
    std::uniform_int_distribution<int> noise(-24, 24);
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int n = noise(random);
            line[x] = qRgb(std::clamp(x * 255 / width + n, 0, 255), std::clamp(y * 255 / height + n, 0, 255),
                           std::clamp(128 + n, 0, 255));
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 85);
    return bytes;
}

// Adds the cover and `count` pictures to the generated book, each referenced at
// the end of one scene spread evenly through the book.
inline void addBookPictures(ProjectDatabase &db, const GeneratedBook &book, int count = 24)
{
    std::mt19937 random(7);
    db.createImage(QStringLiteral("Cover"), QStringLiteral("image/jpeg"), pictureBytes(random, 1240, 1754, "JPEG"),
                   QByteArray(), 1240, 1754, QStringLiteral("The cover"), std::nullopt, std::nullopt, true);
    for (int i = 0; i < count; ++i) {
        const bool png = i % 6 == 5;
        const int width = png ? 800 : 1600, height = png ? 600 : 1200;
        const qint64 id = db.createImage(QStringLiteral("Picture %1").arg(i + 1),
                                         png ? QStringLiteral("image/png") : QStringLiteral("image/jpeg"),
                                         pictureBytes(random, width, height, png ? "PNG" : "JPEG"), QByteArray(), width,
                                         height, std::nullopt, QStringLiteral("Picture %1").arg(i + 1), std::nullopt);
        const size_t scene = size_t(i) * book.sceneIds.size() / size_t(count);
        const qint64 version = book.sceneVersionIds[scene];
        db.updateVersionContent(db.getVersion(version)->content + QStringLiteral("\n\n![](zembra-image:%1)").arg(id),
                                version);
    }
}

} // namespace zembra::bench
