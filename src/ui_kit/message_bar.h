#pragma once

#include "l10n/ui_text.h"
#include "ui_kit/message_action.h"
#include "ui_kit/steered_line_breaks.h"

#include <QClipboard>
#include <QLabel>
#include <QWidget>

#include <vector>

namespace zembra {

class DisplayTimer;
class IconButton;
class LocalizedButton;

// The text of the message bar. The user may select it and copy it (a path
// the message names, to find the file). A path in it breaks across lines
// only after a folder separator or at a space, never inside a name; the
// marks that steer those breaks are not part of what is copied.
class MessageBarText : public QLabel
{
    Q_OBJECT
public:
    explicit MessageBarText(QWidget *parent = nullptr);

    // Shows the text (plain, as it reads) with its line breaks steered.
    void setShownText(const QString &text);
    // The selected part of the text as it reads; empty without a selection.
    QString selectedShownText() const;


public slots:
    // The host's Edit menu reaches these on the focused text.
    void copy();
    void selectAll();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void copyTo(QClipboard::Mode mode) const;

    QString _text;
    std::vector<qsizetype> _sourceAt;
};

// The window's message bar at the bottom of the window. A message shows for
// a few seconds and then goes away by itself; a lasting message (something
// the user must read: a book written back, a save that keeps failing, a file
// that was not opened) shows at once and stays until the user closes it or
// the window clears it, and shows again after a passing message. Lasting
// messages of different kinds wait beneath the newest: closing one shows the
// one before it; one of the same kind replaces the older. While a modal page
// or dialog stands over the window, a passing message shows at the bottom of
// that page instead, where the user looks. A lasting message may offer an
// action beside its close button (the Open of a message that names a file).
//
// Every text shows as plain text, never as markup: messages carry names,
// paths and errors from outside (a file name, another machine's name). A
// very long text is cut in its middle and its line breaks become spaces, so
// the bar keeps a few lines (a lasting message, which is read rather than
// glanced at, keeps a few more, so that a path in it shows whole).
class MessageBar : public QWidget
{
    Q_OBJECT
public:
    static constexpr int displayMs = 4000;
    static constexpr int margin = 16;
    // The most characters a message shows; a longer one is cut in its middle.
    static constexpr qsizetype maxShownChars = 300;
    static constexpr qsizetype maxLastingChars = 600;

    explicit MessageBar(QWidget *parent = nullptr);

    // Shows the text in the interface language in force, and in the new one
    // after a change of language while it shows.
    void showMessage(const UiText &text);
    // Shows the text at once, until the user closes it or
    // clearLastingMessage(); it replaces a lasting message of its kind
    // (isSameKindAs) and covers the others. The action, when given, is
    // offered beside it for as long as it shows.
    void showLastingMessage(const UiText &text, const MessageAction &action = {});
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
    // `limit` characters.
    static QString boundedText(const QString &text, qsizetype limit = maxShownChars);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void display(const UiText &text, bool lasting);
    void passingMessageEnded();
    void showText();
    // Shows the newest lasting message, or nothing, unless a passing
    // message shows now.
    void showLastingBeneath();

    MessageBarText *_label;
    LocalizedButton *_action;
    IconButton *_close;
    // The passing message's time: held while the screens are pictured.
    DisplayTimer *_timer;
    UiText _text;
    bool _showsLasting = false;
    QString _shown;
    // Oldest first: the last one shows.
    struct LastingMessage
    {
        UiText text;
        MessageAction action;
    };
    std::vector<LastingMessage> _lasting;
};

} // namespace zembra
