#include "main_window.h"

#include <QCloseEvent>
#include <QPainter>
#include <QScreen>
#include <QSettings>
#include <QVBoxLayout>

namespace zembra {

namespace {

// The host view paints its colour itself rather than through its palette: a
// palette set on a widget passes to every child, and the App's screens would
// take the host's dark background as their window colour instead of the
// theme's.
class HostView : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), MainWindow::backgroundColor);
    }
};

} // namespace

const QString MainWindow::frameAutosaveName = QStringLiteral("ZembraMainWindow");
const QColor MainWindow::backgroundColor = QColor(7, 20, 38);

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Zembra"));

    m_hostView = new HostView(this);
    m_hostView->setObjectName(QStringLiteral("ZembraHostView"));
    auto *layout = new QVBoxLayout(m_hostView);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setCentralWidget(m_hostView);

    setMinimumSize(minimumFrameSize);
    restoreFrame();
}

void MainWindow::setAppContent(QWidget *content)
{
    const QSize size = this->size();
    if (m_appContent)
        m_appContent->deleteLater();
    m_appContent = content;
    if (content)
        m_hostView->layout()->addWidget(content);
    resize(size);
}

void MainWindow::restoreFrame()
{
    const QByteArray saved = QSettings().value(frameAutosaveName).toByteArray();
    if (!saved.isEmpty() && restoreGeometry(saved))
        return;

    // First start: a comfortable size that fits the screen, centred.
    QScreen *screen = this->screen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1440, 900);
    const QSize size = QSize(1200, 800)
                           .boundedTo(available.size() * 9 / 10)
                           .expandedTo(minimumFrameSize);
    resize(size);
    move(available.center() - QPoint(size.width() / 2, size.height() / 2));
}

void MainWindow::saveFrame()
{
    // Events that arrive before the window is shown carry no frame of the user's.
    if (!isVisible())
        return;
    QSettings().setValue(frameAutosaveName, saveGeometry());
}

void MainWindow::moveEvent(QMoveEvent *event)
{
    QMainWindow::moveEvent(event);
    saveFrame();
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    saveFrame();
}

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // The first frame is kept at once, not only after the first move.
    saveFrame();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    saveFrame();
    QMainWindow::closeEvent(event);
}

} // namespace zembra
