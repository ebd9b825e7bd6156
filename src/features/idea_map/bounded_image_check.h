#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>
#include <optional>

namespace zembra {

// Decides whether image bytes that come from outside (an idea map file) may
// enter the project: a byte cap, a raster format (PNG, JPEG, GIF, WebP, BMP),
// a look at the header's pixel size before any decoding, and a decode under
// an allocation limit. It stands in for the
// shared bounded image processor of the media library; once that exists,
// inspect and decode call it instead of QImageReader.
class BoundedImageCheck
{
public:
    static constexpr qsizetype kMaxBytes = 32 * 1024 * 1024;
    static constexpr int kMaxSide = 20000;
    static constexpr qint64 kMaxPixels = 64LL * 1024 * 1024;
    static constexpr int kAllocationLimitMegabytes = 320;

    // Cheap: the byte cap and the header alone. The pixel size the header
    // announces, or the reason the bytes are refused (a fixed English text).
    struct Verdict
    {
        std::optional<QSize> size;
        QString error;
        bool ok() const { return size.has_value(); }
    };
    static Verdict inspect(const QByteArray &bytes);

    // inspect, then a full decode under the allocation limit.
    static Verdict decode(const QByteArray &bytes);
};

} // namespace zembra
