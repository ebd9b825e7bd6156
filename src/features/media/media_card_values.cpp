/*
 * Turns an image's pixel size, rights and use count into texts and yes-or-no answers for display.
 * Nothing is stored between calls, so a caller renews a text by asking again, for instance after a
 * change of language.
 */
#include "features/media/media_card_values.h"

#include "data/util/ecma_whitespace.h"
#include "l10n/app_localizations.h"
#include "l10n/number_text.h"
#include "l10n/plural.h"

namespace zembra {

namespace {

constexpr double centimetresPerInch = 2.54;

QString centimetres(qint64 pixels)
{
    // The conversion to double comes before the division, which would otherwise drop the fraction:
    // 2480 pixels give 2480 / 300 * 2.54 = 20.997, written with one decimal as 21.0.
    return decimalText(double(pixels) / MediaCardValues::printDpi * centimetresPerInch, 1);
}

} // namespace

QString MediaCardValues::pixelSize(qint64 width, qint64 height)
{
    return QStringLiteral("%1 x %2 px").arg(width).arg(height);
}

QString MediaCardValues::printSize(qint64 width, qint64 height)
{
    return uiTemplate(QStringLiteral("{width} x {height} cm at {dpi} dpi"),
                      {{QStringLiteral("width"), centimetres(width)},
                       {QStringLiteral("height"), centimetres(height)},
                       {QStringLiteral("dpi"), QString::number(printDpi)}});
}

QString MediaCardValues::uses(qint64 count)
{
    return countedText(count, QStringLiteral("{count} use"), QStringLiteral("{count} uses"));
}

bool MediaCardValues::isTooSmallForPrint(qint64 width, qint64 height)
{
    // One short side is enough, and the limit itself passes: 1200 x 1600 is large enough, 1199 x
    // 1600 is not.
    return width < printMinimumSide || height < printMinimumSide;
}

bool MediaCardValues::lacksRights(const std::optional<QString> &rights)
{
    return !rights || ecma::isBlank(*rights);
}

QString MediaCardValues::usedMessage(qint64 count)
{
    return countedText(count, QStringLiteral("This image is used {count} time across manuscript versions"),
                       QStringLiteral("This image is used {count} times across manuscript versions"));
}

QString MediaCardValues::deletionMessage(const QString &name)
{
    return name + QStringLiteral(" will be removed from this book.");
}

} // namespace zembra
