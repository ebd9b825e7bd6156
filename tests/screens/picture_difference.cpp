/*
 * Compares two pictures pixel by pixel in one common format and sums up what differs as a count
 * and a bounding box, forgiving small differences on the edges of the reference only, so the two
 * arguments are not interchangeable.
 */
#include "picture_difference.h"

#include <QImage>
#include <QRect>

#include <algorithm>
#include <cstdlib>

namespace zembra::test {

QString pictureDifference(const QImage &shown, const QImage &reference)
{
    // The loops below read both pictures by the width and height of the first, so unequal sizes
    // must leave here.
    if (shown.size() != reference.size())
        return QStringLiteral("%1x%2 instead of %3x%4")
            .arg(shown.width())
            .arg(shown.height())
            .arg(reference.width())
            .arg(reference.height());
    const QImage a = shown.convertToFormat(QImage::Format_ARGB32);
    const QImage b = reference.convertToFormat(QImage::Format_ARGB32);
    const auto onEdge = [&b](int x, int y) {
        const QRgb here = b.pixel(x, y);
        for (int ny = std::max(0, y - 1); ny <= std::min(b.height() - 1, y + 1); ++ny)
            for (int nx = std::max(0, x - 1); nx <= std::min(b.width() - 1, x + 1); ++nx)
                if (b.pixel(nx, ny) != here)
                    return true;
        return false;
    };
    qint64 differing = 0;
    // Starts null, so the first pixel becomes the box; pixels at 3,4 and 10,6 give 3,4 8x3.
    QRect where;
    for (int y = 0; y < a.height(); ++y) {
        const auto *left = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const auto *right = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            if (left[x] == right[x])
                continue;
            const QRgb p = left[x];
            const QRgb q = right[x];
            // The largest channel difference decides, not the sum: 8 in every channel may pass on
            // an edge, 9 in a single one counts.
            const int apart = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                        std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
            if (apart <= kShade && onEdge(x, y))
                continue;
            ++differing;
            where |= QRect(x, y, 1, 1);
        }
    }
    if (differing == 0)
        return {};
    return QStringLiteral("%1 pixels differ within %2,%3 %4x%5")
        .arg(differing)
        .arg(where.x())
        .arg(where.y())
        .arg(where.width())
        .arg(where.height());
}

} // namespace zembra::test
