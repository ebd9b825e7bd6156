#pragma once

#include "l10n/ui_text.h"

#include <QWidget>

#include <optional>

class QLabel;
class QTimer;

namespace zembra {

class IconButton;

// The window's message bar at the bottom of the window. A message shows for
// a few seconds and then goes away by itself; a lasting message (something
// the user must read: a book written back, a save that keeps failing) stays
// until the user closes it or the window clears it, and shows again after a
// passing message. While a modal page or dialog stands over the window, a
// passing message shows at the bottom of that page instead, where the user
// looks.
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
    // Shows the text until the user closes it or clearLastingMessage();
    // replaces the lasting message shown before.
    void showLastingMessage(const UiText &text);
    void clearLastingMessage();
    // Clears the lasting message only while it is this text.
    void clearLastingMessage(const UiText &text);
    bool showsLastingMessage() const { return _lasting.has_value(); }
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

    QLabel *_label;
    IconButton *_close;
    QTimer *_timer;
    UiText _text;
    QString _shown;
    std::optional<UiText> _lasting;
};

} // namespace zembra
