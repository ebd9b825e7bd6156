#pragma once

#include "data/records/image_records.h"

#include <QAbstractButton>
#include <QImage>

namespace zembra {

// One image of the picker: its thumbnail covering the picture area and its
// name below in at most two lines. Clicking it chooses the image.
class ImagePickerTile : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr int maxWidth = 220;
    static constexpr int fixedHeight = 220;
    static constexpr int padding = 8;
    static constexpr int cornerRadius = 12;
    static constexpr int nameLines = 2;

    explicit ImagePickerTile(const BookImageAsset &image, QWidget *parent = nullptr);

    qint64 imageId() const { return _imageId; }
    // The name as drawn for a width: at most two lines, the second cut with
    // an ellipsis when the name is longer.
    QStringList nameLinesFor(int width) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qint64 _imageId;
    QString _name;
    QImage _thumbnail;
};

} // namespace zembra
