#pragma once

#include <QWidget>

class QLabel;

namespace zembra {

// What the media library shows while the book has no image: a large
// photo-library sign above a translated invitation, centred.
class MediaEmptyState : public QWidget
{
    Q_OBJECT
public:
    static constexpr int iconSize = 52;

    explicit MediaEmptyState(QWidget *parent = nullptr);

private:
    void renderIcon();

    QLabel *_icon = nullptr;
};

} // namespace zembra
