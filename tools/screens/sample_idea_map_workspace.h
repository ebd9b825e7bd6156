// The idea map workspace over a sample project, with every service the
// window gives it, for the idea map screens.
#pragma once

#include "data/store/project_database.h"

#include <memory>

class QWidget;

namespace zembra {
class IdeaMapWorkspace;
}

namespace zembra::screens {

// A workspace on the project's current board; the project stays open for as
// long as the workspace lives.
IdeaMapWorkspace *sampleIdeaMapWorkspace(const std::shared_ptr<ProjectDatabase> &project);

// Whether every idea map canvas shown on the screen draws its cards in full:
// a canvas draws them, and their pictures, over the frames after its first.
bool ideaMapDrawn(QWidget *screen);

} // namespace zembra::screens
