#pragma once

#include "l10n/ui_text.h"
#include "session/workspace_mode_controller.h"
#include "theme/app_theme_settings.h"

#include <QString>
#include <qcoro/qcorotask.h>

namespace zembra {

// What the window context needs of the window state that owns it: running an
// operation with its error shown, the message bar, the moves between modes,
// the language and appearance the application root gives, and the host's
// own menu commands.
class HomeWindowHost
{
public:
    virtual ~HomeWindowHost() = default;

    // Runs an operation without waiting for it; its error is shown.
    virtual void run(QCoro::Task<> task, const QString &what = QString()) = 0;
    virtual void showMessage(const UiText &text) = 0;
    // A message that stays until the user closes it; clearing takes it away
    // only while it is the one shown.
    virtual void showLastingMessage(const UiText &text) = 0;
    virtual void clearLastingMessage(const UiText &text) = 0;
    // The selected section's text takes the keyboard once the window shows
    // it in the editor.
    virtual void focusSectionText() = 0;
    // The mode switch with the steps of leaving the current mode; true when
    // the mode is shown.
    virtual QCoro::Task<bool> switchMode(QString modeId, WorkspaceModeRequest request = {}) = 0;
    virtual void showModeDirectly(const QString &modeId, const WorkspaceModeRequest &request = {}) = 0;
    // Teardown has begun.
    virtual bool tornDown() const = 0;

    virtual AppLanguage language() const = 0;
    // Throws when the root offers no change here.
    virtual void setLanguage(AppLanguage language) = 0;
    virtual AppThemeSettings themeSettings() const = 0;
    virtual void setThemeSettings(const AppThemeSettings &settings) = 0;
    // A host menu command no registered command answers, by name.
    virtual void runHostMenuCommand(const QString &name) = 0;
    // Writes the open book, with the words typed and not yet saved, into a
    // new recovery copy and goes on in it, saying where it is; false, the
    // failure said, when no copy took the words.
    virtual bool keepWordsInRecoveryCopy() { return false; }
};

} // namespace zembra
