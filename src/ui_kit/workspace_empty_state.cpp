#include "ui_kit/workspace_empty_state.h"

#include "l10n/localized_button.h"
#include "l10n/localized_text.h"
#include "theme/app_icons.h"
#include "theme/app_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace zembra {

namespace {

// An icon label that redraws itself in its colour role when the theme changes.
QLabel *themedIcon(const QString &name, int size, ColorRole role, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setAlignment(Qt::AlignCenter);
    // Captures by value, because the connection below runs this long after the function returned.
    // The colour and the pixel ratio are read anew at each run.
    auto paint = [label, name, size, role]() {
        label->setPixmap(app_icons::pixmap(name, size, ThemeScope::instance().theme().color(role),
                                           label->devicePixelRatioF()));
    };
    // The signal comes only with a later change, so the first picture is painted by hand.
    paint();
    // The label is the connection's context: deleting it ends the connection, so the captured
    // pointer is not used after that.
    QObject::connect(&ThemeScope::instance(), &ThemeScope::themeChanged, label, paint);
    return label;
}

} // namespace

WorkspaceEmptyState::WorkspaceEmptyState(const QString &iconName, const QString &englishMessage, QWidget *parent)
    : QWidget(parent)
    , _message(englishMessage)
{
    setObjectName(QStringLiteral("WorkspaceEmptyState"));
    auto *column = new QVBoxLayout(this);
    // This stretch and its equal at the end share the spare height, which keeps the icon and text
    // in the middle.
    column->addStretch(1);
    column->addWidget(themedIcon(iconName, iconSize, ColorRole::onSurfaceVariant, this));
    column->addSpacing(gap);
    auto *text = new LocalizedText(englishMessage, this);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    setThemeForeground(text, ColorRole::onSurfaceVariant);
    column->addWidget(text);
    column->addStretch(1);
}

WorkspaceErrorState::WorkspaceErrorState(const QString &message, std::function<void()> retry, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("WorkspaceErrorState"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(margin, margin, margin, margin);
    outer->addStretch(1);
    auto *box = new QWidget(this);
    // Long messages wrap inside this width instead of running across the window: on a page 800
    // wide at least 140 stay free on either side.
    box->setMaximumWidth(maxWidth);
    auto *column = new QVBoxLayout(box);
    column->addWidget(themedIcon(QStringLiteral("error_outline"), iconSize, ColorRole::error, box));
    column->addSpacing(12);
    auto *text = new LocalizedText(message, box);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    column->addWidget(text);
    column->addSpacing(16);
    auto *button = new LocalizedButton(QStringLiteral("Retry"), ButtonKind::filled, box);
    button->setObjectName(QStringLiteral("WorkspaceErrorRetry"));
    button->setIconName(QStringLiteral("refresh"));
    // The lambda holds its own copy of the callback, which lives as long as the connection to the
    // box. Calling an empty std::function throws, hence the test: without a callback a click does
    // nothing.
    QObject::connect(button, &QPushButton::clicked, box, [retry]() {
        if (retry)
            retry();
    });
    column->addWidget(button, 0, Qt::AlignHCenter);
    outer->addWidget(box, 0, Qt::AlignHCenter);
    outer->addStretch(1);
}

QWidget *workspaceLoadingPage(const QString &barObjectName)
{
    constexpr int barWidth = 160;
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    auto *bar = new QProgressBar;
    bar->setObjectName(barObjectName);
    // An equal minimum and maximum of 0 is how QProgressBar is told to show a busy bar without a
    // percentage.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedWidth(barWidth);
    layout->addWidget(bar, 0, Qt::AlignCenter);
    return page;
}

QHBoxLayout *workspaceAppBar(const QString &englishTitle, const QString &titleObjectName, int leftPadding)
{
    auto *appBar = new QHBoxLayout;
    appBar->setContentsMargins(leftPadding, 8, 8, 8);
    // The row is not installed on a widget yet, so the title has no parent until the caller does
    // that.
    auto *title = new LocalizedText(englishTitle);
    title->setObjectName(titleObjectName);
    applyTextStyle(title, AppTextStyle::titleLarge);
    // The stretch of 1 gives the title the spare width, so buttons added later without a stretch
    // sit at the right end.
    appBar->addWidget(title, 1);
    return appBar;
}

} // namespace zembra
