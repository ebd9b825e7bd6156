/*
 * Lets the user choose what to export for an AI chat and with which task, and stores the answer as
 * a request for the caller. The scope buttons set _scope and call redraw(), which brings both
 * buttons and the notes box in line with it. The wish for notes is remembered apart from what the
 * box shows, as notes go along only when children are included. copy() applies the same rule
 * again, stores the request and then accepts.
 */
#include "features/ai/ai_clipboard_export_dialog.h"

#include "ui_kit/ai_dialog_parts.h"
#include "l10n/app_localizations.h"
#include "l10n/localized_button.h"
#include "l10n/localized_text.h"
#include "ui_kit/labelled_field.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace zembra {

namespace {

// Task height in text lines, with 12 pixels added: a line spacing of 20 gives 72 to 132.
constexpr int taskMinLines = 3;
constexpr int taskMaxLines = 6;

// Both texts are English source strings: the button gets the label, while the instruction goes
// through uiText() when it is clicked.
struct QuickChoice
{
    const char *label;
    const char *instruction;
};

constexpr QuickChoice quickChoices[] = {
    {"Proofread", "Correct spelling, grammar, and punctuation without changing the author voice."},
    {"Improve clarity", "Improve clarity and flow while preserving facts and the author voice."},
    {"Shorten", "Make the text more concise without losing important meaning."},
};

// Checkable but in no button group, so nothing here unchecks the other one; redraw() passes both
// their state after each click.
QPushButton *segment(const QString &english, const QString &objectName, QWidget *parent)
{
    auto *button = new LocalizedButton(english, ButtonKind::outlined, parent);
    button->setObjectName(objectName);
    button->setCheckable(true);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return button;
}

} // namespace

AiClipboardExportDialog::AiClipboardExportDialog(bool canIncludeChildren, QWidget *parent)
    : QDialog(parent)
    , _canIncludeChildren(canIncludeChildren)
{
    setObjectName(QStringLiteral("AiClipboardExportDialog"));
    QVBoxLayout *outer =
        ai_dialog::frame(this, QStringLiteral("content_copy"), QStringLiteral("Export for AI"), contentWidth);
    QVBoxLayout *column = nullptr;
    // The fields go into body through column, while the buttons at the bottom are added to outer
    // and so stay outside the body.
    QWidget *body = ai_dialog::scrollingBody(this, outer, &column);
    column->setSpacing(12);

    auto *segments = new QHBoxLayout();
    segments->setSpacing(0);
    _current = segment(QStringLiteral("Current section"), QStringLiteral("ai-export-current"), body);
    _withChildren = segment(QStringLiteral("Section with children"), QStringLiteral("ai-export-children"), body);
    _withChildren->setEnabled(canIncludeChildren);
    connect(_current, &QPushButton::clicked, this, [this]() {
        _scope = AiClipboardExportScope::currentSection;
        redraw();
    });
    connect(_withChildren, &QPushButton::clicked, this, [this]() {
        _scope = AiClipboardExportScope::sectionWithChildren;
        redraw();
    });
    segments->addWidget(_current);
    segments->addWidget(_withChildren);
    column->addLayout(segments);

    auto *notesRow = new QHBoxLayout();
    _notes = new QCheckBox(body);
    _notes->setObjectName(QStringLiteral("ai-export-notes"));
    connect(_notes, &QCheckBox::toggled, this, [this](bool ticked) {
        // A toggle counts only while children are included; otherwise the box is merely shown off
        // and must not overwrite the remembered wish.
        if (_scope == AiClipboardExportScope::sectionWithChildren)
            _includeNotes = ticked;
    });
    notesRow->addWidget(_notes, 0, Qt::AlignTop);
    auto *notesText = new QVBoxLayout();
    notesText->setSpacing(2);
    notesText->addWidget(new LocalizedText(QStringLiteral("Include notes as context"), body));
    auto *notesDetail = new LocalizedText(QStringLiteral("Notes are sent as read-only context and are never imported."),
                                          body);
    notesDetail->setWordWrap(true);
    applyTextStyle(notesDetail, AppTextStyle::bodySmall);
    setThemeForeground(notesDetail, ColorRole::onSurfaceVariant);
    notesText->addWidget(notesDetail);
    notesRow->addLayout(notesText, 1);
    column->addLayout(notesRow);

    _task = new QPlainTextEdit(body);
    _task->setObjectName(QStringLiteral("ai-export-task"));
    followLanguage(_task, [field = _task]() { field->setPlaceholderText(uiText(QStringLiteral("Describe what should be changed"))); });
    const int line = _task->fontMetrics().lineSpacing();
    _task->setMinimumHeight(line * taskMinLines + 12);
    _task->setMaximumHeight(line * taskMaxLines + 12);
    column->addWidget(labelledField("Task for ChatGPT", _task));

    auto *chips = new QHBoxLayout();
    chips->setSpacing(8);
    for (const QuickChoice &choice : quickChoices) {
        auto *chip = new LocalizedButton(QString::fromUtf8(choice.label), ButtonKind::outlined, body);
        // _chips has not grown yet, so the names end in 0, 1 and 2.
        chip->setObjectName(QStringLiteral("ai-export-quick-%1").arg(_chips.size()));
        const QString instruction = QString::fromUtf8(choice.instruction);
        connect(chip, &QPushButton::clicked, this, [this, instruction]() {
            // Translated at the click, so it is in the language of that moment. It replaces
            // whatever was typed.
            _task->setPlainText(uiText(instruction));
            // textCursor() returns a copy, so it has to be set back; at the end, typing continues
            // after the instruction.
            QTextCursor cursor = _task->textCursor();
            cursor.movePosition(QTextCursor::End);
            _task->setTextCursor(cursor);
        });
        chips->addWidget(chip);
        _chips << chip;
    }
    chips->addStretch(1);
    column->addLayout(chips);

    column->addWidget(ai_dialog::note(
        QStringLiteral("shield"), "The text will be copied to the clipboard",
        "Zembra markers let the returned text create new versions without overwriting the current ones.", body));
    column->addStretch(1);

    _copy = ai_dialog::cancelAndConfirm(this, outer, QStringLiteral("ai-export-cancel"), "Copy for ChatGPT", QStringLiteral("ai-export-copy"),
                                     QStringLiteral("content_copy"));
    connect(_copy, &QPushButton::clicked, this, &AiClipboardExportDialog::copy);
    redraw();
}

void AiClipboardExportDialog::copy()
{
    const bool withChildren = _scope == AiClipboardExportScope::sectionWithChildren;
    // The task is passed on as typed and may be empty.
    _request = AiClipboardExportRequest{_scope, _task->toPlainText(), withChildren && _includeNotes};
    accept();
}

void AiClipboardExportDialog::redraw()
{
    const bool withChildren = _scope == AiClipboardExportScope::sectionWithChildren;
    ai_dialog::showSelected(_current, !withChildren);
    ai_dialog::showSelected(_withChildren, withChildren);
    // Ticked with children, then switched to the current section: the box goes off and disabled
    // while _includeNotes stays true, and switching back ticks it again. The blocker keeps
    // setChecked() from reaching the toggled handler.
    const QSignalBlocker quiet(_notes);
    _notes->setEnabled(_canIncludeChildren && withChildren);
    _notes->setChecked(withChildren && _includeNotes);
}

} // namespace zembra
