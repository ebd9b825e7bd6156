#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

namespace zembra {

// The facts a media card shows about one image. The texts are assembled at
// run time and shown in English.
struct MediaCardValues
{
    static constexpr int printDpi = 300;
    // Below this many pixels on either side a picture may print poorly.
    static constexpr qint64 printMinimumSide = 1200;

    // "2480 x 3508 px"
    static QString pixelSize(qint64 width, qint64 height);
    // "21.0 x 29.7 cm at 300 dpi": each side at 300 dpi in centimetres.
    static QString printSize(qint64 width, qint64 height);
    // "0 uses", "1 use", "3 uses"
    static QString uses(qint64 count);
    static bool isTooSmallForPrint(qint64 width, qint64 height);
    // Rights that are absent or only white space.
    static bool lacksRights(const std::optional<QString> &rights);
    // Why a used image cannot be deleted: "This image is used 3 times across
    // manuscript versions".
    static QString usedMessage(qint64 count);
    // The confirmation before deleting: "<name> will be removed from this book."
    static QString deletionMessage(const QString &name);
};

} // namespace zembra
