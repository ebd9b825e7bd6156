#pragma once

#include <QMainWindow>

namespace zembra {

// The program's one window: it hosts the App's root screen.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);
};

} // namespace zembra
