/*
 * Runs each settings prompt as a blocking modal dialog inside a coroutine, so the dialog has
 * already closed by the time the task yields its answer. The host window is held weakly: once it
 * is gone, both choices answer nothing and the What's new page is skipped. That page wraps the
 * onboarding slides in a dialog, and the callback passed to the slide screen is what ends the
 * dialog's event loop.
 */
#include "features/settings/dialog_settings_prompts.h"

#include "features/onboarding/welcome_onboarding_screen.h"
#include "features/settings/appearance_settings_dialog.h"
#include "features/settings/settings_choice_dialog.h"
#include "theme/app_theme.h"

#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace zembra {

DialogSettingsPrompts::DialogSettingsPrompts(QWidget *window)
    : _window(window)
{
}

QCoro::Task<std::optional<QString>> DialogSettingsPrompts::chooseEntry(QString title,
                                                                       std::vector<SettingsChoiceEntry> entries)
{
    // Destroying the window clears the QPointer, so a late call gives the same empty answer as a
    // dismissed dialog.
    if (!_window)
        co_return std::nullopt;
    co_return showSettingsChoiceDialog(_window, title, std::move(entries));
}

QCoro::Task<std::optional<AppThemeSettings>> DialogSettingsPrompts::chooseAppearance(AppThemeSettings current)
{
    if (!_window)
        co_return std::nullopt;
    co_return showAppearanceSettingsDialog(_window, current);
}

QCoro::Task<> DialogSettingsPrompts::showWhatsNew()
{
    if (_window)
        showWhatsNewPage(_window);
    co_return;
}

QWidget *makeWhatsNewScreen(std::function<void()> onClose, QWidget *parent)
{
    WelcomeOnboardingScreenInputs inputs;
    inputs.slides = welcomeOnboardingSlides();
    // The callback moves into the lambda and lives as long as it does; an empty one is allowed and
    // skipped.
    inputs.onComplete = [onClose = std::move(onClose)]() -> QCoro::Task<> {
        if (onClose)
            onClose();
        co_return;
    };
    inputs.skipLabel = QStringLiteral("Close");
    inputs.finishLabel = QStringLiteral("Done");
    auto *screen = new WelcomeOnboardingScreen(std::move(inputs), parent);
    screen->setObjectName(QStringLiteral("WhatsNewScreen"));
    return screen;
}

void showWhatsNewPage(QWidget *window)
{
    QDialog page(window);
    page.setObjectName(QStringLiteral("WhatsNewPage"));
    page.setModal(true);
    page.setWindowTitle(QStringLiteral("Zembra"));
    setThemeBackground(&page, ColorRole::surface);
    auto *layout = new QVBoxLayout(&page);
    layout->setContentsMargins(0, 0, 0, 0);
    // The dialog lives on the stack, so a timer firing after exec() has ended must find a null
    // guard, not a dangling pointer.
    QPointer<QDialog> guard(&page);
    layout->addWidget(makeWhatsNewScreen(
        [guard]() {
            // After the screen's callback has returned.
            QTimer::singleShot(0, [guard]() {
                if (guard)
                    guard->accept();
            });
        },
        &page));
    // Over the whole window.
    if (window)
        page.setGeometry(window->window()->geometry());
    page.exec();
}

} // namespace zembra
