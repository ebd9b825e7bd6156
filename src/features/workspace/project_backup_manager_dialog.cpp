/*
 * Lists the backups of the open project file in a dialog, makes a new one on request and puts an
 * old one back, all through the backup service. Loading and the two actions only change the state
 * fields; redraw then rebuilds the rows and buttons from them, so a change of state is not visible
 * until redraw has run. What the service throws is caught and kept as text for the frame, and the
 * dialog stays open. Restoring is the one path that suspends, at its confirmation question, and
 * the one that closes the dialog with a true answer.
 */
#include "features/workspace/project_backup_manager_dialog.h"

#include "data/store/repositories/project_file_repository.h"
#include "data/util/error_text.h"
#include "features/workspace/project_trash_dialog.h"
#include "ui_kit/list_dialog_frame.h"
#include "ui_kit/workspace_prompts.h"
#include "jobs/await_guard.h"
#include "l10n/app_localizations.h"
#include "l10n/icon_button.h"
#include "l10n/localized_button.h"
#include "l10n/localized_text.h"
#include "l10n/user_action.h"
#include "theme/app_icons.h"
#include "theme/app_theme.h"
#include "theme/warning_color.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace zembra {

namespace {

constexpr int statusIconSize = 16;

// One integrity result: a verified or an error mark and its text.
QWidget *integrityStatus(bool passed)
{
    // Made without a parent: the row layout it is added to brings it under the dialog, which then
    // owns it.
    auto *status = new QWidget;
    status->setObjectName(passed ? QStringLiteral("integrityPassed") : QStringLiteral("integrityFailed"));
    auto *layout = new QHBoxLayout(status);
    layout->setContentsMargins(0, 4, 0, 0);
    layout->setSpacing(6);
    auto *icon = new QLabel;
    // Added without a picture, which is set only in the theme callback below, together with the
    // text colour, so the two change as one.
    layout->addWidget(icon);
    auto *text = new LocalizedText(passed ? QStringLiteral("Integrity check passed")
                                          : QStringLiteral("Integrity check failed"));
    applyTextStyle(text, AppTextStyle::labelSmall);
    QFont font = text->font();
    font.setWeight(QFont::DemiBold);
    text->setFont(font);
    layout->addWidget(text);
    // The mark and its text in the colour of the theme in force.
    followTheme(status, [passed, icon, text]() {
        const QColor color = passed ? statusColor(StatusColor::integrityPassed)
                                    : ThemeScope::instance().theme().color(ColorRole::error);
        icon->setPixmap(app_icons::pixmap(passed ? QStringLiteral("verified") : QStringLiteral("error"),
                                          statusIconSize, color));
        text->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
    });
    layout->addStretch(1);
    return status;
}

} // namespace

// Units step at 1024, with one decimal above plain bytes. Rounding happens after the unit is
// chosen, so 1048575 bytes is still below a megabyte and reads "1024.0 KB". Megabytes are the
// largest unit: 5 GB reads "5120.0 MB".
QString ProjectBackupManagerDialog::formatFileSize(qint64 bytes)
{
    constexpr qint64 kilobyte = 1024;
    constexpr qint64 megabyte = 1024 * 1024;
    if (bytes < kilobyte)
        return QString::number(bytes) + QStringLiteral(" B");
    // QString::number always writes a point, whatever the locale.
    if (bytes < megabyte)
        return QString::number(double(bytes) / kilobyte, 'f', 1) + QStringLiteral(" KB");
    // The cast keeps the fraction: 1572864 bytes gives "1.5 MB", where an integer division would
    // give "1.0 MB".
    return QString::number(double(bytes) / megabyte, 'f', 1) + QStringLiteral(" MB");
}

UiText ProjectBackupManagerDialog::backupReasonLabel(const QString &reason)
{
    static const QHash<QString, const char *> labels{
        {QStringLiteral("opened"), uiKey("On open")},
        {QStringLiteral("automatic"), uiKey("Automatic")},
        {QStringLiteral("manual"), uiKey("Manual")},
        {QStringLiteral("before_restore"), uiKey("Before restore")},
        {QStringLiteral("before_version_delete"), uiKey("Before deleting version")},
        {QStringLiteral("before_permanent_delete"), uiKey("Before permanent delete")},
        {QStringLiteral("legacy"), uiKey("Earlier backup")},
    };
    // The match is exact and case-sensitive. "before_restore" finds its label, while an unlisted
    // reason such as "after_import" falls through and reads "after import".
    const auto found = labels.constFind(reason);
    if (found != labels.constEnd())
        return UiText(*found);
    // A reason of a later version of the program, shown as it is written.
    return UiText::verbatim(QString(reason).replace(u'_', u' '));
}

// The service and the prompts are held by reference and must outlive the dialog. The frame and
// both buttons have to exist before the closing reload, because its redraw uses all three.
ProjectBackupManagerDialog::ProjectBackupManagerDialog(std::shared_ptr<ProjectFileRepository> database,
                                                       ProjectBackupService &backups, WorkspacePrompts &prompts,
                                                       QWidget *parent)
    : QDialog(parent)
    , _database(std::move(database))
    , _service(backups)
    , _prompts(prompts)
{
    setObjectName(QStringLiteral("projectBackupManagerDialog"));
    _frame =
        buildListDialogFrame(*this, QStringLiteral("Backup history"), QStringLiteral("No backups yet"),
                             {QStringLiteral("backupError"), QStringLiteral("backupsEmpty"), QStringLiteral("backupList")},
                             QSize(contentWidth, contentHeight));
    QVBoxLayout *layout = _frame.layout;

    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    _close = new LocalizedButton(QStringLiteral("Close"), ButtonKind::text);
    _close->setObjectName(QStringLiteral("backupClose"));
    connect(_close, &QPushButton::clicked, this, [this]() {
        // Set before accept(), which emits the dialog's closing signals, so a listener already
        // finds the answer in place.
        _answer = false;
        accept();
    });
    actions->addWidget(_close);
    _create = new LocalizedButton(QStringLiteral("Create backup"), ButtonKind::filled);
    _create->setObjectName(QStringLiteral("backupCreate"));
    _create->setIconName(QStringLiteral("backup"));
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter could then start
    // a backup.
    _create->setAutoDefault(false);
    connect(_create, &QPushButton::clicked, this, [this]() { createBackup(); });
    actions->addWidget(_create);
    layout->addLayout(actions);

    reload();
}

// Collects the list and the check results in locals and moves them in together at the end. If the
// listing or any single check throws, the previous list and its results stay a matching pair and
// only the error changes. Each listed backup is checked again on every call, so the time taken
// grows with their number.
void ProjectBackupManagerDialog::reload()
{
    try {
        std::vector<ProjectBackup> listed = _service.listBackups(_database->path());
        QHash<QString, bool> integrity;
        for (const ProjectBackup &backup : listed)
            integrity.insert(backup.path, _service.checkBackupIntegrity(backup.path));
        _backups = std::move(listed);
        _integrity = std::move(integrity);
        _error.reset();
    } catch (...) {
        _error = currentErrorText();
    }
    // Cleared after a failure too, so that the frame is not left in its loading state.
    _loading = false;
    redraw();
}

// A new backup appears in the rows only through reload, which reports a failed listing in _error
// by itself. If making the backup throws, reload is skipped and the earlier list is kept.
void ProjectBackupManagerDialog::createBackup()
{
    _busy = true;
    _error.reset();
    redraw();
    try {
        _service.createBackup(*_database, QStringLiteral("manual"));
        reload();
    } catch (...) {
        _error = currentErrorText();
    }
    // The redraw inside reload ran while _busy was still true and left the buttons disabled; the
    // one after this line enables them.
    _busy = false;
    redraw();
}

// Takes the backup by value, because the coroutine lives on after the click that started it, and a
// redraw meanwhile may remove the button whose handler held the original.
QCoro::Task<> ProjectBackupManagerDialog::restore(ProjectBackup backup)
{
    const AwaitGuard self(this);
    // Restoring throws away what was written since the backup: the question
    // opens on Cancel.
    std::vector<PromptAction> actions{
        {QStringLiteral("Cancel"), PromptActionKind::text, QString()},
        {QStringLiteral("Restore"), PromptActionKind::filled, QStringLiteral("restore"), true},
    };
    const UiText title("Restore backup");
    const UiText question = UiText("Replace the current project with the backup from ")
                            + ProjectTrashDialog::timeText(backup.createdAt) + QStringLiteral("?\n\n")
                            + UiText("A backup of the current state will be created first.");
    const std::optional<int> choice =
        co_await _prompts.choose(title, question, std::move(actions));
    // The dialog may be gone by the time the question is answered, so the guard is tested before
    // any member is used. The choice is an index into the actions: 0 is Cancel, 1 is Restore, and
    // an empty choice also differs from 1.
    if (!self || choice != 1)
        co_return;
    // Nothing is awaited from here on, so one test of the guard is enough.
    _busy = true;
    _error.reset();
    redraw();
    try {
        _service.restoreBackup(backup.path, *_database);
        // Success leaves _busy set: the dialog is closing, and its buttons stay disabled until it
        // is gone. Only a failure goes on to enable them again.
        _answer = true;
        accept();
        co_return;
    } catch (...) {
        _error = currentErrorText();
    }
    _busy = false;
    redraw();
}

// Rebuilds the rows from nothing each time, since a row keeps no tie to the state: its Restore
// button reads _busy once, when it is made.
void ProjectBackupManagerDialog::redraw()
{
    _close->setEnabled(!_busy);
    _create->setEnabled(!_busy);
    _create->setIconName(_busy ? QStringLiteral("hourglass_empty") : QStringLiteral("backup"));
    _frame.showState(_error, _loading, _backups.empty());
    _frame.clearRows();
    for (const ProjectBackup &backup : _backups) {
        QHBoxLayout *rowLayout = _frame.addRow(QStringLiteral("backupRow"));
        auto *icon = new QLabel;
        setThemeIcon(icon, QStringLiteral("inventory_2"), 24, ColorRole::onSurfaceVariant);
        rowLayout->addWidget(icon, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *when = new QLabel(ProjectTrashDialog::timeText(backup.createdAt));
        applyTextStyle(when, AppTextStyle::titleSmall);
        texts->addWidget(when);
        // The reason in the interface language, then the size.
        auto *details = new LocalizedText(backupReasonLabel(backup.reason) + QStringLiteral("  ")
                                          + formatFileSize(backup.sizeBytes));
        details->setObjectName(QStringLiteral("backupRowDetails"));
        applyTextStyle(details, AppTextStyle::bodySmall);
        setThemeForeground(details, ColorRole::onSurfaceVariant);
        texts->addWidget(details);
        // A path without a stored result counts as failed. reload fills the list and the results
        // together, so the default is not expected to be used.
        texts->addWidget(integrityStatus(_integrity.value(backup.path, false)));
        rowLayout->addLayout(texts, 1);
        // The handler holds its own copy of the backup, as reload replaces _backups. The returned
        // task can be dropped: a QCoro task starts at once and runs on without being awaited.
        auto *restoreButton = new IconButton(QStringLiteral("restore"), QStringLiteral("Restore this backup"),
                                             [this, backup]() { restore(backup); });
        restoreButton->setObjectName(QStringLiteral("backupRestore"));
        restoreButton->setEnabled(!_busy);
        rowLayout->addWidget(restoreButton);
    }
    _frame.finishRows();
}

} // namespace zembra
