/*
 * Fills a new project with painted pictures and one chapter that links to some of them. Each row
 * of the table is painted, encoded as JPEG, run through the image processor and stored; the id
 * this returns goes into the chapter's Markdown. The chapter's text is saved last, once the links
 * are complete. keepAlive() then ties the project's lifetime to the object that shows it.
 */
#include "sample_media_project.h"

#include "features/media/book_image_processor.h"

#include <QBuffer>
#include <QDir>
#include <QImageWriter>
#include <QLinearGradient>
#include <QObject>
#include <QPainter>
#include <QPainterPath>

namespace zembra::screens {

namespace {

struct SamplePicture {
    const char *english;
    const char *russian;
    int width;
    int height;
    // The base for the picture's colours, in degrees; paintPicture() derives the others from it.
    int hue;
    const char *rights; // null: not given
    // How many links to the picture the chapter's text gets; 0 leaves it unused.
    int uses;
    bool cover;
};

// The rows differ on purpose in what they cover: one cover, rights that are missing (null) or only
// spaces, upright, wide and square shapes, and pictures linked from 0 to 4 times.
const SamplePicture samplePictures[] = {
    {"Harbour at dawn", "Гавань на рассвете", 1800, 2700, 28, "Photo: the author", 0, true},
    {"Lighthouse", "Маяк", 2480, 3508, 200, "CC BY 4.0, M. Keller", 2, false},
    {"Map of the valley", "Карта долины", 3000, 2000, 95, "Drawn by the author", 1, false},
    {"Old town square", "Старая площадь", 1024, 768, 10, nullptr, 0, false},
    {"Letter from Anna", "Письмо Анны", 1600, 2200, 45, "Family archive", 3, false},
    {"Storm over the bay", "Шторм над заливом", 4000, 1199, 220, "Public domain", 0, false},
    {"Train station", "Вокзал", 2000, 1500, 260, nullptr, 1, false},
    {"Garden in June", "Сад в июне", 1199, 1600, 120, "Photo: the author", 0, false},
    {"Family tree", "Родословное древо", 2400, 1800, 170, "Drawn by the author", 0, false},
    {"Winter road", "Зимняя дорога", 800, 600, 190, "   ", 0, false},
    {"Chapter ornament", "Виньетка главы", 1200, 1200, 300, "Own design", 4, false},
    {"Author portrait", "Портрет автора", 1500, 2000, 340, nullptr, 0, false},
};

// A small landscape: sky, sun and two hills in the picture's own hue, at an
// eighth of the stated size.
QImage paintPicture(const SamplePicture &sample)
{
    // 2480 by 3508 is painted as 310 by 438. The lower limit of 60 would only matter for a side
    // under 480.
    const int width = std::max(60, sample.width / 8);
    const int height = std::max(60, sample.height / 8);
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, height);
    sky.setColorAt(0, QColor::fromHsv(sample.hue, 90, 235));
    // The remainder keeps the hue within 0 to 359, as fromHsv() requires: 340 + 30 gives 10. The
    // sun takes the opposite hue.
    sky.setColorAt(1, QColor::fromHsv((sample.hue + 30) % 360, 40, 250));
    painter.fillRect(image.rect(), sky);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromHsv((sample.hue + 180) % 360, 120, 250));
    const int sun = std::min(width, height) / 5;
    painter.drawEllipse(QPoint(width * 2 / 3, height / 3), sun, sun);
    QPainterPath far;
    far.moveTo(0, height * 0.7);
    far.cubicTo(width * 0.3, height * 0.5, width * 0.6, height * 0.8, width, height * 0.6);
    far.lineTo(width, height);
    far.lineTo(0, height);
    painter.setBrush(QColor::fromHsv(sample.hue, 110, 150));
    painter.drawPath(far);
    // Drawn after the far hill and darker, so it overlaps it as the nearer one.
    QPainterPath near;
    near.moveTo(0, height * 0.85);
    near.cubicTo(width * 0.4, height * 0.7, width * 0.7, height * 0.95, width, height * 0.8);
    near.lineTo(width, height);
    near.lineTo(0, height);
    painter.setBrush(QColor::fromHsv(sample.hue, 140, 95));
    painter.drawPath(near);
    painter.end();
    return image;
}

// Encodes in memory, because the image processor is given the bytes of a file and not an image.
QByteArray jpeg(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(90);
    writer.write(image);
    return bytes;
}

} // namespace

std::shared_ptr<ProjectDatabase> sampleMediaProject(const QString &folder, bool russian)
{
    auto project = std::make_shared<ProjectDatabase>(QDir(folder).filePath(QStringLiteral("sample.zembra")));
    const qint64 chapter = project->createNode(
        russian ? QStringLiteral("Глава первая") : QStringLiteral("Chapter one"), BookNodeType::chapter);
    QString text = QStringLiteral("The harbour woke slowly.\n\n");
    // Oldest first, so the store's newest-first order follows the table.
    for (auto it = std::rbegin(samplePictures); it != std::rend(samplePictures); ++it) {
        const SamplePicture &sample = *it;
        const QString name = QString::fromUtf8(russian ? sample.russian : sample.english);
        // Painted small for speed; the cards report the stated size, as a
        // camera's picture would have it.
        const PreparedBookImage prepared =
            BookImageProcessor::prepare(jpeg(paintPicture(sample)), QStringLiteral("sample.jpg"));
        const qint64 id = project->createImage(
            name, prepared.mimeType, prepared.bytes, prepared.thumbnailBytes, sample.width, sample.height,
            std::nullopt, std::nullopt,
            sample.rights ? std::optional<QString>(QString::fromUtf8(sample.rights)) : std::nullopt, sample.cover);
        // Repeats the link as a paragraph of its own, once for each use: "Letter from Anna"
        // appears three times with the same id.
        for (int i = 0; i < sample.uses; ++i)
            text += QStringLiteral("![%1](zembra-image:%2)\n\n").arg(name).arg(id);
    }
    project->createVersion(text, QStringLiteral("Draft 1"), chapter);
    return project;
}

// The empty lambda matters for its capture: the connection holds a share of the project until the
// owner is destroyed. By then the destructors of the owner's derived classes have run, so they can
// still use the database.
void keepAlive(QObject *owner, std::shared_ptr<ProjectDatabase> project)
{
    QObject::connect(owner, &QObject::destroyed, [project] {});
}

} // namespace zembra::screens
