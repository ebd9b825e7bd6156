/*
 * Shows short messages in a bar laid over the bottom of its parent, with text that can be selected
 * and copied as it reads. Passing and lasting messages both go through display, which sets the
 * text and buttons, then the place. Lasting messages are kept in a stack whose last entry is the
 * one on show; a running timer means that a passing message covers them. When the timer ends or a
 * lasting message is cleared, showLastingBeneath brings back the newest one left or hides the bar.
 */
#include "ui_kit/message_bar.h"

#include "l10n/app_localizations.h"
#include "l10n/icon_button.h"
#include "l10n/localized_button.h"
#include "theme/app_theme.h"
#include "ui_kit/display_timer.h"
#include "ui_kit/steered_line_breaks.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>

#include <algorithm>
#include <iterator>

namespace zembra {

// ---- the text -----------------------------------------------------------------

MessageBarText::MessageBarText(QWidget *parent)
    : QLabel(parent)
{
    setObjectName(QStringLiteral("MessageBarText"));
    // Names, paths and errors from outside: never read as markup.
    setTextFormat(Qt::PlainText);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A click that selects gives the text the focus, so that the copy key
    // and the Edit menu's Copy reach it.
    setFocusPolicy(Qt::ClickFocus);
    setWordWrap(true);
}

void MessageBarText::setShownText(const QString &text)
{
    _text = text;
    // The label's text can differ from _text by the marks added here, so _sourceAt is refilled
    // with it: for a position in the label it gives the position in _text. The two must change
    // together.
    setText(withSteeredBreaks(text, &_sourceAt));
}

QString MessageBarText::selectedShownText() const
{
    if (!hasSelectedText())
        return QString();
    // Maps the selection from label positions to _text. The end is exclusive and is looked up as
    // well, so the map needs an entry for it; a selection outside the map gives an empty string.
    // If _sourceAt[6] is 5 and _sourceAt[10] is 9, a selection from 6 to 10 yields the 4
    // characters of _text from 5.
    const qsizetype start = selectionStart();
    const qsizetype end = start + selectedText().size();
    if (start < 0 || end >= qsizetype(_sourceAt.size()))
        return QString();
    const qsizetype from = _sourceAt[std::size_t(start)];
    return _text.mid(from, _sourceAt[std::size_t(end)] - from);
}

void MessageBarText::copyTo(QClipboard::Mode mode) const
{
    // With nothing selected the clipboard keeps what it had.
    const QString selected = selectedShownText();
    if (!selected.isEmpty())
        QGuiApplication::clipboard()->setText(selected, mode);
}

void MessageBarText::copy()
{
    copyTo(QClipboard::Clipboard);
}

void MessageBarText::selectAll()
{
    // Counts in label positions, marks included; selectedShownText maps them back when the text is
    // copied.
    setSelection(0, int(text().size()));
}

void MessageBarText::keyPressEvent(QKeyEvent *event)
{
    // Taken before QLabel sees the key, because its own copy would put the label's text, marks and
    // all, on the clipboard.
    if (event->matches(QKeySequence::Copy)) {
        copy();
        event->accept();
        return;
    }
    QLabel::keyPressEvent(event);
}

void MessageBarText::mouseReleaseEvent(QMouseEvent *event)
{
    // QLabel must go first: it finishes the selection that copyTo then reads.
    QLabel::mouseReleaseEvent(event);
    // The selection the middle button pastes, as the text reads.
    if (QGuiApplication::clipboard()->supportsSelection())
        copyTo(QClipboard::Selection);
}

void MessageBarText::contextMenuEvent(QContextMenuEvent *event)
{
    // popup() returns at once, so the menu lives on the heap and deletes itself when it closes.
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("MessageBarTextMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction *copyEntry = menu->addAction(UiText("Copy").translated(), this, &MessageBarText::copy);
    copyEntry->setObjectName(QStringLiteral("MessageBarCopy"));
    copyEntry->setEnabled(hasSelectedText());
    QAction *selectEntry = menu->addAction(UiText("Select All").translated(), this, &MessageBarText::selectAll);
    selectEntry->setObjectName(QStringLiteral("MessageBarSelectAll"));
    menu->popup(event->globalPos());
    event->accept();
}

// ---- the bar ------------------------------------------------------------------

MessageBar::MessageBar(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("MessageBar"));
    setAttribute(Qt::WA_StyledBackground);
    setThemeBackground(this, ColorRole::inverseSurface);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 8, 12);
    _label = new MessageBarText(this);
    setThemeForeground(_label, ColorRole::inverseOnSurface);
    row->addWidget(_label, 1);
    _action = new LocalizedButton(UiText(), ButtonKind::text, this);
    _action->setObjectName(QStringLiteral("MessageBarAction"));
    // On the bar's dark (inverse) surface a text button takes the inverse
    // primary colour, as a snackbar's action does.
    followTheme(_action, [this]() {
        const QColor colour = ThemeScope::instance().theme().color(ColorRole::inversePrimary);
        const auto layer = [&colour](double opacity) {
            return QStringLiteral("rgba(%1, %2, %3, %4)")
                .arg(colour.red())
                .arg(colour.green())
                .arg(colour.blue())
                .arg(opacity);
        };
        _action->setStyleSheet(QStringLiteral("QPushButton { color: %1; background-color: transparent; }\n"
                                              "QPushButton:hover { background-color: %2; }\n"
                                              "QPushButton:pressed { background-color: %3; }\n")
                                   .arg(colour.name(), layer(0.08), layer(0.12)));
    });
    connect(_action, &QPushButton::clicked, this, [this]() {
        // A copy: the action may replace or clear the message it came with.
        const std::function<void()> run = _lasting.empty() ? std::function<void()>() : _lasting.back().action.run;
        if (run)
            run();
    });
    _action->hide();
    row->addWidget(_action, 0, Qt::AlignTop);
    _close = new IconButton(QStringLiteral("close"), QStringLiteral("Close"), [this]() { clearLastingMessage(); }, this);
    _close->setObjectName(QStringLiteral("MessageBarClose"));
    _close->setIconPixelSize(18);
    const auto colourClose = [this]() {
        _close->setIconColor(ThemeScope::instance().theme().color(ColorRole::inverseOnSurface));
    };
    colourClose();
    connect(&ThemeScope::instance(), &ThemeScope::themeChanged, _close, colourClose);
    _close->hide();
    row->addWidget(_close, 0, Qt::AlignTop);
    _timer = new DisplayTimer(this);
    _timer->setSingleShot(true);
    _timer->setInterval(displayMs);
    // The timer only ever ends passing messages; lasting ones show without it.
    connect(_timer, &DisplayTimer::timeout, this, &MessageBar::passingMessageEnded);
    if (parent)
        parent->installEventFilter(this);
    // Translated text can wrap to another number of lines, so a visible bar is placed anew after a
    // change of language.
    followLanguage(this, [this]() {
        showText();
        if (isVisible())
            reposition();
    });
    // Without an explicit hide, the empty bar would appear together with its parent.
    // showLastingMessage also reads this state through isHidden.
    hide();
}

QString MessageBar::boundedText(const QString &text, qsizetype limit)
{
    QString plain;
    plain.reserve(std::min(text.size(), 2 * limit));
    for (const QChar c : text) {
        // Line breaks and other control characters become spaces.
        plain += (c.category() == QChar::Other_Control || c == QChar::LineSeparator
                  || c == QChar::ParagraphSeparator)
                     ? QLatin1Char(' ')
                     : c;
    }
    if (plain.size() <= limit)
        return plain;
    // The start says what happened, the end often names the file.
    const qsizetype tail = limit / 3;
    const qsizetype head = limit - tail - 1;
    return plain.left(head) + QChar(0x2026) + plain.right(tail);
}

void MessageBar::showText()
{
    // The limit applies after translation, to the text the user really sees.
    _shown = boundedText(_text.translated(), _showsLasting ? maxLastingChars : maxShownChars);
    _label->setShownText(_shown);
}

void MessageBar::showMessage(const UiText &text)
{
    // A modal page or dialog over the window (a full-window screen, a
    // preview) would hide the bar: the message goes to that page instead,
    // on a bar of its own that goes away with it.
    QWidget *top = QApplication::activeModalWidget();
    // A modal window that is the bar's own window or contains it does not hide it, so the message
    // stays here. The forwarded call below relies on this: the other bar is a child of the modal
    // page, so it displays the message instead of forwarding it again.
    if (top && top != window() && !top->isAncestorOf(this)) {
        auto *bar = top->findChild<MessageBar *>(QStringLiteral("MessageBar"), Qt::FindDirectChildrenOnly);
        if (!bar)
            bar = new MessageBar(top);
        if (bar != this) {
            // Kept here too: the window's bar tells what it said last.
            _text = text;
            _showsLasting = false;
            showText();
            hide();
            bar->showMessage(text);
            return;
        }
    }
    display(text, false);
    // Starting a running timer begins its time anew, so each passing message gets the full
    // interval.
    _timer->start();
}

void MessageBar::showLastingMessage(const UiText &text, const MessageAction &action)
{
    // Said again while it is still there (a save failing anew): it stays as
    // it is, and a passing word over it runs its time.
    const bool stillThere = !isHidden() || _timer->isActive();
    if (stillThere && !_lasting.empty() && _lasting.back().text == text && _lasting.back().action.label == action.label) {
        // The button looks up the action when clicked, so the new `run` takes effect without a
        // redraw.
        _lasting.back().action = action;
        return;
    }
    // Drops the older message of this kind wherever it waits: with A and B kept, a new A leaves B,
    // then A. The push must come before display, which takes the action from the last entry.
    std::erase_if(_lasting, [&text](const LastingMessage &shown) { return shown.text.isSameKindAs(text); });
    _lasting.push_back(LastingMessage{text, action});
    // Something to read outranks a passing word.
    _timer->stop();
    display(text, true);
}

void MessageBar::clearLastingMessage()
{
    if (_lasting.empty())
        return;
    // While a passing message shows, the entry goes but the bar stays as it is until the time is
    // up.
    _lasting.pop_back();
    showLastingBeneath();
}

void MessageBar::clearLastingMessage(const UiText &text)
{
    const auto found =
        std::find_if(_lasting.begin(), _lasting.end(), [&text](const LastingMessage &kept) { return kept.text == text; });
    if (found == _lasting.end())
        return;
    // Worked out before the erase, which invalidates the iterator. Only the last entry can be on
    // show, so an older one leaves without a redraw.
    const bool shown = std::next(found) == _lasting.end();
    _lasting.erase(found);
    if (shown)
        showLastingBeneath();
}

void MessageBar::showLastingBeneath()
{
    // The timeout leads here too, so the single-shot timer has to read as inactive by then.
    if (_timer->isActive())
        return;
    if (_lasting.empty())
        hide();
    else
        display(_lasting.back().text, true);
}

void MessageBar::passingMessageEnded()
{
    showLastingBeneath();
}

void MessageBar::display(const UiText &text, bool lasting)
{
    _text = text;
    _showsLasting = lasting;
    showText();
    const MessageAction noAction;
    // A passing message gets the empty action even when lasting ones wait beneath it, so their
    // button does not show next to its text.
    const MessageAction &action = lasting && !_lasting.empty() ? _lasting.back().action : noAction;
    const bool offersAction = !action.isEmpty();
    if (offersAction)
        _action->setEnglishText(action.label);
    _action->setVisible(offersAction);
    _close->setVisible(lasting);
    // Comes after the text and the buttons are set, since both decide how the text wraps and so
    // how high the bar is.
    reposition();
    show();
    raise();
}

QString MessageBar::text() const
{
    return _shown;
}

void MessageBar::reposition()
{
    if (!parentWidget())
        return;
    // Keeps the margin on both sides up to a width of 640: a parent 500 wide gives 468 at x 16,
    // one 1000 wide gives 640 at x 180.
    const int width = std::min(parentWidget()->width() - 2 * margin, 640);
    // heightForWidth is not positive when the layout has no height that depends on width; the size
    // hint serves then.
    const int height = heightForWidth(width) > 0 ? heightForWidth(width) : sizeHint().height();
    setGeometry((parentWidget()->width() - width) / 2, parentWidget()->height() - height - margin, width, height);
}

bool MessageBar::eventFilter(QObject *watched, QEvent *event)
{
    // A hidden bar can skip the resize because display places it before showing it. The event is
    // only watched, and still reaches the parent.
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible())
        reposition();
    return QWidget::eventFilter(watched, event);
}

} // namespace zembra
