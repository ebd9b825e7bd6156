#include "ui_kit/message_bar.h"

#include "l10n/app_localizations.h"
#include "l10n/icon_button.h"
#include "theme/app_theme.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>

#include <algorithm>
#include <iterator>

namespace zembra {

namespace {

// Where a line may break in a long run without spaces (a path): after each
// folder separator and at least every so many characters.
constexpr qsizetype kLongestUnbrokenRun = 40;
const QChar kBreakOpportunity(0x200B); // zero-width space

QString withBreakOpportunities(const QString &text)
{
    QString result;
    result.reserve(text.size() + text.size() / 8);
    qsizetype run = 0;
    for (const QChar c : text) {
        result += c;
        if (c.isSpace()) {
            run = 0;
            continue;
        }
        ++run;
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || run >= kLongestUnbrokenRun) {
            result += kBreakOpportunity;
            run = 0;
        }
    }
    return result;
}

} // namespace

MessageBar::MessageBar(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("MessageBar"));
    setAttribute(Qt::WA_StyledBackground);
    setThemeBackground(this, ColorRole::inverseSurface);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 8, 12);
    _label = new QLabel(this);
    _label->setObjectName(QStringLiteral("MessageBarText"));
    // Names, paths and errors from outside: never read as markup.
    _label->setTextFormat(Qt::PlainText);
    _label->setTextInteractionFlags(Qt::NoTextInteraction);
    _label->setWordWrap(true);
    setThemeForeground(_label, ColorRole::inverseOnSurface);
    row->addWidget(_label, 1);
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
    _timer = new QTimer(this);
    _timer->setSingleShot(true);
    _timer->setInterval(displayMs);
    connect(_timer, &QTimer::timeout, this, &MessageBar::passingMessageEnded);
    if (parent)
        parent->installEventFilter(this);
    followLanguage(this, [this]() {
        _shown = boundedText(_text.translated());
        _label->setText(withBreakOpportunities(_shown));
        if (isVisible())
            reposition();
    });
    hide();
}

QString MessageBar::boundedText(const QString &text)
{
    QString plain;
    plain.reserve(std::min(text.size(), 2 * maxShownChars));
    for (const QChar c : text) {
        // Line breaks and other control characters become spaces.
        plain += (c.category() == QChar::Other_Control || c == QChar::LineSeparator
                  || c == QChar::ParagraphSeparator)
                     ? QLatin1Char(' ')
                     : c;
    }
    if (plain.size() <= maxShownChars)
        return plain;
    // The start says what happened, the end often names the file.
    const qsizetype tail = maxShownChars / 3;
    const qsizetype head = maxShownChars - tail - 1;
    return plain.left(head) + QChar(0x2026) + plain.right(tail);
}

void MessageBar::showMessage(const UiText &text)
{
    // A modal page or dialog over the window (a full-window screen, a
    // preview) would hide the bar: the message goes to that page instead,
    // on a bar of its own that goes away with it.
    QWidget *top = QApplication::activeModalWidget();
    if (top && top != window() && !top->isAncestorOf(this)) {
        auto *bar = top->findChild<MessageBar *>(QStringLiteral("MessageBar"), Qt::FindDirectChildrenOnly);
        if (!bar)
            bar = new MessageBar(top);
        if (bar != this) {
            // Kept here too: the window's bar tells what it said last.
            _text = text;
            _shown = boundedText(text.translated());
            _label->setText(withBreakOpportunities(_shown));
            hide();
            bar->showMessage(text);
            return;
        }
    }
    display(text, false);
    _timer->start();
}

void MessageBar::showLastingMessage(const UiText &text)
{
    std::erase_if(_lasting, [&text](const UiText &shown) { return shown.isSameKindAs(text); });
    _lasting.push_back(text);
    // Something to read outranks a passing word.
    _timer->stop();
    display(text, true);
}

void MessageBar::clearLastingMessage()
{
    if (_lasting.empty())
        return;
    _lasting.pop_back();
    showLastingBeneath();
}

void MessageBar::clearLastingMessage(const UiText &text)
{
    const auto found = std::find(_lasting.begin(), _lasting.end(), text);
    if (found == _lasting.end())
        return;
    const bool shown = std::next(found) == _lasting.end();
    _lasting.erase(found);
    if (shown)
        showLastingBeneath();
}

void MessageBar::showLastingBeneath()
{
    if (_timer->isActive())
        return;
    if (_lasting.empty())
        hide();
    else
        display(_lasting.back(), true);
}

void MessageBar::passingMessageEnded()
{
    showLastingBeneath();
}

void MessageBar::display(const UiText &text, bool lasting)
{
    _text = text;
    _shown = boundedText(text.translated());
    _label->setText(withBreakOpportunities(_shown));
    _close->setVisible(lasting);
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
    const int width = std::min(parentWidget()->width() - 2 * margin, 640);
    const int height = heightForWidth(width) > 0 ? heightForWidth(width) : sizeHint().height();
    setGeometry((parentWidget()->width() - width) / 2, parentWidget()->height() - height - margin, width, height);
}

bool MessageBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible())
        reposition();
    return QWidget::eventFilter(watched, event);
}

} // namespace zembra
