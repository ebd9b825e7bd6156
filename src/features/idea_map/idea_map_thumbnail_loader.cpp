#include "features/idea_map/idea_map_thumbnail_loader.h"

#include "features/idea_map/idea_map_painter.h"
#include "jobs/background_job_gate.h"

#include <QMetaObject>
#include <QThread>
#include <exception>

namespace zembra {

IdeaMapThumbnailLoader::IdeaMapThumbnailLoader(QObject *parent) : QObject(parent)
{
    m_pool.setMaxThreadCount(1);
    m_pool.setThreadPriority(QThread::LowPriority);
}

IdeaMapThumbnailLoader::~IdeaMapThumbnailLoader()
{
    // A picture on its way posts to this object: none may be left running
    // once it goes (the posts already made go with it).
    m_pool.clear();
    m_pool.waitForDone();
}

void IdeaMapThumbnailLoader::request(Picture picture)
{
    m_pool.start([this, picture = std::move(picture)]() mutable {
        passBackgroundJobGate();
        try {
            if (picture.decoded.isNull())
                picture.decoded = QImage::fromData(picture.bytes);
            if (!picture.decoded.isNull())
                picture.fitted = IdeaMapPainter::fitThumbnail(picture.decoded, picture.size, picture.radius);
        } catch (const std::exception &) {
            // Out of memory for one picture: the card shows it as broken.
            picture.decoded = QImage();
            picture.fitted = QImage();
        }
        QMetaObject::invokeMethod(
            this, [this, picture = std::move(picture)] { emit arrived(picture); }, Qt::QueuedConnection);
    });
}

} // namespace zembra
