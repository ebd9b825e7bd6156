#pragma once

#include "theme/app_theme_settings.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

namespace zembra {

// One entry of a settings choice list: an English label (translated when
// shown), an optional second line under it, an icon, and the answer it gives.
// An entry with a radio mark shows it checked or empty.
struct SettingsChoiceEntry
{
    QString answer;
    QString label;
    QString icon;
    // English text shown translated under the label; empty for none.
    QString subtitle;
    bool enabled = true;
    // A radio mark on the right, checked or not; none without a mark.
    std::optional<bool> checked;
};

// The modal pages of the settings and the "What's new" page. The window shows
// real dialogs; tests script the answers. Every dismissed dialog (Escape, a
// click outside) answers nothing.
class SettingsPrompts
{
public:
    virtual ~SettingsPrompts() = default;

    // A modal list of entries under a title, without buttons; tapping an
    // enabled entry closes it with that entry's answer.
    virtual QCoro::Task<std::optional<QString>> chooseEntry(QString title, std::vector<SettingsChoiceEntry> entries) = 0;
    // The appearance dialog over the settings in force; the chosen settings
    // after "Apply".
    virtual QCoro::Task<std::optional<AppThemeSettings>> chooseAppearance(AppThemeSettings current) = 0;
    // The welcome slides as "What's new"; completes when the page is closed.
    virtual QCoro::Task<> showWhatsNew() = 0;
};

} // namespace zembra
