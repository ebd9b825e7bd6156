#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

namespace zembra {

// Keeps the keys of a window in one of its widgets. While the window is
// active with no dialog or popup over it, a widget of the window holds the
// keyboard: when the one holding it is hidden, disabled or deleted, the keys
// go to the heir the owner names (its text, else its list) rather than to
// whichever widget comes next in the tab order, or to none at all. A widget
// a command gives the keys to on purpose keeps them.
class KeyboardKeeper : public QObject
{
    Q_OBJECT

public:
    // content: a widget of the window kept. heir: the widget that takes the
    // keys the lost widget held, or none when the owner names none now (the
    // keys then stay where Qt put them, or go to the window's first widget
    // that takes them).
    KeyboardKeeper(QWidget *content, std::function<QWidget *()> heir);
    ~KeyboardKeeper() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *keptWindow() const;
    static QWidget *firstTakingKeys(QWidget *window);
    void focusChanged(QWidget *old, QWidget *now);
    void watch(QWidget *widget);
    void unwatch();
    void holderLost();
    void queueCheck();
    void check();

    QPointer<QWidget> _content;
    std::function<QWidget *()> _heir;
    // The window's widget that holds the keys (or held them last, while
    // the window is not active), watched for going.
    QPointer<QWidget> _holder;
    QMetaObject::Connection _holderDestroyed;
    // The holder went and the keys are not handed on yet; where they went
    // first after that (Qt's own choice) is not kept.
    bool _lost = false;
    bool _firstTaken = false;
    QPointer<QWidget> _firstAfterLoss;
    bool _checkQueued = false;
};

} // namespace zembra
