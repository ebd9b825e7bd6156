/*
 * Hands out the version and build number that the build passes in as macros; compiling stops with
 * an error when either macro is undefined.
 */
#include "data/util/app_version.h"

#ifndef ZEMBRA_VERSION
#error "The build passes the project's version as ZEMBRA_VERSION"
#endif
#ifndef ZEMBRA_BUILD_NUMBER
#error "The build passes the build number as ZEMBRA_BUILD_NUMBER"
#endif

namespace zembra::app_version {

QString version()
{
    return QStringLiteral(ZEMBRA_VERSION);
}

qint64 build()
{
    return ZEMBRA_BUILD_NUMBER;
}

QString versionLine()
{
    return version() + QStringLiteral(" (") + QString::number(build()) + QLatin1Char(')');
}

} // namespace zembra::app_version
