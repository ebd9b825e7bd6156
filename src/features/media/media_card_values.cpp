#include "features/media/media_card_values.h"

#include "data/util/ecma_whitespace.h"

namespace zembra {

namespace {

constexpr double centimetresPerInch = 2.54;

QString centimetres(qint64 pixels)
{
    return QString::number(double(pixels) / MediaCardValues::printDpi * centimetresPerInch, 'f', 1);
}

QString timesSuffix(qint64 count)
{
    return count == 1 ? QString() : QStringLiteral("s");
}

} // namespace

QString MediaCardValues::pixelSize(qint64 width, qint64 height)
{
    return QStringLiteral("%1 x %2 px").arg(width).arg(height);
}

QString MediaCardValues::printSize(qint64 width, qint64 height)
{
    return QStringLiteral("%1 x %2 cm at %3 dpi").arg(centimetres(width), centimetres(height)).arg(printDpi);
}

QString MediaCardValues::uses(qint64 count)
{
    return QStringLiteral("%1 use%2").arg(count).arg(timesSuffix(count));
}

bool MediaCardValues::isTooSmallForPrint(qint64 width, qint64 height)
{
    return width < printMinimumSide || height < printMinimumSide;
}

bool MediaCardValues::lacksRights(const std::optional<QString> &rights)
{
    return !rights || ecma::isBlank(*rights);
}

QString MediaCardValues::usedMessage(qint64 count)
{
    return QStringLiteral("This image is used %1 time%2 across manuscript versions").arg(count).arg(timesSuffix(count));
}

QString MediaCardValues::deletionMessage(const QString &name)
{
    return name + QStringLiteral(" will be removed from this book.");
}

} // namespace zembra
