#pragma once

#include "l10n/app_localizations.h"
#include "session/workspace_mode_controller.h"

namespace zembra {

// The editor mode. Its panes (the structure, the editor, the pinned section
// and the inspector) live as long as the window, because focus mode shows
// the editor over every mode; the window's body places them itself, so the
// mode has no widget of its own. The editor keeps the section's text in every
// mode, so it never keeps the user here.
class EditorModeController : public WorkspaceModeController
{
public:
    static QString modeId() { return QStringLiteral("editor"); }

    QString id() const override { return modeId(); }
    QString titleKey() const override { return QString::fromUtf8(uiKey("Editor")); }
    QString icon() const override { return QStringLiteral("edit_note"); }
    bool needsBook() const override { return false; }
    QWidget *createWidget(QWidget *) override { return nullptr; }
    void activate(const WorkspaceModeRequest &) override {}
};

} // namespace zembra
