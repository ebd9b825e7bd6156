/*
 * Asks whether an imported manuscript becomes a new project or a branch of the open one. Each
 * choice is a clickable entry that carries its own callback; a click records the target in _chosen
 * and accepts the dialog. Without an open project the branch entry gets no callback, which by
 * itself turns it off. Cancel and Escape reject the dialog, so the target should be read only
 * after it was accepted.
 */
#include "features/workspace/manuscript_import_target_dialog.h"

#include "l10n/app_localizations.h"
#include "l10n/localized_button.h"
#include "l10n/localized_text.h"
#include "theme/app_icons.h"
#include "theme/app_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace zembra {

namespace {

// One choice: an icon, a title and a line below; disabled when not offered.
class TargetEntry : public QFrame
{
public:
    // An empty callback means the choice is not offered. The body asks _onChoose and not the
    // parameter, which has been moved from by then.
    TargetEntry(const QString &icon, const QString &title, const QString &subtitle, std::function<void()> onChoose)
        : _onChoose(std::move(onChoose))
    {
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(12, 10, 12, 10);
        layout->setSpacing(14);
        auto *glyph = new QLabel;
        setThemeIcon(glyph, icon, 24, _onChoose ? ColorRole::primary : ColorRole::outline);
        layout->addWidget(glyph);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *heading = new LocalizedText(title);
        applyTextStyle(heading, AppTextStyle::titleSmall);
        texts->addWidget(heading);
        auto *line = new LocalizedText(subtitle);
        line->setWordWrap(true);
        applyTextStyle(line, AppTextStyle::bodySmall);
        setThemeForeground(line, ColorRole::onSurfaceVariant);
        texts->addWidget(line);
        layout->addLayout(texts, 1);
        // A disabled widget gets no mouse events, and its child labels are disabled along with it.
        setEnabled(bool(_onChoose));
        if (_onChoose)
            setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Acts on release inside the entry, so a user who pressed by mistake can drag off it and
        // let go without choosing.
        if (event->button() == Qt::LeftButton && _onChoose && rect().contains(event->position().toPoint())) {
            // The callback closes the dialog, and a handler of that may destroy this entry. The
            // copy keeps the function alive while it runs, and the return keeps the code from
            // touching the entry afterwards.
            const std::function<void()> choose = _onChoose;
            choose();
            return;
        }
        QFrame::mouseReleaseEvent(event);
    }

private:
    std::function<void()> _onChoose;
};

} // namespace

ManuscriptImportTargetDialog::ManuscriptImportTargetDialog(bool projectOpen, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("manuscriptImportTargetDialog"));
    setWindowTitle(uiText(QStringLiteral("Import manuscript")));
    setModal(true);
    setFixedWidth(dialogWidth);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 16);
    layout->setSpacing(8);
    auto *title = new LocalizedText(QStringLiteral("Import manuscript"));
    applyTextStyle(title, AppTextStyle::headlineSmall);
    layout->addWidget(title);
    auto *formats = new LocalizedText(QStringLiteral("DOCX, Markdown, or plain text"));
    applyTextStyle(formats, AppTextStyle::labelMedium);
    setThemeForeground(formats, ColorRole::onSurfaceVariant);
    layout->addWidget(formats);
    auto *text = new LocalizedText(QStringLiteral("Choose where the imported document should be added."));
    text->setWordWrap(true);
    layout->addWidget(text);

    auto *newProject = new TargetEntry(QStringLiteral("note_add"), QStringLiteral("Create a new project"),
                                       QStringLiteral("Build a new book and structure from the imported headings"),
                                       [this]() {
                                           // Set before accept(), which emits its signals at once;
                                           // a handler of them already finds the target.
                                           _chosen = ManuscriptImportTarget::newProject;
                                           accept();
                                       });
    newProject->setObjectName(QStringLiteral("importTargetNewProject"));
    layout->addWidget(newProject);
    // Stays empty when no project is open, and that emptiness is what greys the entry out below.
    std::function<void()> chooseBranch;
    if (projectOpen) {
        chooseBranch = [this]() {
            _chosen = ManuscriptImportTarget::currentProjectBranch;
            accept();
        };
    }
    // The line below the title changes with the same condition as the callback, so a disabled
    // entry says what is needed to enable it.
    auto *branch = new TargetEntry(QStringLiteral("account_tree"), QStringLiteral("Add as a project branch"),
                                   projectOpen ? QStringLiteral("Insert the imported headings into the current structure")
                                               : QStringLiteral("Open a project to import a branch"),
                                   std::move(chooseBranch));
    branch->setObjectName(QStringLiteral("importTargetBranch"));
    layout->addWidget(branch);

    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    auto *cancel = new LocalizedButton(QStringLiteral("Cancel"), ButtonKind::text);
    cancel->setObjectName(QStringLiteral("importTargetCancel"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    actions->addWidget(cancel);
    layout->addLayout(actions);
    // The targets are chosen by a click; Cancel is no answer for Space or
    // Enter from a user still typing: the dialog itself holds the focus
    // (Escape still cancels).
    cancel->setAutoDefault(false);
    // A dialog does not take the focus by default; without this policy it would be left to a child
    // such as the Cancel button.
    setFocusPolicy(Qt::StrongFocus);
    setFocus(Qt::OtherFocusReason);
}

} // namespace zembra
