#pragma once

#include "features/settings/settings_prompts.h"

#include <QPointer>
#include <QWidget>

#include <functional>

namespace zembra {

// The settings pages as real modal dialogs over the given window.
class DialogSettingsPrompts : public SettingsPrompts
{
public:
    explicit DialogSettingsPrompts(QWidget *window);

    QCoro::Task<std::optional<QString>> chooseEntry(QString title, std::vector<SettingsChoiceEntry> entries) override;
    QCoro::Task<std::optional<AppThemeSettings>> chooseAppearance(AppThemeSettings current) override;
    QCoro::Task<> showWhatsNew() override;

private:
    QPointer<QWidget> _window;
};

// The "What's new" page: all welcome slides in their fixed order over the
// whole window, closed by "Close" or "Done", without the create actions. It
// leaves the list of seen slides alone.
void showWhatsNewPage(QWidget *window);
// The page's content; onClose runs when it is skipped or finished.
QWidget *makeWhatsNewScreen(std::function<void()> onClose, QWidget *parent = nullptr);

} // namespace zembra
