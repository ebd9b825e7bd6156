/*
 * Reads assets from the Qt resource system and builds the list of demo books. The guide's path and
 * name come from FirstRunGuideService::definitionFor, so the picker and the first start use the
 * same file.
 */
#include "features/workspace/bundled_assets.h"

#include "data/util/errors.h"
#include "features/workspace/first_run_guide_service.h"

#include <QFile>

namespace zembra {

QByteArray loadBundledAsset(const QString &assetPath)
{
    // The ":/" prefix makes QFile look in the compiled-in resources, not on the disk.
    QFile file(QStringLiteral(":/") + assetPath);
    if (!file.open(QIODevice::ReadOnly))
        throw StateError(QStringLiteral("Built-in file was not found: ") + assetPath);
    return file.readAll();
}

std::vector<BundledDemoEntry> bundledDemos(bool russianInterface)
{
    const FirstRunGuideDefinition guide = FirstRunGuideService::definitionFor(
        russianInterface ? QLocale(QLocale::Russian) : QLocale(QLocale::English));
    QString guideName = guide.fileName;
    // zembra_user_guide_en.zembra loses its last 7 characters and becomes zembra_user_guide_en.
    // chop does not check the ending, so the definition must keep it.
    guideName.chop(QStringLiteral(".zembra").size());
    return {
        {BundledDemo::userGuide, QStringLiteral("Zembra user guide"), QStringLiteral("menu_book"), guide.assetPath,
         guideName},
        {BundledDemo::queenOfSpades, QStringLiteral("The Queen of Spades"), QStringLiteral("style"),
         QStringLiteral("assets/samples/queen_of_spades.zembra"), QStringLiteral("queen_of_spades")},
        {BundledDemo::giftOfMagi, QStringLiteral("The Gift of the Magi"), QStringLiteral("card_giftcard"),
         QStringLiteral("assets/samples/gift_of_the_magi.zembra"), QStringLiteral("gift_of_the_magi")},
    };
}

} // namespace zembra
