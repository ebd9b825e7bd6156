/*
 * Sets a progress bar from the jobs' present state, then keeps it current through their signals,
 * which tell only changes.
 */
#include "jobs/job_progress_bar.h"

#include "jobs/background_jobs.h"

#include <QProgressBar>

namespace zembra {

namespace {

void show(QProgressBar *bar, int permille)
{
    if (permille < 0) {
        bar->setRange(0, 0);
        return;
    }
    // Replaces the 0 to 0 range left by a spell without shares; 250 then fills a quarter.
    bar->setRange(0, 1000);
    bar->setValue(permille);
}

} // namespace

void followJobProgress(QProgressBar *bar, const BackgroundJobs &jobs)
{
    show(bar, jobs.progress().value_or(-1));
    // The bar as context ends the connection when it is destroyed, before the captured pointer
    // could dangle.
    QObject::connect(&jobs, &BackgroundJobs::progressChanged, bar, [bar](int permille) { show(bar, permille); });
}

QProgressBar *makeJobsBusyBar(const BackgroundJobs &jobs, int height, QWidget *parent)
{
    auto *bar = new QProgressBar(parent);
    bar->setTextVisible(false);
    bar->setFixedHeight(height);
    bar->setVisible(jobs.busy());
    QObject::connect(&jobs, &BackgroundJobs::busyChanged, bar, &QWidget::setVisible);
    followJobProgress(bar, jobs);
    return bar;
}

} // namespace zembra
