#pragma once

#include "data/ai/ai_settings.h"
#include "l10n/ui_text.h"
#include "theme/app_theme_settings.h"

#include <QObject>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace zembra {

class AiSettingsStore;
class CommandRegistry;
class LibraryDatabase;
class ProjectSessionController;
class SettingsPrompts;

// What the settings commands need of the window around them.
class SettingsWindow
{
public:
    virtual ~SettingsWindow() = default;

    // The interface language and appearance in force, and their setters
    // (which throw where they cannot be changed).
    virtual AppLanguage language() const = 0;
    virtual void setLanguage(AppLanguage language) = 0;
    virtual AppThemeSettings themeSettings() const = 0;
    virtual void setThemeSettings(const AppThemeSettings &settings) = 0;
    virtual bool closing() const = 0;
    // Runs a command without waiting for it, its error shown.
    virtual void runCommand(QCoro::Task<> task) = 0;
    virtual void showMessage(const UiText &text) = 0;
};

// The settings of the application and of the open book: the Settings page
// with its appearance, language and AI entries, and "What's new". It
// registers these commands and keeps one Settings page open at a time.
class SettingsController : public QObject
{
    Q_OBJECT

public:
    struct Services
    {
        LibraryDatabase &library;
        AiSettingsStore &aiSettings;
        ProjectSessionController &session;
    };

    SettingsController(Services services, SettingsPrompts *prompts, SettingsWindow &window,
                       QObject *parent = nullptr);

    void registerCommands(CommandRegistry &commands);
    // The AI connection dialog, which comes with the AI commands; the task
    // ends once the dialog is closed. Registers its command.
    void setAiSettingsDialog(std::function<QCoro::Task<>()> dialog);

    bool settingsDialogOpen() const { return _settingsDialogOpen; }
    QCoro::Task<> showApplicationSettings();
    QCoro::Task<> showLanguageSettings();
    QCoro::Task<> showApplicationLanguageSettings();
    QCoro::Task<> showTextLanguageSettings();
    QCoro::Task<> showAppearanceSettings();
    QCoro::Task<> showAiSettings();
    QCoro::Task<> showWhatsNew();
    // The AI settings an AI structure action runs with: loaded and checked,
    // with one chance for the user to fix them in the AI settings dialog.
    // None (with a message) when they stay unusable.
    QCoro::Task<std::optional<AiSettings>> resolveAiSettings();

private:
    void registerAiSettingsCommand();
    QCoro::Task<std::optional<AiSettings>> loadAiSettings();

    Services _services;
    SettingsPrompts *_prompts;
    SettingsWindow &_window;
    CommandRegistry *_commands = nullptr;
    std::function<QCoro::Task<>()> _aiSettingsDialog;
    bool _settingsDialogOpen = false;
};

} // namespace zembra
