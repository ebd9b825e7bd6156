#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

namespace zembra {

// The bytes of a built-in asset by its path ("assets/samples/..."), read from
// the resources compiled into the App. StateError when there is none.
QByteArray loadBundledAsset(const QString &assetPath);

// The demo books offered by the demo picker, in the order shown.
enum class BundledDemo { userGuide, queenOfSpades, giftOfMagi };

struct BundledDemoEntry
{
    BundledDemo demo;
    QString label;         // English; translated when shown
    QString icon;          // icon name of the theme's icon font
    QString assetPath;
    QString suggestedName; // file name without the extension
};

// The user guide's entry follows the interface language: Russian for a
// Russian interface, English otherwise.
std::vector<BundledDemoEntry> bundledDemos(bool russianInterface);

} // namespace zembra
