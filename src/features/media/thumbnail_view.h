#pragma once

#include "theme/color_scheme.h"

#include <QImage>
#include <QWidget>

class QPainter;

namespace zembra {

// A stored thumbnail drawn inside a rounded area on a neutral background:
// whole inside the area (fit) or covering it, cropped (fill).
class ThumbnailView : public QWidget
{
    Q_OBJECT
public:
    enum class Scaling { fit, fill };
    static constexpr int cornerRadius = 8;

    explicit ThumbnailView(Scaling scaling, QWidget *parent = nullptr);

    // The stored thumbnail's bytes (a JPEG); undecodable bytes show the
    // background alone.
    void setThumbnail(const QByteArray &bytes);
    const QImage &image() const { return _image; }

    // Draws an image into a rounded area of a painter; shared with the tiles
    // that paint themselves.
    static void paintThumbnail(QPainter &painter, const QRectF &area, const QImage &image, Scaling scaling,
                               ColorRole background, qreal radius);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Scaling _scaling;
    QImage _image;
};

} // namespace zembra
