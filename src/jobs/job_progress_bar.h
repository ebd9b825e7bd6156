#pragma once

class QProgressBar;

namespace zembra {

class BackgroundJobs;

// Lets the bar show the jobs' progress: it fills as the running work tells
// how far it got, and runs to and fro while the work tells nothing.
void followJobProgress(QProgressBar *bar, const BackgroundJobs &jobs);

} // namespace zembra
