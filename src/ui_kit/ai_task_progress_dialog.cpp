#include "ui_kit/ai_task_progress_dialog.h"

#include "data/util/error_text.h"
#include "ui_kit/ai_dialog_parts.h"
#include "l10n/app_localizations.h"
#include "l10n/localized_button.h"
#include "l10n/localized_text.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace zembra {

namespace {

constexpr int indicatorWidth = 160;

} // namespace

AiTaskProgressDialog::AiTaskProgressDialog(const QString &englishTitle, Work work, QWidget *parent)
    : QDialog(parent)
    , _work(std::move(work))
{
    setObjectName(QStringLiteral("AiTaskProgressDialog"));
    QVBoxLayout *column = ai_dialog::frame(this, QString(), englishTitle, contentWidth);

    _pages = new QStackedWidget(this);
    auto *waitingPage = new QWidget(_pages);
    auto *waitingRow = new QHBoxLayout(waitingPage);
    waitingRow->setContentsMargins(0, 8, 0, 8);
    waitingRow->setSpacing(12);
    auto *indicator = new QProgressBar(waitingPage);
    indicator->setObjectName(QStringLiteral("AiTaskProgressIndicator"));
    indicator->setRange(0, 0);
    indicator->setTextVisible(false);
    indicator->setFixedSize(indicatorWidth, 6);
    waitingRow->addWidget(indicator);
    _waiting = new LocalizedText(QStringLiteral("Waiting for the AI provider..."), waitingPage);
    _waiting->setObjectName(QStringLiteral("AiTaskProgressText"));
    _waiting->setWordWrap(true);
    waitingRow->addWidget(_waiting, 1);
    _pages->addWidget(waitingPage);

    _errorLabel = new QLabel(_pages);
    _errorLabel->setObjectName(QStringLiteral("AiTaskProgressError"));
    _errorLabel->setWordWrap(true);
    // The service's error, from outside: never read as markup.
    _errorLabel->setTextFormat(Qt::PlainText);
    _errorLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setThemeForeground(_errorLabel, ColorRole::error);
    _pages->addWidget(_errorLabel);
    column->addWidget(_pages);

    QHBoxLayout *buttons = ai_dialog::actions(column);
    _stop = new LocalizedButton(QStringLiteral("Cancel"), ButtonKind::text, this);
    _stop->setObjectName(QStringLiteral("AiTaskProgressStop"));
    _close = new LocalizedButton(QStringLiteral("Close"), ButtonKind::text, this);
    _close->setObjectName(QStringLiteral("AiTaskProgressClose"));
    _retry = new LocalizedButton(QStringLiteral("Retry"), ButtonKind::filled, this);
    _retry->setObjectName(QStringLiteral("AiTaskProgressRetry"));
    _retry->setIconName(QStringLiteral("refresh"));
    buttons->addWidget(_stop);
    buttons->addWidget(_close);
    buttons->addWidget(_retry);
    const auto leave = [this]() {
        _closing = true;
        _cancellation.cancel();
        QDialog::reject();
    };
    connect(_stop, &QPushButton::clicked, this, leave);
    connect(_close, &QPushButton::clicked, this, leave);
    connect(_retry, &QPushButton::clicked, this, &AiTaskProgressDialog::retry);
    // While the request runs there is nothing to fill in and no action to
    // take: the dialog itself holds the focus, so that Space or Enter from a
    // user still typing does not stop the request (Escape and a click do).
    // Once it failed, Enter retries.
    _stop->setAutoDefault(false);
    _close->setAutoDefault(false);
    _retry->setAutoDefault(false);
    setFocusPolicy(Qt::StrongFocus);
    setFocus(Qt::OtherFocusReason);

    _running = true;
    redraw();
    // The program's quit (a termination signal, the Quit item) closes every
    // window before it ends the program; it is seen here as it begins.
    qApp->installEventFilter(this);
    // The first attempt starts once the dialog's own loop runs, so that a
    // task that ends at once still closes a shown dialog.
    QTimer::singleShot(0, this, &AiTaskProgressDialog::retry);
}

AiTaskProgressDialog::~AiTaskProgressDialog()
{
    _cancellation.cancel();
}

void AiTaskProgressDialog::retry()
{
    // A new attempt gets a token of its own; the last one has ended.
    _cancellation.cancel();
    _cancellation = AiCancellation();
    const int number = ++_attempt;
    _running = true;
    _error.clear();
    redraw();
    attempt(number);
}

QCoro::Task<> AiTaskProgressDialog::attempt(int number)
{
    QPointer<AiTaskProgressDialog> self(this);
    const Work work = _work;
    const AiCancellation cancellation = _cancellation;
    QString error;
    bool done = false;
    try {
        QCoro::Task<> running = work(cancellation);
        co_await running;
        done = true;
    } catch (...) {
        error = currentErrorText();
    }
    // A dialog that was closed, or an attempt a later one replaced, is left.
    if (!self || _closing || number != _attempt)
        co_return;
    if (done) {
        _closing = true;
        accept();
        co_return;
    }
    _running = false;
    _error = error;
    redraw();
}

void AiTaskProgressDialog::setProgressText(const std::optional<QString> &text)
{
    _progressText = text;
    redraw();
}

QString AiTaskProgressDialog::waitingText() const
{
    return _waiting->text();
}

void AiTaskProgressDialog::reject()
{
    // Escape does not dismiss the dialog; only its own buttons close it.
}

void AiTaskProgressDialog::closeEvent(QCloseEvent *event)
{
    // A quit is not held up by an answer nobody would read: the attempt is
    // cancelled as by Stop and the dialog lets the quit go on.
    if (!_closing && _quitting) {
        _closing = true;
        _cancellation.cancel();
        QDialog::reject();
    }
    if (!_closing)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

bool AiTaskProgressDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == qApp && event->type() == QEvent::Quit && !_quitting) {
        _quitting = true;
        // A quit that another window refused is over by the next turn.
        QTimer::singleShot(0, this, [this]() { _quitting = false; });
    }
    return QDialog::eventFilter(watched, event);
}

void AiTaskProgressDialog::redraw()
{
    _pages->setCurrentIndex(_running ? 0 : 1);
    if (_progressText)
        _waiting->setEnglishText(UiText::verbatim(*_progressText));
    else
        _waiting->setEnglishText(QStringLiteral("Waiting for the AI provider..."));
    _errorLabel->setText(_error);
    _stop->setVisible(_running);
    _close->setVisible(!_running);
    _retry->setVisible(!_running);
    _retry->setDefault(!_running);
}

} // namespace zembra
