/*
 * Lays out the choices for one AI revision and gathers them into a single request when the user
 * confirms. The constructor builds the widgets from top to bottom and connects the segments, chips
 * and text field to redraw, which derives the look of the buttons and the state of the confirm
 * button from the current choices. canGenerate decides whether there is anything to ask for, and
 * both redraw and generate rely on it. generate stores the request before accepting, so a
 * cancelled dialog leaves it empty.
 */
#include "features/ai/ai_revision_dialog.h"

#include "data/util/ecma_whitespace.h"
#include "ui_kit/ai_dialog_parts.h"
#include "ui_kit/ai_task_settings_fields.h"
#include "l10n/app_localizations.h"
#include "l10n/localized_button.h"
#include "l10n/localized_text.h"
#include "l10n/plural.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QPlainTextEdit>
#include <QResizeEvent>

namespace zembra {

namespace {

constexpr int chipsPerRow = 3;
constexpr int customMinLines = 3;
constexpr int customMaxLines = 6;

// The value names that end the chips' keys.
QString presetName(AiRevisionPreset preset)
{
    // The enum's integer value is the index, so this order must match the declaration of
    // AiRevisionPreset: value 0 gives "proofread". A preset added there needs its name at the same
    // position here, or the keys shift or the read runs past the end.
    static constexpr const char *names[] = {"proofread",          "improveClarity", "improveStyle",
                                            "shorten",            "expand",         "strengthenDialogue",
                                            "showDontTell",       "articleScaffold"};
    return QString::fromLatin1(names[int(preset)]);
}

// Kept as parts, so that the label and its count follow the interface language.
UiText segmentText(const char *english, int words)
{
    // With 250 words and the key "Whole chapter" the English label reads "Whole chapter (250
    // words)".
    return UiText(english) + QStringLiteral(" (")
           + UiText::counted(words, QStringLiteral("{count} word"), QStringLiteral("{count} words"))
           + QStringLiteral(")");
}

// The button starts without text because the caller sets it. The expanding width lets two segments
// fill the row between them.
LocalizedButton *segment(const QString &objectName, const QString &icon, QWidget *parent)
{
    auto *button = new LocalizedButton(UiText(), ButtonKind::outlined, parent);
    button->setObjectName(objectName);
    button->setIconName(icon);
    // A checkable button flips itself on each click, even when it is already the chosen one. The
    // click handlers therefore call redraw, which passes on the state that follows from _scope.
    button->setCheckable(true);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return button;
}

} // namespace

// A selection that counts zero words is treated as no selection: the dialog then starts on the
// whole chapter.
AiRevisionDialog::AiRevisionDialog(int chapterWords, const AiSettings &settings, int selectionWords, QWidget *parent)
    : QDialog(parent)
    , _settings(settings)
    , _scope(selectionWords >= 1 ? AiRevisionScope::selection : AiRevisionScope::wholeChapter)
    , _model(settings.model)
    , _reasoningEffort(settings.reasoningEffort)
{
    setObjectName(QStringLiteral("AiRevisionDialog"));
    QVBoxLayout *outer = ai_dialog::frame(this, QStringLiteral("auto_awesome"), QStringLiteral("Revise with AI"),
                                          contentWidth);
    QVBoxLayout *column = nullptr;
    QWidget *body = ai_dialog::scrollingBody(this, outer, &column);

    column->addWidget(ai_dialog::heading("Text to revise", body));
    _segments = new QBoxLayout(QBoxLayout::LeftToRight);
    _segments->setSpacing(0);
    LocalizedButton *whole = segment(QStringLiteral("ai-scope-whole"), QStringLiteral("article"), body);
    whole->setEnglishText(segmentText(uiKey("Whole chapter"), chapterWords));
    _whole = whole;
    LocalizedButton *selection = segment(QStringLiteral("ai-scope-selection"), QStringLiteral("text_fields"), body);
    selection->setEnglishText(selectionWords >= 1 ? segmentText(uiKey("Selection"), selectionWords)
                                                  : UiText("No text selected"));
    _selection = selection;
    // Disabling the button keeps a user's click from setting _scope to a selection that has no
    // words.
    _selection->setEnabled(selectionWords >= 1);
    connect(_whole, &QPushButton::clicked, this, [this]() {
        _scope = AiRevisionScope::wholeChapter;
        redraw();
    });
    connect(_selection, &QPushButton::clicked, this, [this]() {
        _scope = AiRevisionScope::selection;
        redraw();
    });
    _segments->addWidget(_whole);
    _segments->addWidget(_selection);
    column->addLayout(_segments);

    column->addSpacing(4);
    column->addWidget(ai_dialog::heading("For this request", body));
    _settingsFields = new AiTaskSettingsFields({}, body);
    ai_dialog::bindRequestSettings(_settingsFields, _settings, &_model, &_reasoningEffort);
    column->addWidget(_settingsFields);

    column->addSpacing(4);
    column->addWidget(ai_dialog::heading("Quick actions", body));
    auto *chips = new QGridLayout();
    chips->setSpacing(8);
    int index = 0;
    for (const AiRevisionPreset preset : allAiRevisionPresets) {
        auto *chip = new LocalizedButton(label(preset), ButtonKind::outlined, body);
        chip->setObjectName(QStringLiteral("ai-preset-") + presetName(preset));
        chip->setCheckable(true);
        if (preset == AiRevisionPreset::proofread)
            chip->setIconName(QStringLiteral("spellcheck"));
        connect(chip, &QPushButton::toggled, this, [this]() { redraw(); });
        connect(chip, &QPushButton::clicked, this, [this]() { redraw(); });
        // Fills the grid row by row: with three chips per row, index 4 lands in row 1, column 1,
        // both counted from zero.
        chips->addWidget(chip, index / chipsPerRow, index % chipsPerRow);
        _chips[preset] = chip;
        ++index;
    }
    column->addLayout(chips);

    column->addSpacing(4);
    column->addWidget(ai_dialog::heading("Custom instruction", body));
    _custom = new QPlainTextEdit(body);
    _custom->setObjectName(QStringLiteral("ai-custom-prompt"));
    followLanguage(_custom, [field = _custom]() { field->setPlaceholderText(uiText(QStringLiteral("For example: make the tone more restrained"))); });
    const int line = _custom->fontMetrics().lineSpacing();
    // Heights follow the font's line spacing at construction, plus 12 pixels: a spacing of 20
    // gives a minimum of 72 and a maximum of 132.
    _custom->setMinimumHeight(line * customMinLines + 12);
    _custom->setMaximumHeight(line * customMaxLines + 12);
    connect(_custom, &QPlainTextEdit::textChanged, this, [this]() { redraw(); });
    column->addWidget(_custom);
    column->addStretch(1);

    _generate = ai_dialog::cancelAndConfirm(this, outer, QStringLiteral("ai-revision-cancel"), "Generate revision", QStringLiteral("generate-ai-revision"),
                                     QStringLiteral("auto_awesome"));
    connect(_generate, &QPushButton::clicked, this, &AiRevisionDialog::generate);
    // redraw uses _generate, so this first call has to come after the button is created. It also
    // sets the initial state, in which no chip is checked and the field is empty.
    redraw();
}

// One checked chip or a custom instruction that isn't blank is enough. Scope, model and effort
// don't count, since they say nothing about what to change.
bool AiRevisionDialog::canGenerate() const
{
    for (const auto &[preset, chip] : _chips) {
        if (chip->isChecked())
            return true;
    }
    return !ecma::isBlank(_custom->toPlainText());
}

void AiRevisionDialog::generate()
{
    // The method is public and can be called without the button, so the button's disabled state
    // doesn't protect it.
    if (!canGenerate())
        return;
    AiRevisionRequest request;
    request.scope = _scope;
    for (const auto &[preset, chip] : _chips) {
        if (chip->isChecked())
            request.presets.insert(preset);
    }
    // Outer whitespace is dropped. A field holding just spaces gives an empty instruction, which
    // can happen here when a chip is checked.
    request.customInstruction = ecma::trim(_custom->toPlainText());
    request.model = _model;
    request.reasoningEffort = _reasoningEffort;
    // Stored before accept, because accept emits signals whose handlers may already read
    // request().
    _request = std::move(request);
    accept();
}

// Keeps no state of its own: everything comes from _scope, the chips and the text field, so
// repeated calls for one change give the same result.
void AiRevisionDialog::redraw()
{
    ai_dialog::showSelected(_whole, _scope == AiRevisionScope::wholeChapter);
    ai_dialog::showSelected(_selection, _scope == AiRevisionScope::selection);
    for (const auto &[preset, chip] : _chips)
        ai_dialog::showSelected(chip, chip->isChecked());
    _generate->setEnabled(canGenerate());
}

void AiRevisionDialog::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // The limit is inclusive: at a width of 720 the segments stand side by side, at 719 they are
    // stacked.
    _segments->setDirection(event->size().width() >= segmentsSideBySideFrom ? QBoxLayout::LeftToRight
                                                                            : QBoxLayout::TopToBottom);
}

} // namespace zembra
