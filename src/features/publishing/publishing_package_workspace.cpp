/*
 * Shows and edits the publishing package of the open project in a five-tab form. Loading copies
 * the stored package into a working copy and the editors; each edit goes back into that copy,
 * marks it dirty and redraws everything that depends on it, including the readiness list. Saving
 * writes the working copy as a whole, whether started by the button, by leaving the mode or by the
 * save registry. The form is built once and stays alive, while a failed load puts an error page in
 * front of it.
 */
#include "features/publishing/publishing_package_workspace.h"

#include "data/store/repositories/project_publishing_repository.h"
#include "data/store/repositories/project_structure_repository.h"
#include "data/util/error_text.h"
#include "data/util/errors.h"
#include "ui_kit/editor_widget_style.h"
#include "features/publishing/publishing_package_requirements.h"
#include "l10n/plural.h"
#include "l10n/app_localizations.h"
#include "l10n/icon_button.h"
#include "l10n/localized_text.h"
#include "l10n/number_text.h"
#include "l10n/user_action.h"
#include "session/project_repositories.h"
#include "theme/app_theme.h"
#include "ui_kit/workspace_empty_state.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

namespace zembra {

namespace {

// Has no alpha part, which does no harm: QColor built from a QRgb ignores alpha and is opaque.
constexpr int readyColor = 0x4E7651;

// The order must match the order in which buildForm adds its pages, because a tab's index is used
// directly as the page index.
constexpr const char *tabNames[] = {uiKey("Positioning"), uiKey("Synopsis"), uiKey("Author"), uiKey("Rights"),
                                    uiKey("Readiness")};
// In the order of SubmissionKind.
constexpr const char *kindNames[] = {uiKey("Fiction"), uiKey("Non-fiction"), uiKey("Children / Young Adult")};

QLabel *wrapped(QWidget *parent, AppTextStyle style, ColorRole role = ColorRole::onSurfaceVariant)
{
    auto *label = new QLabel(parent);
    label->setWordWrap(true);
    applyTextStyle(label, style);
    setThemeForeground(label, role);
    return label;
}

} // namespace

// ---- one text ----------------------------------------------------------------

PublishingTextField::PublishingTextField(int minLines, int maxLines, int maxLength, QWidget *parent)
    : QWidget(parent)
    , _maxLength(maxLength)
{
    // Builds label, editor, then help and counter side by side. The number of lines picks the
    // editor: exactly 1 gives a QLineEdit, anything else a QPlainTextEdit, and the other methods
    // tell them apart by casting.
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 12);
    column->setSpacing(4);
    _label = new QLabel(this);
    applyTextStyle(_label, AppTextStyle::labelLarge);
    column->addWidget(_label);
    if (maxLines == 1) {
        auto *line = new QLineEdit(this);
        // A limit of 0 means unlimited, so Qt's own default is left in place.
        if (maxLength > 0)
            line->setMaxLength(maxLength);
        // textEdited fires for typing but not for setText, so filling a single-line field from
        // code does not report an edit.
        connect(line, &QLineEdit::textEdited, this, &PublishingTextField::edited);
        // Moving the caret in a focused field also reports an edit, even though the text is the
        // same. The focus test leaves out caret moves that code causes in a field the user is not
        // in.
        connect(line, &QLineEdit::cursorPositionChanged, this, [this, line]() {
            if (line->hasFocus())
                emit edited();
        });
        _editor = line;
    } else {
        auto *box = new QPlainTextEdit(this);
        // Tab moves to the next field, as in every other form.
        box->setTabChangesFocus(true);
        // The height follows the font. With a line spacing of 18, a field of 2 to 4 lines is
        // between 2 * 18 + 16 = 52 and 4 * 18 + 16 = 88 pixels high, and longer text scrolls
        // inside it.
        const int lineHeight = box->fontMetrics().lineSpacing();
        box->setMinimumHeight(minLines * lineHeight + 16);
        // Taking the larger of the two keeps the maximum from falling below the minimum if a
        // caller passes maxLines smaller than minLines.
        box->setMaximumHeight(std::max(minLines, maxLines) * lineHeight + 16);
        // Unlike textEdited, textChanged also fires when code sets the text. The workspace
        // therefore has to ignore these reports while it fills the fields.
        connect(box, &QPlainTextEdit::textChanged, this, [this, box]() {
            // QPlainTextEdit has no length limit of its own, so excess text is cut after the
            // change. Pasting up to 320 characters into a field limited to 300 keeps the first
            // 300. setPlainText fires this handler again, but the text is then exactly 300 long,
            // so the nested run does not cut and the recursion ends.
            if (_maxLength > 0 && box->toPlainText().size() > _maxLength) {
                QTextCursor cursor = box->textCursor();
                box->setPlainText(box->toPlainText().left(_maxLength));
                // Replacing the whole text sends the caret to the start; this puts it at the end
                // of what was kept.
                cursor.setPosition(_maxLength);
                box->setTextCursor(cursor);
            }
            updateCounter();
            emit edited();
        });
        connect(box, &QPlainTextEdit::cursorPositionChanged, this, [this, box]() {
            if (box->hasFocus())
                emit edited();
        });
        _editor = box;
    }
    // Both kinds of editor get the same object name, so they can be found or styled alike.
    _editor->setObjectName(QStringLiteral("PublishingFieldEditor"));
    column->addWidget(_editor);
    auto *below = new QHBoxLayout;
    _help = wrapped(this, AppTextStyle::bodySmall);
    // Leaves room for three lines of help plus a small margin; with a line spacing of 15 that is 3
    // * 15 + 2 = 47 pixels.
    _help->setMaximumHeight(3 * _help->fontMetrics().lineSpacing() + 2);
    below->addWidget(_help, 1);
    _counter = wrapped(this, AppTextStyle::bodySmall);
    _counter->setVisible(maxLength > 0);
    below->addWidget(_counter, 0, Qt::AlignTop);
    column->addLayout(below);
    // Connected to textChanged rather than textEdited, so the counter also follows text set by
    // code. The multi-line editor already does this in its own handler.
    if (auto *line = qobject_cast<QLineEdit *>(_editor))
        connect(line, &QLineEdit::textChanged, this, [this]() { updateCounter(); });
    updateCounter();
}

QString PublishingTextField::text() const
{
    // The constructor creates just these two editor types, so when the first cast fails the second
    // type is certain.
    if (auto *line = qobject_cast<QLineEdit *>(_editor))
        return line->text();
    return static_cast<QPlainTextEdit *>(_editor)->toPlainText();
}

void PublishingTextField::setText(const QString &text)
{
    if (auto *line = qobject_cast<QLineEdit *>(_editor))
        line->setText(text);
    else
        static_cast<QPlainTextEdit *>(_editor)->setPlainText(text);
    // Repeated here because Qt sends no change signal when a QLineEdit is given the text it
    // already has.
    updateCounter();
}

// Keeps the English text beside the shown one, because retranslate needs the source text to look
// up a new language. Callers must therefore pass English, not an already translated string.
void PublishingTextField::setLabel(const QString &english)
{
    _englishLabel = english;
    _label->setText(uiText(english));
}

void PublishingTextField::setHelp(const QString &english)
{
    _englishHelp = english;
    _help->setText(uiText(english));
}

// Touches the label and help but not the editor, so typed text and caret survive a change of
// language. Labels and help must have been given in English through setLabel and setHelp.
void PublishingTextField::retranslate()
{
    _label->setText(uiText(_englishLabel));
    _help->setText(uiText(_englishHelp));
}

// Shows used and allowed length, such as 120/300, and does nothing for an unlimited field.
// QString::size counts UTF-16 units, the same measure the cut uses, so a character outside the
// basic plane, as many emoji are, counts as two.
void PublishingTextField::updateCounter()
{
    if (_maxLength > 0)
        _counter->setText(formatGroupedInteger(qint64(text().size())) + u'/' + formatGroupedInteger(qint64(_maxLength)));
}

// ---- the screen --------------------------------------------------------------

PublishingPackageWorkspace::PublishingPackageWorkspace(PublishingPackageWorkspaceInputs inputs, QWidget *parent)
    : QWidget(parent)
    , _inputs(std::move(inputs))
{
    setObjectName(QStringLiteral("PublishingPackageWorkspace"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    _states = new QStackedWidget(this);
    outer->addWidget(_states);
    // Must come before load and before either signal can arrive, since all of them reach into
    // widgets and fields that exist only once the form is built.
    buildForm();
    connect(&LocalizationScope::instance(), &LocalizationScope::languageChanged, this,
            &PublishingPackageWorkspace::retranslate);
    // The readiness list draws its marks in colours of the theme.
    connect(&ThemeScope::instance(), &ThemeScope::themeChanged, this, &PublishingPackageWorkspace::redrawReadiness);
    // Gives the mode's handle a way to save this screen. The guarded pointer matters because the
    // handle can outlive the widget: once the screen is gone there is nothing to save, and the
    // answer is true.
    if (_inputs.key) {
        QPointer<PublishingPackageWorkspace> self(this);
        _inputs.key->attach(this, [self]() -> QCoro::Task<bool> { co_return !self || self->saveIfNeeded(); });
    }
    if (_inputs.saves) {
        QPointer<PublishingPackageWorkspace> self(this);
        // A flush may run while the window is being taken down, when no
        // widget may be made or deleted: it writes the package and leaves the
        // screen to catch up on a later turn, if it is still there.
        _inputs.saves->add(this, [self]() {
            // With no unsaved edits the flush ends here and does not touch the repository.
            if (!self || !self->_dirty)
                return;
            // The callback returns nothing, so an exception is the way it tells the registry that
            // the write failed. The package stays dirty in that case.
            if (!self->write(false))
                throw StateError(QStringLiteral("The publishing package could not be saved."));
            // A silent write leaves the subtitle and Save button showing the old state. The zero
            // timer refreshes them from the event loop, and having the screen as its context
            // cancels it if the screen is destroyed first.
            QTimer::singleShot(0, self, [self]() {
                if (self)
                    self->redraw();
            });
        });
    }
    load();
}

PublishingPackageWorkspace::~PublishingPackageWorkspace() = default;

// Takes fresh inputs without rebuilding the form. The projects are compared before the move,
// because afterwards the old database is no longer there to compare with. For the same project
// nothing is loaded, so unsaved typing stays in place; a different project replaces the working
// copy and all fields.
void PublishingPackageWorkspace::setInputs(PublishingPackageWorkspaceInputs inputs)
{
    const bool reload = !sameProject(inputs.database, _inputs.database);
    _inputs = std::move(inputs);
    if (_inputs.key) {
        QPointer<PublishingPackageWorkspace> self(this);
        // Attached again because the new inputs may bring a different handle.
        _inputs.key->attach(this, [self]() -> QCoro::Task<bool> { co_return !self || self->saveIfNeeded(); });
    }
    if (reload)
        load();
}

// Appends one scrollable page to _pages and hands back, through column, the layout to fill. Pages
// get their index from the order of these calls, so they have to follow the order of the tabs. The
// inner widget takes the width up to maxContentWidth, and the trailing stretch absorbs the rest so
// the content stays on the left.
QWidget *PublishingPackageWorkspace::tabPage(QVBoxLayout **column)
{
    auto *scroll = new QScrollArea(_pages);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(scroll);
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(24, 16, 24, 24);
    auto *inner = new QWidget(content);
    inner->setMaximumWidth(maxContentWidth);
    row->addWidget(inner, 1);
    row->addStretch();
    *column = new QVBoxLayout(inner);
    (*column)->setContentsMargins(0, 0, 0, 0);
    (*column)->setSpacing(4);
    scroll->setWidget(content);
    _pages->addWidget(scroll);
    return scroll;
}

// Adds an empty title and text and returns both labels, leaving the wording to the caller. Fixed
// wording goes through fixedText, while wording that depends on the package is set in redraw or
// redrawReadiness.
void PublishingPackageWorkspace::sectionIntro(QVBoxLayout *column, QLabel **title, QLabel **text)
{
    *title = wrapped(column->parentWidget(), AppTextStyle::titleMedium, ColorRole::onSurface);
    QFont bold = (*title)->font();
    bold.setBold(true);
    (*title)->setFont(bold);
    column->addWidget(*title);
    *text = wrapped(column->parentWidget(), AppTextStyle::bodyMedium);
    column->addWidget(*text);
    column->addSpacing(12);
}

// Each entry reads key, minimum lines, maximum lines, maximum length. {"logline", 2, 4, 300} is a
// box of two to four lines holding at most 300 characters, and {"genre", 1, 1, 0} a single line
// with no limit.
void PublishingPackageWorkspace::addFields(QVBoxLayout *column, std::initializer_list<FieldShape> fields)
{
    for (const FieldShape &shape : fields)
        addField(column, shape.key, shape.minLines, shape.maxLines, shape.maxLength);
}

// Creates the editor for one package text and ties it to its member by key. The key has to appear
// in publishingPackageFields: for an unknown one the search below finds no member, so typing would
// mark the package dirty without storing anything.
void PublishingPackageWorkspace::addField(QVBoxLayout *column, const char *key, int minLines, int maxLines,
                                          int maxLength)
{
    auto *field = new PublishingTextField(minLines, maxLines, maxLength, column->parentWidget());
    field->setObjectName(QStringLiteral("publishing-%1").arg(QString::fromLatin1(key)));
    const QString name = QString::fromLatin1(key);
    connect(field, &PublishingTextField::edited, this, [this, field, name]() {
        // While load fills the editors their change signals arrive here too. Without this test, a
        // field being filled would write back into the package and mark it as edited.
        if (_applyingLoadedValues)
            return;
        for (const PublishingPackageField &spec : publishingPackageFields()) {
            // Copies the full text of the editor on every report, so the working copy is current
            // and saving never has to read the widgets.
            if (name == QLatin1String(spec.key))
                _package.*(spec.member) = field->text();
        }
        markDirty();
    });
    // load and redraw find the editors through this map and use the result without a null test, so
    // each key they ask for must have been added.
    _fields.insert(name, field);
    column->addWidget(field);
}

// Adds a tick box bound to one flag of the package, with an empty help label below it. The caller
// gives both their texts.
QCheckBox *PublishingPackageWorkspace::addCheck(QVBoxLayout *column, bool PublishingPackage::*flag, QLabel **help)
{
    auto *check = new QCheckBox(column->parentWidget());
    // clicked answers the user alone, whereas toggled would also fire for the setChecked calls in
    // redraw and turn every redraw into an edit.
    connect(check, &QCheckBox::clicked, this, [this, flag](bool checked) { setFlag(flag, checked); });
    column->addWidget(check);
    *help = wrapped(column->parentWidget(), AppTextStyle::bodySmall);
    column->addWidget(*help);
    column->addSpacing(12);
    return check;
}

// Creates all widgets once; later changes of language, package or save state alter them in place.
// Pages are made in tab order. Wording that is the same for every package is set here, and the
// rest waits for redraw, which load calls at the end.
void PublishingPackageWorkspace::buildForm()
{
    _form = new QWidget(_states);
    auto *column = new QVBoxLayout(_form);
    column->setContentsMargins(24, 16, 24, 0);
    column->setSpacing(10);

    auto *header = new QHBoxLayout;
    auto *icon = new QLabel(_form);
    setThemeIcon(icon, QStringLiteral("outbox"), 28, ColorRole::primary);
    header->addWidget(icon);
    auto *titles = new QVBoxLayout;
    auto *title = new LocalizedText(UiText("Publishing package"), _form);
    applyTextStyle(title, AppTextStyle::headlineSmall);
    titles->addWidget(title);
    _subtitle = wrapped(_form, AppTextStyle::bodyMedium);
    _subtitle->setObjectName(QStringLiteral("PublishingSubtitle"));
    titles->addWidget(_subtitle);
    header->addLayout(titles, 1);
    // Its enabled state and icon are set in redraw from the dirty and saving flags.
    _save = new IconButton(QStringLiteral("save"), QStringLiteral("Save"), [this]() { save(); }, _form);
    _save->setObjectName(QStringLiteral("PublishingSaveButton"));
    _save->setVariant(IconButtonVariant::filledTonal);
    header->addWidget(_save);
    column->addLayout(header);

    auto *info = new QFrame(_form);
    info->setObjectName(QStringLiteral("PublishingInfo"));
    followTheme(info, [info]() {
        info->setStyleSheet(editor_style::roundedBox(info->objectName(), ColorRole::secondaryContainer, 8, false));
    });
    auto *infoRow = new QHBoxLayout(info);
    auto *infoIcon = new QLabel(info);
    setThemeIcon(infoIcon, QStringLiteral("info"), 20, ColorRole::onSecondaryContainer);
    infoRow->addWidget(infoIcon, 0, Qt::AlignTop);
    auto *infoText = new LocalizedText(
        UiText("Required fields cover a common submission package. Always check the exact publisher limits before "
               "sending."),
        info);
    infoText->setWordWrap(true);
    setThemeForeground(infoText, ColorRole::onSecondaryContainer);
    infoRow->addWidget(infoText, 1);
    column->addWidget(info);

    _tabs = new QTabBar(_form);
    _tabs->setObjectName(QStringLiteral("PublishingTabs"));
    _tabs->setExpanding(false);
    for (const char *name : tabNames)
        _tabs->addTab(uiText(QString::fromLatin1(name)));
    column->addWidget(_tabs);
    _pages = new QStackedWidget(_form);
    column->addWidget(_pages, 1);
    // Connected after the tabs are added, so the signal for the first tab is missed. That is
    // harmless, because a stacked widget shows the first page it receives, which is also index 0.
    connect(_tabs, &QTabBar::currentChanged, _pages, &QStackedWidget::setCurrentIndex);

    // These pointers are reused from page to page. The labels themselves belong to their pages,
    // and fixedText captures the pointer value, so overwriting the variable does not affect an
    // earlier label.
    QLabel *unusedTitle = nullptr;
    QLabel *introText = nullptr;
    // Positioning.
    QVBoxLayout *page = nullptr;
    tabPage(&page);
    sectionIntro(page, &unusedTitle, &introText);
    fixedText(unusedTitle, uiKey("What is the book and who is it for?"));
    fixedText(introText, uiKey("Editors use these fields to route and position the manuscript. Be concrete: "
                               "\"women 25-40 changing careers\" is stronger than \"everyone interested in "
                               "life\"."));
    auto *titleLabel = new LocalizedText(UiText("Book title (required)"), page->parentWidget());
    applyTextStyle(titleLabel, AppTextStyle::labelLarge);
    page->addWidget(titleLabel);
    // Read-only here: the title belongs to the project metadata, and redraw copies it in.
    _titleValue = new QLabel(page->parentWidget());
    _titleValue->setObjectName(QStringLiteral("PublishingBookTitle"));
    applyTextStyle(_titleValue, AppTextStyle::bodyLarge);
    page->addWidget(_titleValue);
    auto *titleHelp = new LocalizedText(UiText("Taken from the project title"), page->parentWidget());
    applyTextStyle(titleHelp, AppTextStyle::bodySmall);
    page->addWidget(titleHelp);
    page->addSpacing(12);
    auto *kindLabel = new LocalizedText(UiText("Submission type (required)"), page->parentWidget());
    applyTextStyle(kindLabel, AppTextStyle::labelLarge);
    page->addWidget(kindLabel);
    _kind = new QComboBox(page->parentWidget());
    _kind->setObjectName(QStringLiteral("PublishingKind"));
    for (const char *kind : kindNames)
        _kind->addItem(uiText(QString::fromLatin1(kind)));
    // activated fires for a choice by the user but not for setCurrentIndex in redraw, which avoids
    // a loop. The index is cast straight to SubmissionKind, so the entries must keep the order of
    // that enum.
    connect(_kind, &QComboBox::activated, this, [this](int index) { setKind(SubmissionKind(index)); });
    page->addWidget(_kind);
    auto *kindHelp = new LocalizedText(UiText("Changes which fields are required"), page->parentWidget());
    applyTextStyle(kindHelp, AppTextStyle::bodySmall);
    page->addWidget(kindHelp);
    page->addSpacing(12);
    addFields(page, {{"genre", 1, 1, 0}, {"audience", 2, 2, 0}, {"age", 1, 1, 0}, {"logline", 2, 4, 300},
                     {"pitch", 3, 6, 1000}, {"comparables", 3, 3, 0}, {"series", 2, 2, 0}});
    page->addStretch(1);

    // Synopsis.
    tabPage(&page);
    // Title and text are kept as members because their wording switches between synopsis and
    // plan-prospect with the submission type.
    sectionIntro(page, &_synopsisTitle, &_synopsisText);
    addFields(page, {{"annotation", 4, 8, 800}, {"synopsis", 8, 16, 5000}});
    QLabel *synopsisHelp = nullptr;
    // The caption of this box also depends on the submission type and is set in redraw; the help
    // below it is the same for every type.
    _synopsisComplete = addCheck(page, &PublishingPackage::synopsisComplete, &synopsisHelp);
    fixedText(synopsisHelp, uiKey("Required confirmation. Editors need the complete book, not a teaser."));
    addField(page, "extendedSynopsis", 8, 18, 0);
    page->addStretch(1);

    // Author.
    tabPage(&page);
    sectionIntro(page, &unusedTitle, &introText);
    fixedText(unusedTitle, uiKey("Who is submitting the manuscript?"));
    fixedText(introText, uiKey("Use the legal name for communication and contracts. A pen name and public "
                               "biography are separate fields."));
    addFields(page, {{"authorName", 1, 1, 0}, {"penName", 1, 1, 0}, {"contacts", 2, 2, 0}, {"authorBio", 4, 4, 1200},
                     {"credentials", 4, 4, 0}, {"publications", 4, 4, 0}, {"coverLetter", 6, 14, 0}});
    page->addStretch(1);

    // Rights.
    tabPage(&page);
    sectionIntro(page, &unusedTitle, &introText);
    fixedText(unusedTitle, uiKey("Can this manuscript be submitted?"));
    fixedText(introText, uiKey("These confirmations protect both author and publisher. Record prior "
                               "publication, third-party materials, and AI use honestly."));
    QLabel *help = nullptr;
    _manuscriptComplete = addCheck(page, &PublishingPackage::manuscriptComplete, &help);
    fixedText(_manuscriptComplete, uiKey("The manuscript is complete"));
    fixedText(help, uiKey("Required unless a publisher explicitly accepts a proposal or sample."));
    _rightsConfirmed = addCheck(page, &PublishingPackage::rightsConfirmed, &help);
    fixedText(_rightsConfirmed, uiKey("I have the right to submit all included materials"));
    fixedText(help, uiKey("Required. Includes text, quotations, translations, and images."));
    addFields(page, {{"rights", 5, 5, 0}, {"aiUsage", 3, 3, 0}});
    page->addStretch(1);

    // Readiness.
    tabPage(&page);
    sectionIntro(page, &_readinessTitle, &introText);
    _readinessTitle->setObjectName(QStringLiteral("PublishingReadinessTitle"));
    fixedText(introText, uiKey("This is a common package, not a guarantee of acceptance. Open the named "
                               "section to fill each missing item, then check the publisher submission "
                               "page before sending."));
    auto *bar = new QProgressBar(page->parentWidget());
    bar->setObjectName(QStringLiteral("PublishingReadinessBar"));
    bar->setTextVisible(false);
    bar->setFixedHeight(8);
    _readinessBar = bar;
    page->addWidget(bar);
    _readinessRows = new QWidget(page->parentWidget());
    _readinessRows->setObjectName(QStringLiteral("PublishingReadinessRows"));
    // The layout is owned by the widget and reached later through layout(), so it must exist
    // before the first redrawReadiness.
    new QVBoxLayout(_readinessRows);
    page->addWidget(_readinessRows);
    auto *divider = new QFrame(page->parentWidget());
    divider->setFixedHeight(1);
    divider->setAttribute(Qt::WA_StyledBackground, true);
    setThemeBackground(divider, ColorRole::outlineVariant);
    page->addWidget(divider);
    QLabel *extraTitle = nullptr;
    QLabel *extraText = nullptr;
    sectionIntro(page, &extraTitle, &extraText);
    fixedText(extraTitle, uiKey("Often requested, but not blocking"));
    fixedText(extraText,
              uiKey("Short pitch, comparable titles, series information, author bio, previous publications, "
                    "extended synopsis, cover letter, and detailed rights notes. Requirements differ by publisher "
                    "and imprint."));
    page->addStretch(1);

    // Has to run after all fields are added, since it uses each lookup directly. The keys
    // synopsis, extendedSynopsis and credentials are absent because redraw names them according to
    // the submission type.
    const auto label = [this](const char *key, const char *text, const char *helpText) {
        _fields.value(QString::fromLatin1(key))->setLabel(QString::fromUtf8(text));
        _fields.value(QString::fromLatin1(key))->setHelp(QString::fromUtf8(helpText));
    };
    label("genre", "Genre or subgenre", "Required. Example: historical mystery, practical psychology");
    label("audience", "Target audience", "Required. Describe the reader, need, and reading context");
    label("age", "Reader age", "Required. Example: 8-10, 12+, Young Adult 16+");
    label("logline", "Logline", "Required. One or two sentences: protagonist/topic, goal, obstacle, and stakes");
    label("pitch", "Short pitch", "Often requested. Why this book matters and why it should be published now");
    label("comparables", "Comparable titles", "Often requested. List 2-5 books and explain how yours differs");
    label("series", "Series information",
          "When applicable. Standalone or book number, planned length, and whether later books are drafted");
    label("annotation", "Reader annotation",
          "Required. A compelling description without editorial analysis; 800 characters is a common submission limit");
    label("authorName", "Legal name", "Required. Full name used for publisher communication");
    label("penName", "Pen name", "Optional. The name intended for the cover");
    label("contacts", "Contact details", "Required. Email and a reliable phone or other contact method");
    label("authorBio", "Short author biography", "Often requested. 3-6 relevant sentences, written in third person");
    label("publications", "Previous publications and audience",
          "Often requested. Books, articles, awards, media, newsletter, and public channels");
    label("coverLetter", "Cover letter",
          "Often requested. Address a specific publisher, name the book, genre, volume, audience, and attached files");
    label("rights", "Rights and previous publication",
          "List websites, print editions, contracts, licensed quotations, translations, and image permissions; write "
          "\"None\" if clear");
    label("aiUsage", "AI usage statement",
          "Required for this checklist. Describe generated or transformed material, or write \"Not used\"");
    _states->addWidget(_form);
}

// Sets the text now and records how to set it again in another language. Both pointers are kept as
// they are, so the English text must be a literal or live as long, and the label must last as long
// as the screen. The readiness rows do not qualify, because they are deleted and rebuilt.
void PublishingPackageWorkspace::fixedText(QLabel *label, const char *english)
{
    label->setText(uiText(QString::fromUtf8(english)));
    _fixedTexts.push_back([label, english]() { label->setText(uiText(QString::fromUtf8(english))); });
}

void PublishingPackageWorkspace::fixedText(QAbstractButton *button, const char *english)
{
    button->setText(uiText(QString::fromUtf8(english)));
    _fixedTexts.push_back([button, english]() { button->setText(uiText(QString::fromUtf8(english))); });
}

void PublishingPackageWorkspace::retranslate()
{
    // The texts change in place, so the fields keep what was typed, the focus,
    // the caret and the scroll positions.
    for (const std::function<void()> &apply : _fixedTexts)
        apply();
    // Tabs and submission types are matched to their English names by index, so each widget must
    // hold exactly the entries of its array, in the same order.
    for (int index = 0; index < _tabs->count(); ++index)
        _tabs->setTabText(index, uiText(QString::fromLatin1(tabNames[index])));
    for (int index = 0; index < _kind->count(); ++index)
        _kind->setItemText(index, uiText(QString::fromLatin1(kindNames[index])));
    for (PublishingTextField *field : std::as_const(_fields))
        field->retranslate();
    // Comes last to cover the texts that depend on the package: the subtitle, the synopsis
    // wording, the captions and the readiness rows.
    redraw();
}

// Reads metadata and package, fills the editors and clears the dirty flag. Anything thrown on the
// way becomes _loadError, and the closing redraw then shows the error page instead of the form.
// Retry on that page calls this method again, which is why the old error is cleared first.
void PublishingPackageWorkspace::load()
{
    _loadError.reset();
    // Stays set until after the try block, on success and failure alike; left on, it would make
    // the form ignore all later typing.
    _applyingLoadedValues = true;
    try {
        const auto structure = projectRepository<ProjectStructureRepository>(_inputs.database);
        const auto publishing = projectRepository<ProjectPublishingRepository>(_inputs.database);
        if (!structure || !publishing)
            throw StateError(QStringLiteral("No project is open."));
        _metadata = structure->getMetadata();
        PublishingPackage package = publishing->getPublishingPackage();
        // An empty genre is prefilled from the project. This does not mark the package dirty, so
        // the borrowed value is stored only when something else leads to a save. A genre already
        // in the package is kept, even if the project's differs.
        if (package.genre.isEmpty() && _metadata)
            package.genre = _metadata->genre.value_or(QString());
        _package = package;
        for (const PublishingPackageField &spec : publishingPackageFields())
            _fields.value(QString::fromLatin1(spec.key))->setText(package.*(spec.member));
        // Reached only when everything was read, so a failed load does not clear the flag.
        _dirty = false;
    } catch (...) {
        _loadError = currentErrorText();
    }
    _applyingLoadedValues = false;
    redraw();
}

// Every edit ends here. The redraw enables Save and brings the readiness list up to date at once,
// so the list follows the typing and not the last save.
void PublishingPackageWorkspace::markDirty()
{
    if (_applyingLoadedValues)
        return;
    _dirty = true;
    redraw();
}

// Choosing the current type again is not an edit. Changing it leaves all texts alone: a reader age
// entered for a children's book stays in the package while its field is hidden, and shows again
// when the type is switched back.
void PublishingPackageWorkspace::setKind(SubmissionKind kind)
{
    if (kind == _package.submissionKind)
        return;
    _package.submissionKind = kind;
    markDirty();
}

void PublishingPackageWorkspace::setFlag(bool PublishingPackage::*flag, bool value)
{
    // A confirmation counts as an edit even when it did not change.
    _package.*flag = value;
    markDirty();
}

// Answers whether it is fine to go on: true when nothing is unsaved or the save worked, false when
// it failed. The mode controller uses the false to stay on this screen.
bool PublishingPackageWorkspace::saveIfNeeded()
{
    return !_dirty || save();
}

bool PublishingPackageWorkspace::save()
{
    return write(true);
}

// Stores the working copy and reports success. With shown set it also updates the form and tells
// the user the result; without it, no widget is touched, which the flush from the registry relies
// on. A failure is caught here and returned as false, never thrown on.
bool PublishingPackageWorkspace::write(bool shown)
{
    // A call that arrives during a write is refused rather than nested, and its caller is told
    // that nothing was saved.
    if (_saving)
        return false;
    _saving = true;
    // Runs while _saving is set, so the button is disabled and shows the hourglass.
    if (shown)
        redraw();
    try {
        const auto publishing = projectRepository<ProjectPublishingRepository>(_inputs.database);
        if (!publishing)
            throw StateError(QStringLiteral("No project is open."));
        publishing->updatePublishingPackage(_package);
        // Both flags change before the redraw, which reads them to choose the subtitle and the
        // state of the button.
        _saving = false;
        _dirty = false;
        if (shown) {
            redraw();
            // A copy: the window may answer with new inputs.
            if (const auto showMessage = _inputs.showMessage)
                showMessage(uiText(QStringLiteral("Publishing package saved")));
        }
        return true;
    } catch (...) {
        const QString error = currentErrorText();
        // Only _saving is cleared. _dirty stays set, so the button becomes active again and the
        // user can retry with the edits intact.
        _saving = false;
        if (shown) {
            redraw();
            if (const auto showMessage = _inputs.showMessage)
                showMessage((UiText("Could not save publishing package: ") + error).translated());
        }
        return false;
    }
}

// Brings the whole screen in line with the current state: the error page after a failed load,
// otherwise the form with its texts, ticks and checklist. It does not write into the text editors,
// so it can run on each keystroke without moving the caret.
void PublishingPackageWorkspace::redraw()
{
    // The error state goes once the click on its "Retry" that led here is
    // over, out of sight until then.
    const auto retireFailed = [this]() {
        if (!_failed)
            return;
        _states->removeWidget(_failed);
        _failed->hide();
        deleteAfterUserActions(_failed);
        _failed = nullptr;
    };
    if (_loadError) {
        // When a retry fails too, the previous error page is retired before a new one with the
        // latest message takes its place.
        retireFailed();
        _failed = new WorkspaceErrorState(*_loadError, [this]() { load(); }, _states);
        _failed->setObjectName(QStringLiteral("PublishingLoadError"));
        _states->addWidget(_failed);
        _states->setCurrentWidget(_failed);
        return;
    }
    retireFailed();
    _states->setCurrentWidget(_form);
    _subtitle->setText(uiText(_dirty ? QStringLiteral("Unsaved changes")
                                     : QStringLiteral("Common requirements for submitting a manuscript")));
    // Needs unsaved edits and no write in progress: active after typing, inactive during the write
    // and inactive again after it succeeds.
    _save->setEnabled(_dirty && !_saving);
    _save->setIconName(_saving ? QStringLiteral("hourglass_empty") : QStringLiteral("save"));
    _titleValue->setText(_metadata ? _metadata->title : QString());
    _kind->setCurrentIndex(int(_package.submissionKind));

    const bool nonfiction = _package.submissionKind == SubmissionKind::nonfiction;
    // Follows the same rule as publishingRequirements, which asks for a reader age for children's
    // books alone, so a required field is not left hidden.
    _fields.value(QStringLiteral("age"))->setVisible(_package.submissionKind == SubmissionKind::children);
    _synopsisTitle->setText(uiText(nonfiction ? QStringLiteral("Annotation and complete plan-prospect")
                                              : QStringLiteral("Annotation is not a synopsis")));
    _synopsisText->setText(uiText(
        nonfiction ? QStringLiteral("The annotation sells the promise to a reader. The plan-prospect explains the complete "
                                    "structure, argument, examples, and result of every major section.")
                   : QStringLiteral("The annotation attracts a reader and normally hides the ending. The synopsis is "
                                    "written for an editor and must reveal every major turn and the ending.")));
    PublishingTextField *synopsis = _fields.value(QStringLiteral("synopsis"));
    // Label and help are passed in English; the field translates them itself and keeps the source
    // for a later change of language.
    synopsis->setLabel(nonfiction ? QStringLiteral("Plan-prospect") : QStringLiteral("Full synopsis"));
    synopsis->setHelp(nonfiction ? QStringLiteral("Required. Cover the full argument and what each part gives the reader; "
                                                  "a common upper limit is 5,000 characters")
                                 : QStringLiteral("Required. Events in causal order, character arc, major turns, and "
                                                  "ending; a common upper limit is 5,000 characters"));
    _synopsisComplete->setText(uiText(nonfiction ? QStringLiteral("The plan covers the complete argument")
                                                 : QStringLiteral("The synopsis reveals the ending")));
    PublishingTextField *extended = _fields.value(QStringLiteral("extendedSynopsis"));
    extended->setLabel(nonfiction ? QStringLiteral("Annotated table of contents")
                                  : QStringLiteral("Extended chapter-by-chapter synopsis"));
    extended->setHelp(QStringLiteral("Often requested. Summarize the purpose and outcome of every chapter"));
    PublishingTextField *credentials = _fields.value(QStringLiteral("credentials"));
    credentials->setLabel(QStringLiteral("Expertise and credentials"));
    credentials->setHelp(nonfiction ? QStringLiteral("Required for non-fiction. Education, practice, research, audience, "
                                                     "or lived experience relevant to the topic")
                                    : QStringLiteral("Often requested when expertise is relevant to the manuscript"));
    // setChecked does not emit clicked, so putting the stored flags into the boxes is not taken
    // for an edit.
    _synopsisComplete->setChecked(_package.synopsisComplete);
    _manuscriptComplete->setChecked(_package.manuscriptComplete);
    _rightsConfirmed->setChecked(_package.rightsConfirmed);
    redrawReadiness();
}

// Recomputes the checklist from the working copy and the metadata, then updates the heading, the
// bar and the rows. It also runs alone when the theme changes, so it depends on nothing that
// redraw sets up beforehand.
void PublishingPackageWorkspace::redrawReadiness()
{
    const std::vector<PackageRequirement> items = publishingRequirements(_package, _metadata);
    const auto done = std::count_if(items.begin(), items.end(), [](const PackageRequirement &r) { return r.done; });
    _readinessTitle->setText(fillTemplate(countedText(qint64(items.size()), QStringLiteral("{done} of {count} required item complete"),
                                                      QStringLiteral("{done} of {count} required items complete")),
                                          {{QStringLiteral("done"), formatGroupedInteger(qint64(done))}}));
    auto *bar = static_cast<QProgressBar *>(_readinessBar);
    // The range changes with the submission type. A fiction package with 4 items done shows 4 of
    // 11; switching it to non-fiction adds the expertise item and makes that 4 of 12 if no
    // expertise is given.
    bar->setRange(0, int(items.size()));
    bar->setValue(int(done));
    QLayout *rows = _readinessRows->layout();
    // takeAt passes ownership of the layout item to this loop, and deleting the item does not
    // delete its widget, so both are deleted, the widget first while the item can still name it.
    while (QLayoutItem *item = rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const PackageRequirement &requirement : items) {
        auto *row = new QWidget(_readinessRows);
        // The object name records whether the item is done, so the two kinds of row can be told
        // apart from outside.
        row->setObjectName(requirement.done ? QStringLiteral("PublishingRequirementDone")
                                            : QStringLiteral("PublishingRequirementMissing"));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 6, 0, 6);
        auto *icon = new QLabel(row);
        // The pixmap is drawn in a colour fixed at this moment, so a new theme reaches it only
        // when the row is built again. The done colour is the same in every theme, while the open
        // one is the theme's error colour.
        editor_style::setIconPixmap(icon, requirement.done ? QStringLiteral("check_circle")
                                                          : QStringLiteral("radio_button_unchecked"),
                                    22, requirement.done ? QColor(QRgb(readyColor)) : editor_style::color(ColorRole::error));
        line->addWidget(icon, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        auto *label = wrapped(row, AppTextStyle::bodyLarge, ColorRole::onSurface);
        // The requirement carries English texts, which are translated at this point; rebuilding
        // the rows is therefore enough to change their language.
        label->setText(uiText(requirement.label));
        texts->addWidget(label);
        auto *hint = wrapped(row, AppTextStyle::bodySmall);
        hint->setText(uiText(requirement.hint));
        texts->addWidget(hint);
        line->addLayout(texts, 1);
        auto *tab = wrapped(row, AppTextStyle::labelMedium);
        tab->setText(uiText(requirement.tab));
        line->addWidget(tab, 0, Qt::AlignTop);
        rows->addWidget(row);
    }
}

} // namespace zembra
