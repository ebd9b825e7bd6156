#pragma once

#include "l10n/ui_text.h"

#include <QWidget>

class QLabel;
class QTimer;

namespace zembra {

// The window's transient message bar: one line at the bottom that shows the
// last message for a few seconds and then goes away by itself. While a modal
// page or dialog stands over the window, the message shows at the bottom of
// that page instead, where the user looks.
class MessageBar : public QWidget
{
    Q_OBJECT
public:
    static constexpr int displayMs = 4000;
    static constexpr int margin = 16;

    explicit MessageBar(QWidget *parent = nullptr);

    // Shows the text in the interface language in force, and in the new one
    // after a change of language while it shows.
    void showMessage(const UiText &text);
    QString text() const;
    // Places the bar at the bottom of its parent.
    void reposition();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLabel *_label;
    QTimer *_timer;
    UiText _text;
};

} // namespace zembra
