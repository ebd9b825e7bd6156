#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <vector>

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
    void replay();
    void check();

    // A move of the keys as Qt told it, handled on a later turn. Qt tells
    // some while a widget is being destroyed (the keys leave it in its
    // destructor): the widget they left is then only compared by address,
    // and reached only through a guard made while it was whole.
    struct Move
    {
        bool loss = false; // the holder at fromAddress went (hidden, disabled, deleted)
        const QWidget *fromAddress = nullptr;
        QPointer<QWidget> from;
        QPointer<QWidget> to;
    };

    QPointer<QWidget> _content;
    std::function<QWidget *()> _heir;
    // The window's widget that holds the keys (or held them last, while
    // the window is not active), watched for going.
    QPointer<QWidget> _holder;
    const QWidget *_holderAddress = nullptr;
    QMetaObject::Connection _holderDestroyed;
    // The widget Qt gave the keys to last, guarded while it is whole.
    QPointer<QWidget> _focusNow;
    std::vector<Move> _moves;
    // The holder went and the keys are not handed on yet; where they went
    // first after that (Qt's own choice) is not kept.
    bool _lost = false;
    bool _firstTaken = false;
    QPointer<QWidget> _firstAfterLoss;
    bool _checkQueued = false;
};

} // namespace zembra
