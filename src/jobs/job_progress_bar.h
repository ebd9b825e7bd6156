#pragma once

class QProgressBar;
class QWidget;

namespace zembra {

class BackgroundJobs;

// Lets the bar show the jobs' progress: it fills as the running work tells
// how far it got, and runs to and fro while the work tells nothing.
void followJobProgress(QProgressBar *bar, const BackgroundJobs &jobs);

// A thin bar, shown only while work runs in the background, following the
// jobs' progress.
QProgressBar *makeJobsBusyBar(const BackgroundJobs &jobs, int height, QWidget *parent);

} // namespace zembra
