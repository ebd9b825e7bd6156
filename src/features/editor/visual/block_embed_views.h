#pragma once

#include "data/records/image_records.h"
#include "features/editor/rich/rich_document.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QRectF>
#include <QTextObjectInterface>

#include <functional>
#include <optional>

namespace zembra {

class ProjectImagesRepository;

// The colours and fonts the embed views draw with.
struct BlockEmbedLook
{
    QColor text;
    QColor muted;
    QColor primary;
    QColor outline;
    QColor surface;
    QColor raisedSurface;
    QFont bodyFont;
};

// Draws the four block embeds inside the editor's document (image, table,
// important callout, divider) and gives the text that stands for each when a
// selection is copied as plain text. One handler serves every embed type; it
// is registered with the document layout for the embed object type.
class BlockEmbedViews : public QObject, public QTextObjectInterface
{
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)

public:
    // Layout constants of the views, in logical pixels.
    static constexpr double kImportantMargin = 8;
    static constexpr double kImportantPaddingX = 16;
    static constexpr double kImportantPaddingY = 14;
    static constexpr double kImportantBorder = 4;
    static constexpr double kImportantIconSize = 20;
    static constexpr double kImportantIconGap = 10;
    static constexpr double kImageSpace = 12;
    static constexpr double kImageMaxHeight = 520;
    static constexpr double kImageMissingHeight = 96;
    static constexpr double kImageCaptionGap = 8;
    static constexpr double kDividerSpace = 12;
    static constexpr double kTableSpace = 10;
    static constexpr double kTableCellPaddingX = 10;
    static constexpr double kTableCellPaddingY = 9;
    static constexpr double kTableCellMinWidth = 120;
    static constexpr double kTableCellMaxWidth = 280;
    static constexpr double kEditButtonSize = 26;

    explicit BlockEmbedViews(QObject *parent = nullptr);

    void setLook(const BlockEmbedLook &look) { _look = look; }
    void setImages(ProjectImagesRepository *images);
    void setReadOnly(bool readOnly) { _readOnly = readOnly; }
    // The width the views may take (the text width of the document).
    void setAvailableWidth(double width) { _width = width; }

    QSizeF intrinsicSize(QTextDocument *doc, int posInDocument, const QTextFormat &format) override;
    void drawObject(QPainter *painter, const QRectF &rect, QTextDocument *doc, int posInDocument,
                    const QTextFormat &format) override;

    // The size of one embed's view.
    QSizeF sizeOf(const RichEmbed &embed);
    void draw(QPainter &painter, const QRectF &rect, const RichEmbed &embed);
    // Where the edit button of an embed drawn in `rect` lies; none for embeds
    // without one or while read-only.
    std::optional<QRectF> editButtonRect(const RichEmbed &embed, const QRectF &rect) const;

    // The text that stands for an embed in a plain-text copy.
    QString plainText(const RichEmbed &embed) const;
    // The callout's text without its inline markup.
    static QString importantText(const RichEmbed &embed);
    // The caption shown under a picture: the embed's, else the image's own,
    // else the embed's alternative text (trimmed; empty when none).
    QString imageCaption(const RichEmbed &embed);
    // Forgets decoded images (after the project's images changed).
    void clearImages() { _loaded.clear(); }

private:
    struct LoadedImage
    {
        std::optional<BookImageAsset> asset;
        QImage picture;
    };
    const LoadedImage &image(qint64 id);

    BlockEmbedLook _look;
    ProjectImagesRepository *_images = nullptr;
    bool _readOnly = false;
    double _width = 600;
    QHash<qint64, LoadedImage> _loaded;
};

} // namespace zembra
