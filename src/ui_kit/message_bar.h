#pragma once

#include "l10n/ui_text.h"

#include <QWidget>

#include <vector>

class QLabel;
class QTimer;

namespace zembra {

class IconButton;

// The window's message bar at the bottom of the window. A message shows for
// a few seconds and then goes away by itself; a lasting message (something
// the user must read: a book written back, a save that keeps failing, a file
// that was not opened) shows at once and stays until the user closes it or
// the window clears it, and shows again after a passing message. Lasting
// messages of different kinds wait beneath the newest: closing one shows the
// one before it; one of the same kind replaces the older. While a modal page
// or dialog stands over the window, a passing message shows at the bottom of
// that page instead, where the user looks.
//
// Every text shows as plain text, never as markup: messages carry names,
// paths and errors from outside (a file name, another machine's name). A
// very long text is cut in its middle and its line breaks become spaces, so
// the bar keeps a few lines.
class MessageBar : public QWidget
{
    Q_OBJECT
public:
    static constexpr int displayMs = 4000;
    static constexpr int margin = 16;
    // The most characters a message shows; a longer one is cut in its middle.
    static constexpr qsizetype maxShownChars = 300;

    explicit MessageBar(QWidget *parent = nullptr);

    // Shows the text in the interface language in force, and in the new one
    // after a change of language while it shows.
    void showMessage(const UiText &text);
    // Shows the text at once, until the user closes it or
    // clearLastingMessage(); it replaces a lasting message of its kind
    // (isSameKindAs) and covers the others.
    void showLastingMessage(const UiText &text);
    // Clears the lasting message shown, as its close button does.
    void clearLastingMessage();
    // Clears this text where it waits or shows.
    void clearLastingMessage(const UiText &text);
    bool showsLastingMessage() const { return !_lasting.empty(); }
    // The text shown (or last shown), as the bar shows it.
    QString text() const;
    // Places the bar at the bottom of its parent.
    void reposition();

    // What the bar shows of a text: plain, its line breaks spaces, at most
    // maxShownChars characters.
    static QString boundedText(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void display(const UiText &text, bool lasting);
    void passingMessageEnded();
    // Shows the newest lasting message, or nothing, unless a passing
    // message shows now.
    void showLastingBeneath();

    QLabel *_label;
    IconButton *_close;
    QTimer *_timer;
    UiText _text;
    QString _shown;
    // Oldest first: the last one shows.
    std::vector<UiText> _lasting;
};

} // namespace zembra
