#pragma once

#include <QString>
#include <QtGlobal>

// The running program's version and build number. They are declared once,
// in the project's build files; the window's brand, the About box and the
// update check all read them here.
namespace zembra::app_version {

// "0.13.0"
QString version();
// 24
qint64 build();
// "0.13.0 (24)": the version with its build, as the app bar and About show it.
QString versionLine();

} // namespace zembra::app_version
