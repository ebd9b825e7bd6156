// Whether Qt has loaded its image format plug-ins into this process. Reading
// a picture whose format Qt has to find out loads every one of them, which a
// start of the program should not wait for.
#pragma once

#include <QFile>

#include <optional>

namespace zembra::test {

// True when a plug-in of Qt's imageformats folder is mapped into the
// process; none where the system does not list the mappings.
inline std::optional<bool> imageFormatPluginsLoaded()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return std::nullopt;
    return maps.readAll().contains("/imageformats/");
}

} // namespace zembra::test

// Skips the test where the plug-ins cannot be watched, or where an earlier
// test of the same process has already loaded them.
#define ZEMBRA_SKIP_UNLESS_IMAGE_PLUGINS_UNLOADED()                                                            \
    do {                                                                                                       \
        const std::optional<bool> loaded = ::zembra::test::imageFormatPluginsLoaded();                         \
        if (!loaded)                                                                                           \
            GTEST_SKIP() << "the loaded libraries of the process cannot be listed here";                       \
        if (*loaded)                                                                                           \
            GTEST_SKIP() << "an earlier test of this process loaded the image format plug-ins";                \
    } while (false)
