#pragma once

#include <QWidget>

#include <functional>

class QHBoxLayout;

namespace zembra {

// The centred icon and message a screen shows when it has nothing to show.
class WorkspaceEmptyState : public QWidget
{
    Q_OBJECT
public:
    static constexpr int iconSize = 42;
    static constexpr int gap = 12;

    WorkspaceEmptyState(const QString &iconName, const QString &englishMessage, QWidget *parent = nullptr);

    const QString &englishMessage() const { return _message; }

private:
    QString _message;
};

// The centred error icon, message and "Retry" button a screen shows when it
// could not load what it shows.
class WorkspaceErrorState : public QWidget
{
    Q_OBJECT
public:
    static constexpr int maxWidth = 520;
    static constexpr int margin = 24;
    static constexpr int iconSize = 42;

    WorkspaceErrorState(const QString &message, std::function<void()> retry, QWidget *parent = nullptr);
};

// The page a screen shows while it loads: an indeterminate bar, centred.
QWidget *workspaceLoadingPage(const QString &barObjectName = {});

// A screen's app bar: its translated title in the large title style, filling
// the row; the caller adds the bar's buttons after it.
QHBoxLayout *workspaceAppBar(const QString &englishTitle, const QString &titleObjectName, int leftPadding);

} // namespace zembra
