#include "features/workspace/zembra_workspace_app_bar.h"

#include "data/exchange/manuscript_export_service.h"
#include "features/workspace/writing_mood_header_background.h"
#include "features/workspace/writing_mood_picker_dialog.h"
#include "ui_kit/zembra_brand.h"
#include "jobs/await_guard.h"
#include "l10n/app_localizations.h"
#include "l10n/user_action.h"
#include "theme/app_icons.h"
#include "theme/app_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QResizeEvent>

namespace zembra {

namespace {

// The focus bar's title: plain text (a section's own title is never looked
// up in the translations), one line, cut with an ellipsis.
class ElidedTitle : public QLabel
{
public:
    explicit ElidedTitle(QWidget *parent)
        : QLabel(parent)
    {
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    void setFullText(const QString &text)
    {
        _full = text;
        fit();
    }
    const QString &fullText() const { return _full; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        fit();
    }

private:
    void fit() { setText(fontMetrics().elidedText(_full, Qt::ElideRight, std::max(0, width()))); }

    QString _full;
};

// A project-menu entry: the icon at 20 units and the translated label.
QAction *addMenuAction(QMenu *menu, const QString &icon, const char *english, const QColor &iconColor,
                       const std::function<void()> &callback, bool enabled, const QString &name)
{
    QAction *action = menu->addAction(app_icons::icon(icon, iconColor), uiText(QString::fromUtf8(english)));
    action->setObjectName(name);
    action->setData(QString::fromUtf8(english));
    action->setEnabled(enabled && bool(callback));
    if (callback)
        QObject::connect(action, &QAction::triggered, menu, [callback]() { runUserAction(callback); });
    return action;
}

} // namespace

// ---------------------------------------------------------------------------

SaveButton::SaveButton(QWidget *parent)
    : IconButton(QStringLiteral("save"), QStringLiteral("Save"), nullptr, parent)
{
}

void SaveButton::setState(bool projectOpen, bool hasTextVersion, bool versionLocked, std::function<void()> save)
{
    if (versionLocked) {
        setIconName(QStringLiteral("lock"));
        setEnglishTooltip(QStringLiteral("Current version is locked"));
        setOnPressed(nullptr);
        return;
    }
    setIconName(QStringLiteral("save"));
    if (hasTextVersion) {
        setEnglishTooltip(QStringLiteral("Save"));
        setOnPressed(projectOpen ? std::move(save) : nullptr);
    } else {
        setEnglishTooltip(QStringLiteral("Folders do not contain text"));
        setOnPressed(nullptr);
    }
}

// ---------------------------------------------------------------------------

ZembraWorkspaceAppBar::ZembraWorkspaceAppBar(ZembraWorkspaceAppBarInputs inputs, QWidget *parent)
    : QWidget(parent)
    , _inputs(std::move(inputs))
    , _moodPicker([](QWidget *owner, WritingMood current) { return zembra::showWritingMoodPicker(owner, current); })
{
    setObjectName(QStringLiteral("ZembraWorkspaceAppBar"));
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    build();
    refresh(_inputs);
    connect(&ThemeScope::instance(), &ThemeScope::themeChanged, this, [this]() { refresh(_inputs); });
    connect(&LocalizationScope::instance(), &LocalizationScope::languageChanged, this, [this]() { refresh(_inputs); });
}

IconButton *ZembraWorkspaceAppBar::iconButton(const QString &icon, const QString &englishTooltip, const QString &name)
{
    auto *button = new IconButton(icon, englishTooltip, nullptr, this);
    button->setObjectName(name);
    return button;
}

void ZembraWorkspaceAppBar::build()
{
    _background = new WritingMoodHeaderBackground(WritingMood::neutral, {}, this);

    auto *stack = new QHBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    // The workspace bar.
    _workspaceBar = new QWidget(this);
    _workspaceBar->setObjectName(QStringLiteral("AppBarWorkspace"));
    auto *row = new QHBoxLayout(_workspaceBar);
    row->setContentsMargins(16, 0, trailingGap, 0);
    row->setSpacing(2);
    _brand = new ZembraBrand(brandSize, std::nullopt, {}, _workspaceBar);
    row->addWidget(_brand, 1);
    row->addSpacing(12);
    _newBook = iconButton(QStringLiteral("library_add"), QStringLiteral("New book"), QStringLiteral("AppBarNewBook"));
    _openBook = iconButton(QStringLiteral("folder_open"), QStringLiteral("Open book"), QStringLiteral("AppBarOpenBook"));
    _divider = new QWidget(_workspaceBar);
    _divider->setObjectName(QStringLiteral("AppBarDivider"));
    _divider->setFixedSize(1, dividerHeight);
    _divider->setAttribute(Qt::WA_StyledBackground);
    _mood = iconButton(QStringLiteral("texture"), QStringLiteral("Writing atmosphere"), QStringLiteral("AppBarMood"));
    _findReplace = iconButton(QStringLiteral("find_replace"), QStringLiteral("Find and replace"),
                              QStringLiteral("AppBarFindReplace"));
    _preview = iconButton(QStringLiteral("chrome_reader_mode"), QStringLiteral("Full book preview"),
                          QStringLiteral("AppBarPreview"));
    _export = iconButton(QStringLiteral("ios_share"), QStringLiteral("Export"), QStringLiteral("AppBarExport"));
    _save = new SaveButton(_workspaceBar);
    _save->setObjectName(QStringLiteral("AppBarSave"));
    _projectMenuButton =
        iconButton(QStringLiteral("more_vert"), QStringLiteral("Project menu"), QStringLiteral("AppBarProjectMenu"));
    for (QWidget *widget : std::initializer_list<QWidget *>{_newBook, _openBook}) {
        widget->setParent(_workspaceBar);
        row->addWidget(widget);
    }
    row->addSpacing(6);
    row->addWidget(_divider);
    row->addSpacing(6);
    for (QWidget *widget : std::initializer_list<QWidget *>{_mood, _findReplace, _preview, _export, _save,
                                                            _projectMenuButton}) {
        widget->setParent(_workspaceBar);
        row->addWidget(widget);
    }
    stack->addWidget(_workspaceBar);

    // The focus bar.
    _focusBar = new QWidget(this);
    _focusBar->setObjectName(QStringLiteral("AppBarFocusBar"));
    auto *focus = new QHBoxLayout(_focusBar);
    focus->setContentsMargins(4, 0, trailingGap, 0);
    focus->setSpacing(2);
    _exitFocus = iconButton(QStringLiteral("fullscreen_exit"), QStringLiteral("Exit focus mode"),
                            QStringLiteral("AppBarExitFocus"));
    _exitFocus->setParent(_focusBar);
    focus->addWidget(_exitFocus);
    focus->addSpacing(8);
    auto *title = new ElidedTitle(_focusBar);
    title->setObjectName(QStringLiteral("AppBarTitle"));
    applyTextStyle(title, AppTextStyle::titleMedium);
    _focusTitle = title;
    focus->addWidget(_focusTitle, 1);
    _previous = iconButton(QStringLiteral("arrow_back"), QStringLiteral("Previous structure item"),
                           QStringLiteral("AppBarPrevious"));
    _next = iconButton(QStringLiteral("arrow_forward"), QStringLiteral("Next structure item"),
                       QStringLiteral("AppBarNext"));
    _focusSave = new SaveButton(_focusBar);
    _focusSave->setObjectName(QStringLiteral("AppBarFocusSave"));
    for (QWidget *widget : std::initializer_list<QWidget *>{_previous, _next, _focusSave}) {
        widget->setParent(_focusBar);
        focus->addWidget(widget);
    }
    stack->addWidget(_focusBar);

    _export->setOnPressed(nullptr);
    _background->lower();
}

void ZembraWorkspaceAppBar::refresh(ZembraWorkspaceAppBarInputs inputs)
{
    _inputs = std::move(inputs);
    const ZembraWorkspaceAppBarInputs &in = _inputs;
    _palette = WritingMoodHeaderPalette::resolve(in.writingMood, ThemeScope::instance().theme().scheme());
    _background->setMood(in.writingMood, _palette);

    _workspaceBar->setVisible(!in.focusMode);
    _focusBar->setVisible(in.focusMode);

    // The workspace bar.
    _brand->setSubtitle(in.projectTitle);
    _newBook->setOnPressed(in.createProject);
    _openBook->setOnPressed(in.openProject);
    const AwaitGuard self(this);
    _mood->setIconName(describeWritingMood(in.writingMood).icon);
    _mood->setOnPressed(in.projectOpen && in.setWritingMood ? std::function<void()>([self]() {
        if (self)
            self->showWritingMoodPicker();
    })
                                                            : nullptr);
    _findReplace->setOnPressed(in.projectOpen ? in.showFindReplace : nullptr);
    _preview->setOnPressed(in.projectOpen ? in.showFullBookPreview : nullptr);
    rebuildMenus();
    _export->setOnPressed(in.projectOpen ? std::function<void()>([self]() {
        if (self && self->_exportMenu)
            self->_exportMenu->popup(self->_export->mapToGlobal(QPoint(0, self->_export->rect().bottom())));
    })
                                         : nullptr);
    _projectMenuButton->setOnPressed([self]() {
        if (self && self->_projectMenu) {
            self->_projectMenu->popup(
                self->_projectMenuButton->mapToGlobal(QPoint(0, self->_projectMenuButton->rect().bottom())));
        }
    });
    _save->setState(in.projectOpen, in.selectionIsTextNode, in.currentVersionLocked, in.save);

    // The focus bar.
    _exitFocus->setOnPressed(in.toggleFocusMode);
    static_cast<ElidedTitle *>(_focusTitle)->setFullText(in.title);
    _previous->setOnPressed(in.canGoToPreviousNode ? in.goToPreviousNode : nullptr);
    _next->setOnPressed(in.canGoToNextNode ? in.goToNextNode : nullptr);
    _focusSave->setState(in.projectOpen, in.selectionIsTextNode, in.currentVersionLocked, in.save);

    applyColors();
}

void ZembraWorkspaceAppBar::rebuildMenus()
{
    const ZembraWorkspaceAppBarInputs &in = _inputs;
    const QColor iconColor = ThemeScope::instance().theme().color(ColorRole::onSurfaceVariant);
    // A menu the user has open stays as it is (the window redraws on every
    // change, an autosave too); it is made anew at the first redraw after
    // it closed. The old one lives on while the entry chosen from it runs: a
    // dialog that entry opens redraws the window before the menu is done.
    const bool exportOpen = _exportMenu && _exportMenu->isVisible();
    const bool projectOpen = _projectMenu && _projectMenu->isVisible();
    if (!exportOpen) {
        deleteAfterUserActions(_exportMenu);
        _exportMenu = new QMenu(this);
        _exportMenu->setObjectName(QStringLiteral("AppBarExportMenu"));
    }
    if (!projectOpen) {
        deleteAfterUserActions(_projectMenu);
        _projectMenu = new QMenu(this);
        _projectMenu->setObjectName(QStringLiteral("AppBarProjectMenuList"));
        // Each entry: its symbol at 20 units, then the label.
        _projectMenu->setStyleSheet(QStringLiteral("QMenu { icon-size: %1px; } QMenu::icon { padding-left: %2px; }")
                                        .arg(menuIconSize)
                                        .arg(menuEntryInset));
    }
    const bool open = in.projectOpen;
    const auto publication = [&in](ManuscriptExportFormat format) -> std::function<void()> {
        if (!in.exportPublication)
            return nullptr;
        return [callback = in.exportPublication, format]() { callback(int(format)); };
    };
    const auto addExport = [&](const char *english, const std::function<void()> &callback, const QString &name) {
        QAction *action = _exportMenu->addAction(uiText(QString::fromUtf8(english)));
        action->setObjectName(name);
        action->setEnabled(open && bool(callback));
        if (callback)
            connect(action, &QAction::triggered, _exportMenu, [callback]() { runUserAction(callback); });
    };
    if (!exportOpen) {
        addExport(uiKey("Markdown"), in.exportMarkdown, QStringLiteral("ExportMarkdown"));
        addExport(uiKey("Text"), in.exportPlainText, QStringLiteral("ExportText"));
        _exportMenu->addSeparator();
        addExport(uiKey("DOCX"), publication(ManuscriptExportFormat::docx), QStringLiteral("ExportDocx"));
        addExport(uiKey("EPUB"), publication(ManuscriptExportFormat::epub), QStringLiteral("ExportEpub"));
        addExport(uiKey("PDF"), publication(ManuscriptExportFormat::pdf), QStringLiteral("ExportPdf"));
    }
    if (projectOpen)
        return;
    QMenu *m = _projectMenu;
    addMenuAction(m, QStringLiteral("menu_book"), uiKey("Demo books"), iconColor, in.showDemoBooks, true,
                  QStringLiteral("demoBooks"));
    addMenuAction(m, QStringLiteral("upload_file"), uiKey("Import manuscript"), iconColor, in.importManuscript, true,
                  QStringLiteral("import"));
    m->addSeparator();
    addMenuAction(m, QStringLiteral("backup"), uiKey("Create backup"), iconColor, in.backupProject, open,
                  QStringLiteral("backup"));
    addMenuAction(m, QStringLiteral("restore"), uiKey("Backup history"), iconColor, in.showBackupManager, open,
                  QStringLiteral("backupHistory"));
    addMenuAction(m, QStringLiteral("delete_sweep"), uiKey("Trash"), iconColor, in.showTrash, open,
                  QStringLiteral("trash"));
    m->addSeparator();
    addMenuAction(m, QStringLiteral("track_changes"), uiKey("Writing goals"), iconColor, in.showWritingGoals, open,
                  QStringLiteral("goals"));
    addMenuAction(m, QStringLiteral("fact_check"), uiKey("Check manuscript"), iconColor, in.showManuscriptCheck,
                  open, QStringLiteral("check"));
    m->addSeparator();
    addMenuAction(m, QStringLiteral("smart_toy"), uiKey("GPT settings"), iconColor, in.showAiSettings, true,
                  QStringLiteral("aiSettings"));
    addMenuAction(m, QStringLiteral("palette"), uiKey("Appearance"), iconColor, in.showAppearanceSettings, true,
                  QStringLiteral("appearanceSettings"));
    addMenuAction(m, QStringLiteral("translate"), uiKey("Languages"), iconColor, in.showLanguageSettings, true,
                  QStringLiteral("languageSettings"));
    m->addSeparator();
    addMenuAction(m, QStringLiteral("new_releases"), uiKey("What's new"), iconColor, in.showWhatsNew, true,
                  QStringLiteral("whatsNew"));
}

void ZembraWorkspaceAppBar::applyColors()
{
    const WritingMoodHeaderPalette &p = _palette;
    for (IconButton *button : {_newBook, _openBook, _mood, _findReplace, _preview, _export,
                               static_cast<IconButton *>(_save), _projectMenuButton, _exitFocus, _previous, _next,
                               static_cast<IconButton *>(_focusSave)})
        button->setIconColor(p.foreground);
    QColor divider = p.secondary;
    divider.setAlphaF(float(dividerOpacity));
    _divider->setStyleSheet(QStringLiteral("background: %1;").arg(divider.name(QColor::HexArgb)));
    QPalette titlePalette = _focusTitle->palette();
    titlePalette.setColor(QPalette::WindowText, p.foreground);
    _focusTitle->setPalette(titlePalette);

    ZembraBrandStyles styles;
    QFont title = textFont(AppTextStyle::titleMedium);
    title.setWeight(QFont::Bold);
    styles.titleFont = title;
    styles.titleColor = p.foreground;
    styles.versionFont = textFont(AppTextStyle::labelSmall);
    styles.versionColor = p.secondary;
    styles.subtitleFont = textFont(AppTextStyle::bodySmall);
    styles.subtitleColor = p.secondary;
    _brand->setStyles(styles);
}

void ZembraWorkspaceAppBar::showWritingMoodPicker()
{
    if (!_inputs.projectOpen || !_inputs.setWritingMood || !_moodPicker)
        return;
    const WritingMood current = _inputs.writingMood;
    const AwaitGuard self(this);
    const std::optional<WritingMood> chosen = _moodPicker(window(), current);
    // The window may have redrawn, or gone, while the picker was open.
    if (!self || !chosen || *chosen == current)
        return;
    if (_inputs.setWritingMood)
        _inputs.setWritingMood(*chosen);
}

void ZembraWorkspaceAppBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _background->setGeometry(rect());
}

} // namespace zembra
