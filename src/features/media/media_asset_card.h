#pragma once

#include "data/records/image_records.h"

#include <QFrame>

class QLabel;

namespace zembra {

class IconButton;
class ThumbnailView;

// One image of the media library: its thumbnail (with a "Cover" chip on the
// cover), its name with the edit, cover and delete buttons, and a wrapping
// row of its pixel size, print size, uses and warnings.
class MediaAssetCard : public QFrame
{
    Q_OBJECT
public:
    static constexpr int maxWidth = 300;
    static constexpr int fixedHeight = 330;
    static constexpr int padding = 10;
    static constexpr int cornerRadius = 12;
    static constexpr int infoIconSize = 18;

    MediaAssetCard(const BookImageAsset &image, qint64 usageCount, QWidget *parent = nullptr);

    qint64 imageId() const { return _imageId; }

signals:
    void editRequested();
    void coverToggleRequested();
    void deleteRequested();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void renderIcons();

    qint64 _imageId;
    QLabel *_coverIcon = nullptr;
    QLabel *_smallWarning = nullptr;
    QLabel *_rightsWarning = nullptr;
};

} // namespace zembra
