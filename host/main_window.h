#pragma once

#include <QColor>
#include <QMainWindow>
#include <QPointer>

namespace zembra {

// The program's one window. Its content is the host view, which shows the
// host's background colour until the App's root screen draws over it. The
// window keeps its frame between runs in the settings under
// frameAutosaveName, saved whenever it moves or changes size.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    static const QString frameAutosaveName;
    static const QColor backgroundColor;
    static constexpr QSize minimumFrameSize{800, 600};

    explicit MainWindow(QWidget *parent = nullptr);

    // The widget the App builds its root screen in.
    QWidget *hostView() const { return m_hostView; }
    QWidget *appContent() const { return m_appContent; }
    // Places the App's root screen in the host view without changing the frame.
    void setAppContent(QWidget *content);

protected:
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void restoreFrame();
    void saveFrame();

    QWidget *m_hostView = nullptr;
    QPointer<QWidget> m_appContent;
};

} // namespace zembra
