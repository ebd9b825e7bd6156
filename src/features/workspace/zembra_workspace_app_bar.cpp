/*
 * Builds two bar forms, the workspace bar and the focus bar, in one layout, and shows one of them
 * according to the inputs' focusMode. build() makes the widgets and binds command ids to buttons;
 * refresh() then stores the inputs, resolves the mood's palette, fills in both forms, renews the
 * menus, and finishes with applyCommands() and applyColors(), which work on what the earlier steps
 * left behind. A change in the command registry reruns applyCommands() alone, while a change of
 * theme or language repeats refresh() with the stored inputs. Menus and the mood picker can
 * outlast a redraw, so their handlers hold guards and look up members when they run.
 */
#include "features/workspace/zembra_workspace_app_bar.h"

#include "features/workspace/writing_mood_header_background.h"
#include "features/workspace/writing_mood_picker_dialog.h"
#include "ui_kit/zembra_brand.h"
#include "jobs/await_guard.h"
#include "l10n/app_localizations.h"
#include "l10n/localized_text.h"
#include "l10n/tooltip.h"
#include "l10n/user_action.h"
#include "session/workspace_command_ids.h"
#include "theme/app_icons.h"
#include "theme/app_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QResizeEvent>

#include <algorithm>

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
        // With the width ignored, the layout takes no notice of the text's own length: a long
        // title can't widen the bar, and the label can shrink below its text, which is what gives
        // fit() a narrower width to cut to.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    void setFullText(const QString &text)
    {
        // The uncut text is kept apart from the label's text, because fit() replaces the latter
        // with the shortened form.
        _full = text;
        fit();
    }
    const QString &fullText() const { return _full; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        // Cutting again from _full, not from the text on show, brings letters back when the bar
        // grows wider.
        fit();
    }

private:
    void fit() { setText(fontMetrics().elidedText(_full, Qt::ElideRight, std::max(0, width()))); }

    QString _full;
};

// What both bar forms show while the open book can only be read.
QLabel *readOnlyLabel(QWidget *parent, const QString &name)
{
    auto *label = new LocalizedText(UiText("Read-only"), parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    applyTextStyle(label, AppTextStyle::labelLarge);
    Tooltip::attach(label, QStringLiteral("This book is read-only: nothing you change in it can be saved"));
    // Hidden from the start; refresh() shows it when a project is open and read-only.
    label->hide();
    return label;
}

// The property naming the command a menu entry runs.
constexpr const char *commandProperty = "commandId";

} // namespace

// ---------------------------------------------------------------------------

SaveButton::SaveButton(QWidget *parent)
    : IconButton(QStringLiteral("save"), QStringLiteral("Save"), nullptr, parent)
{
}

// The lock is tested first, so a locked version shows the padlock even when hasTextVersion is
// false. Both paths set the icon as well as the tooltip, since the same button goes back and forth
// between the faces: after (true, true) a call with (true, false) has to bring back "save" and
// "Save".
void SaveButton::setFace(bool hasTextVersion, bool versionLocked)
{
    if (versionLocked) {
        setIconName(QStringLiteral("lock"));
        setEnglishTooltip(QStringLiteral("Current version is locked"));
        return;
    }
    setIconName(QStringLiteral("save"));
    setEnglishTooltip(hasTextVersion ? QStringLiteral("Save") : QStringLiteral("Folders do not contain text"));
}

// ---------------------------------------------------------------------------

ZembraWorkspaceAppBar::ZembraWorkspaceAppBar(const CommandRegistry &commands, ZembraWorkspaceAppBarInputs inputs,
                                             QWidget *parent)
    : QWidget(parent)
    , _commands(&commands)
    , _inputs(std::move(inputs))
    , _moodPicker([](QWidget *owner, WritingMood current) { return zembra::showWritingMoodPicker(owner, current); })
{
    setObjectName(QStringLiteral("ZembraWorkspaceAppBar"));
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The widget pointers have no value until build() has run, and refresh() uses them without a
    // check, so this order is fixed.
    build();
    refresh(_inputs);
    // A registry change affects enabled states and bindings but no displayed value, so the menus
    // and colours are left alone.
    connect(&commands, &CommandRegistry::changed, this, &ZembraWorkspaceAppBar::applyCommands);
    // The palette is resolved from the theme's colour scheme, so a new theme needs the full
    // refresh. The argument is a copy of _inputs, which lets refresh() move it back into the
    // member.
    connect(&ThemeScope::instance(), &ThemeScope::themeChanged, this, [this]() { refresh(_inputs); });
    connect(&LocalizationScope::instance(), &LocalizationScope::languageChanged, this, [this]() { refresh(_inputs); });
}

// The bar is only the first parent: build() moves the button into the bar form it belongs to. No
// press handler is given here; it comes from the command bindings or from refresh().
IconButton *ZembraWorkspaceAppBar::iconButton(const QString &icon, const QString &englishTooltip, const QString &name)
{
    auto *button = new IconButton(icon, englishTooltip, nullptr, this);
    button->setObjectName(name);
    return button;
}

// Runs once, from the constructor. Both forms sit in the same layout, and since a hidden widget
// takes no room there, the visible one gets the full width.
void ZembraWorkspaceAppBar::build()
{
    // Left out of the layout on purpose, because it lies behind the bars instead of beside them;
    // resizeEvent() gives it its size.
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
    // The stretch of 1 gives the brand the spare width, which pushes the buttons to the right
    // edge.
    row->addWidget(_brand, 1);
    _readOnly = readOnlyLabel(_workspaceBar, QStringLiteral("AppBarReadOnly"));
    row->addWidget(_readOnly);
    row->addSpacing(12);
    _newBook = iconButton(QStringLiteral("library_add"), QStringLiteral("New book"), QStringLiteral("AppBarNewBook"));
    _openBook = iconButton(QStringLiteral("folder_open"), QStringLiteral("Open book"), QStringLiteral("AppBarOpenBook"));
    _divider = new QWidget(_workspaceBar);
    _divider->setObjectName(QStringLiteral("AppBarDivider"));
    _divider->setFixedSize(1, dividerHeight);
    // Lets this bare widget paint the background that applyColors() sets through its style sheet.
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
    // The order in this list and in the one after the divider is the order on screen, from left to
    // right.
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
    // Held as a plain QLabel, since ElidedTitle is known in this source alone; refresh() casts it
    // back and relies on this assignment.
    _focusTitle = title;
    focus->addWidget(_focusTitle, 1);
    _focusReadOnly = readOnlyLabel(_focusBar, QStringLiteral("AppBarFocusReadOnly"));
    focus->addWidget(_focusReadOnly);
    focus->addSpacing(8);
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

    namespace ids = command_ids;
    // The save command is bound twice, once for each bar form. The mood, export and project menu
    // buttons are absent because they open a picker or a menu instead of running one command;
    // refresh() gives them their handlers.
    for (const auto &[button, id] : std::initializer_list<std::pair<IconButton *, const char *>>{
             {_newBook, ids::newProject}, {_openBook, ids::openProject}, {_findReplace, ids::findReplace},
             {_preview, ids::showFullBookPreview}, {_save, ids::save}, {_exitFocus, ids::toggleFocusMode},
             {_previous, ids::previousNode}, {_next, ids::nextNode}, {_focusSave, ids::save}})
        _bindings.bind(button, id);
    _export->setOnPressed(nullptr);
    // Keeps the backdrop under both bar forms, which are its siblings.
    _background->lower();
}

// Null also when the registry no longer exists. Callers treat null as a disabled command.
QAction *ZembraWorkspaceAppBar::commandAction(const char *id) const
{
    return _commands ? _commands->find(QString::fromLatin1(id)) : nullptr;
}

void ZembraWorkspaceAppBar::applyCommands()
{
    _bindings.apply(_commands);
    // The export button needs just one usable format: if PDF export alone is enabled, the button
    // is enabled and opens a menu with the other four entries greyed out.
    const auto anyEnabled = [this](std::initializer_list<const char *> ids) {
        return std::any_of(ids.begin(), ids.end(), [this](const char *id) {
            const QAction *action = commandAction(id);
            return action && action->isEnabled();
        });
    };
    _export->setEnabled(anyEnabled({command_ids::exportMarkdown, command_ids::exportText, command_ids::exportDocx,
                                    command_ids::exportEpub, command_ids::exportPdf}));
    // The list takes plain pointers out of the guarded members, and a menu that is gone yields
    // null and is skipped.
    for (QMenu *menu : {_exportMenu.data(), _projectMenu.data()}) {
        if (!menu)
            continue;
        for (QAction *entry : menu->actions()) {
            const QByteArray id = entry->property(commandProperty).toByteArray();
            // Separators are actions too, but carry no command property, so their id is empty and
            // they are passed over.
            if (id.isEmpty())
                continue;
            const QAction *action = commandAction(id.constData());
            entry->setEnabled(action && action->isEnabled());
        }
    }
}

QAction *ZembraWorkspaceAppBar::addEntry(QMenu *menu, const char *english, const char *commandId, const QString &name)
{
    // Added without text; the language hook below supplies the label.
    QAction *entry = menu->addAction(QString());
    // A menu kept open across a redraw follows a change of language itself.
    followLanguage(entry, [entry, text = QString::fromUtf8(english)]() { entry->setText(uiText(text)); });
    entry->setObjectName(name);
    // applyCommands() reads this back to find the command whose enabled state the entry copies.
    entry->setProperty(commandProperty, QByteArray(commandId));
    // The handler keeps a guarded registry and the id, not the bar or the action. The command is
    // looked up when the entry is chosen, so an action registered after the menu was made is
    // found, and a registry that has gone makes the choice do nothing.
    QPointer<const CommandRegistry> commands = _commands;
    const QString id = QString::fromLatin1(commandId);
    // With the menu as context, the connection ends when the menu is deleted. Running through
    // runUserAction() ties in with deleteAfterUserActions() in rebuildMenus(), which holds back
    // the deletion of a replaced menu.
    connect(entry, &QAction::triggered, menu, [commands, id]() {
        runUserAction([commands, id]() {
            if (!commands)
                return;
            if (QAction *action = commands->find(id))
                action->trigger();
        });
    });
    return entry;
}

void ZembraWorkspaceAppBar::refresh(ZembraWorkspaceAppBarInputs inputs)
{
    // The parameter is a separate value, so callers may pass _inputs itself, as the theme and
    // language handlers do. Anything that refers to the old _inputs sees the new contents from
    // here on.
    _inputs = std::move(inputs);
    const ZembraWorkspaceAppBarInputs &in = _inputs;
    // Has to come before the backdrop and applyColors(), which both paint from _palette.
    _palette = WritingMoodHeaderPalette::resolve(in.writingMood, ThemeScope::instance().theme().scheme());
    _background->setMood(in.writingMood, _palette);

    _workspaceBar->setVisible(!in.focusMode);
    _focusBar->setVisible(in.focusMode);

    // The workspace bar.
    _brand->setSubtitle(in.projectTitle);
    // The handlers below can be called long after this refresh, so they hold a guard to test and
    // not a bare pointer to the bar.
    const AwaitGuard self(this);
    _mood->setIconName(describeWritingMood(in.writingMood).icon);
    // Without an open project or a callback to receive the choice there is nothing to pick, so the
    // press handler is cleared. It is decided anew at each refresh, as either condition can
    // change.
    _mood->setOnPressed(in.projectOpen && in.setWritingMood ? std::function<void()>([self]() {
        if (self)
            self->showWritingMoodPicker();
    })
                                                            : nullptr);
    rebuildMenus();
    // The handler reads _exportMenu at the press, because rebuildMenus() may have put another menu
    // there since. The menu opens at the button's lower left corner: for a button 40 high,
    // rect().bottom() is 39.
    _export->setOnPressed([self]() {
        if (self && self->_exportMenu)
            self->_exportMenu->popup(self->_export->mapToGlobal(QPoint(0, self->_export->rect().bottom())));
    });
    _projectMenuButton->setOnPressed([self]() {
        if (self && self->_projectMenu) {
            self->_projectMenu->popup(
                self->_projectMenuButton->mapToGlobal(QPoint(0, self->_projectMenuButton->rect().bottom())));
        }
    });
    _save->setFace(in.selectionIsTextNode, in.currentVersionLocked);
    _readOnly->setVisible(in.projectOpen && in.readOnly);

    // The focus bar.
    static_cast<ElidedTitle *>(_focusTitle)->setFullText(in.title);
    _focusSave->setFace(in.selectionIsTextNode, in.currentVersionLocked);
    _focusReadOnly->setVisible(in.projectOpen && in.readOnly);

    // Must follow rebuildMenus(): a new QAction starts out enabled, so without this pass fresh
    // entries could be chosen while their commands are disabled.
    applyCommands();
    applyColors();
}

// A field added to the inputs that changes what the bar shows must join this comparison, or a
// change in it alone goes unnoticed. When the answer is false the passed inputs are dropped, and
// the bar goes on using the stored ones.
bool ZembraWorkspaceAppBar::refreshIfChanged(ZembraWorkspaceAppBarInputs inputs)
{
    const ZembraWorkspaceAppBarInputs &shown = _inputs;
    // A kept menu forces the refresh even for equal inputs, so that it is renewed once closed. Two
    // std::function values can't be compared, so setWritingMood counts by presence: going from
    // empty to set refreshes, swapping one callback for another does not.
    if (!_menuKept && inputs.focusMode == shown.focusMode && inputs.title == shown.title
        && inputs.projectTitle == shown.projectTitle && inputs.projectOpen == shown.projectOpen
        && inputs.selectionIsTextNode == shown.selectionIsTextNode
        && inputs.currentVersionLocked == shown.currentVersionLocked && inputs.readOnly == shown.readOnly
        && inputs.writingMood == shown.writingMood
        && bool(inputs.setWritingMood) == bool(shown.setWritingMood))
        return false;
    refresh(std::move(inputs));
    return true;
}

void ZembraWorkspaceAppBar::rebuildMenus()
{
    // A menu the user has open stays as it is (the window redraws on every
    // change, an autosave too); it is made anew at the first redraw after
    // it closed. The old one lives on while the entry chosen from it runs: a
    // dialog that entry opens redraws the window before the menu is done.
    const bool exportOpen = _exportMenu && _exportMenu->isVisible();
    const bool projectOpen = _projectMenu && _projectMenu->isVisible();
    // With the export menu open and the project menu closed, the first is kept, the second is
    // rebuilt, and this becomes true. It turns false at the first refresh that finds both closed.
    _menuKept = exportOpen || projectOpen;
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
    namespace ids = command_ids;
    if (!exportOpen) {
        const auto addExport = [this](const char *english, const char *id, const QString &name) {
            addEntry(_exportMenu, english, id, name);
        };
        addExport(uiKey("Markdown"), ids::exportMarkdown, QStringLiteral("ExportMarkdown"));
        addExport(uiKey("Text"), ids::exportText, QStringLiteral("ExportText"));
        _exportMenu->addSeparator();
        addExport(uiKey("DOCX"), ids::exportDocx, QStringLiteral("ExportDocx"));
        addExport(uiKey("EPUB"), ids::exportEpub, QStringLiteral("ExportEpub"));
        addExport(uiKey("PDF"), ids::exportPdf, QStringLiteral("ExportPdf"));
    }
    // An open project menu already has its entries; going on would add them a second time.
    if (projectOpen)
        return;
    QMenu *m = _projectMenu;
    // Each entry: its symbol at 20 units and the translated label.
    const auto add = [&](const QString &icon, const char *english, const char *id, const QString &name) {
        QAction *entry = addEntry(m, english, id, name);
        // The icon is drawn in a theme colour, so it is drawn again whenever the theme changes,
        // which also covers a menu kept open through the refresh.
        followTheme(entry, [entry, icon]() {
            entry->setIcon(app_icons::icon(icon, ThemeScope::instance().theme().color(ColorRole::onSurfaceVariant)));
        });
        // The English text stays available here, whatever language the visible label is in.
        entry->setData(QString::fromUtf8(english));
    };
    add(QStringLiteral("menu_book"), uiKey("Demo books"), ids::openDemoBooks, QStringLiteral("demoBooks"));
    add(QStringLiteral("upload_file"), uiKey("Import manuscript"), ids::importManuscript, QStringLiteral("import"));
    m->addSeparator();
    add(QStringLiteral("backup"), uiKey("Create backup"), ids::backupProject, QStringLiteral("backup"));
    add(QStringLiteral("restore"), uiKey("Backup history"), ids::showBackupManager, QStringLiteral("backupHistory"));
    add(QStringLiteral("delete_sweep"), uiKey("Trash"), ids::showTrash, QStringLiteral("trash"));
    m->addSeparator();
    add(QStringLiteral("track_changes"), uiKey("Writing goals"), ids::showWritingGoals, QStringLiteral("goals"));
    add(QStringLiteral("fact_check"), uiKey("Check manuscript"), ids::showManuscriptCheck, QStringLiteral("check"));
    m->addSeparator();
    add(QStringLiteral("smart_toy"), uiKey("GPT settings"), ids::showAiSettings, QStringLiteral("aiSettings"));
    add(QStringLiteral("palette"), uiKey("Appearance"), ids::appearanceSettings, QStringLiteral("appearanceSettings"));
    add(QStringLiteral("translate"), uiKey("Languages"), ids::languageSettings, QStringLiteral("languageSettings"));
    m->addSeparator();
    add(QStringLiteral("new_releases"), uiKey("What's new"), ids::whatsNew, QStringLiteral("whatsNew"));
}

void ZembraWorkspaceAppBar::applyColors()
{
    const WritingMoodHeaderPalette &p = _palette;
    // The two save buttons are cast because a braced list in a range-for needs one common element
    // type.
    for (IconButton *button : {_newBook, _openBook, _mood, _findReplace, _preview, _export,
                               static_cast<IconButton *>(_save), _projectMenuButton, _exitFocus, _previous, _next,
                               static_cast<IconButton *>(_focusSave)})
        button->setIconColor(p.foreground);
    QColor divider = p.secondary;
    divider.setAlphaF(float(dividerOpacity));
    // HexArgb writes the alpha first, in the form style sheets read; the default name() would drop
    // it and draw the divider opaque. An opacity of 0.35 becomes alpha 89, so the colour starts
    // with #59.
    _divider->setStyleSheet(QStringLiteral("background: %1;").arg(divider.name(QColor::HexArgb)));
    // A colour of the title's own style sheet: the application's style sheet
    // gives every label the theme's text colour again at each polish, over a
    // colour set in the palette, and a polish comes whenever the window is
    // shown or restyled.
    _focusTitle->setStyleSheet(QStringLiteral("color: %1;").arg(p.foreground.name(QColor::HexArgb)));
    for (QLabel *label : {_readOnly, _focusReadOnly})
        label->setStyleSheet(QStringLiteral("color: %1;").arg(p.foreground.name(QColor::HexArgb)));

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
    // Checked here as well as in refresh(), since the method is public and can be called without
    // the button.
    if (!_inputs.projectOpen || !_inputs.setWritingMood || !_moodPicker)
        return;
    // Copied before the picker opens, because a redraw meanwhile replaces _inputs. The choice is
    // compared with the mood the picker was opened with.
    const WritingMood current = _inputs.writingMood;
    const AwaitGuard self(this);
    const std::optional<WritingMood> chosen = _moodPicker(window(), current);
    // The window may have redrawn, or gone, while the picker was open.
    if (!self || !chosen || *chosen == current)
        return;
    // A copy: the new mood redraws the bar with new inputs.
    if (const auto setWritingMood = _inputs.setWritingMood)
        setWritingMood(*chosen);
}

void ZembraWorkspaceAppBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The backdrop is in no layout, so it would keep its old size without this.
    _background->setGeometry(rect());
}

} // namespace zembra
