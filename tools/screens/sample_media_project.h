// A sample book with a dozen pictures, for the screens of the media library
// and the image picker.
#pragma once

#include "data/store/project_database.h"

#include <QString>
#include <memory>

class QObject;

namespace zembra::screens {

// Creates a project in `folder` holding twelve painted pictures: one is the
// cover, some are referenced from a chapter, some are small or lack rights.
std::shared_ptr<ProjectDatabase> sampleMediaProject(const QString &folder, bool russian);

// Keeps the project open for as long as `owner` lives.
void keepAlive(QObject *owner, std::shared_ptr<ProjectDatabase> project);

} // namespace zembra::screens
