#pragma once

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QThreadPool>

namespace zembra {

// Decodes the pictures of cards and fits them to the size a card shows them
// at, on a thread of its own, so that neither a pan nor a zoom waits for a
// picture: the canvas draws a card without it meanwhile and again once it
// arrives. Of its own rather than the background jobs' pool, where a long
// export would hold the pictures back; one thread, at a lower priority than
// the interface's.
class IdeaMapThumbnailLoader : public QObject
{
    Q_OBJECT
public:
    // One picture asked for and, once arrived, fitted.
    struct Picture
    {
        qint64 imageId = 0;
        // The stored thumbnail, and its decoded image when the painter kept
        // one from an earlier size (none: decoded here).
        QByteArray bytes;
        QImage decoded;
        // Device pixels, and the radius of the rounded corners in them.
        QSize size;
        double radius = 0;
        // Null when the bytes are no picture.
        QImage fitted;
    };

    explicit IdeaMapThumbnailLoader(QObject *parent = nullptr);
    // Waits for the picture being fitted, if any; the others are dropped.
    ~IdeaMapThumbnailLoader() override;

    void request(Picture picture);

signals:
    // On the thread that owns the loader.
    void arrived(const zembra::IdeaMapThumbnailLoader::Picture &picture);

private:
    QThreadPool m_pool;
};

} // namespace zembra

Q_DECLARE_METATYPE(zembra::IdeaMapThumbnailLoader::Picture)
