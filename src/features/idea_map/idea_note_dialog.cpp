/*
 * Builds the form for a note's title and text and hands back what was typed, trimmed, as a draft.
 * The dialog stores nothing itself: "Save" only accepts it, and the caller takes the result from
 * draft(). The text field may still be taking in a long text while the dialog is open, which
 * draft() waits for by way of noteText().
 */
#include "features/idea_map/idea_note_dialog.h"

#include "data/util/ecma_whitespace.h"
#include "features/idea_map/idea_map_dialog_parts.h"
#include "features/idea_map/idea_note_text_edit.h"
#include "l10n/app_localizations.h"
#include "l10n/localized_button.h"

#include <QBoxLayout>
#include <QLineEdit>
#include <QTextDocument>

namespace zembra {

namespace {

constexpr int kFieldGap = 12;

// The text without its leading and trailing white space, cut from the string
// itself: a note's text may be many megabytes, not to be copied again.
QString trimmedInPlace(QString text)
{
    // Both ends are found before anything is cut. For " ab" followed by a space and a line feed,
    // end goes from 5 to 3 and start to 1, which leaves "ab".
    qsizetype end = text.size();
    while (end > 0 && ecma::isWhiteSpace(text.at(end - 1)))
        --end;
    qsizetype start = 0;
    // The bound is end, not the size, so a text of nothing but white space gives an empty string.
    while (start < end && ecma::isWhiteSpace(text.at(start)))
        ++start;
    // The tail goes first, because removing the head would shift the position that end stands for.
    text.truncate(end);
    text.remove(0, start);
    return text;
}

} // namespace

IdeaNoteDialog::IdeaNoteDialog(const std::optional<IdeaMapCard> &card, QWidget *parent) : QDialog(parent)
{
    QBoxLayout *layout = idea_map_dialog::frame(*this, "ideaNoteDialog",
                                                UiText(card ? uiKey("Edit note") : uiKey("New map note")));
    _titleController = new QLineEdit(card ? card->title : QString());
    _titleController->setObjectName(QStringLiteral("ideaNoteTitle"));
    _bodyController = new IdeaNoteTextEdit;
    // Only the first part of a long text is put in here and a timer adds the rest, so the dialog
    // need not wait for it.
    if (card)
        _bodyController->setNoteText(card->body);
    _bodyController->setObjectName(QStringLiteral("ideaNoteBody"));
    // Tab leads on to the buttons and puts no tab character into the note.
    _bodyController->setTabChangesFocus(true);
    // Frame and document margin count on both sides. With a frame of 1, a margin of 4 and a line
    // spacing of 20, this is 10 and the field is 4 * 20 + 10 = 90 high.
    const int frame = _bodyController->frameWidth() * 2 + int(_bodyController->document()->documentMargin() * 2);
    _bodyController->setFixedHeight(_bodyController->fontMetrics().lineSpacing() * kBodyLines + frame);

    auto *content = new QWidget;
    content->setFixedWidth(kContentWidth);
    auto *fields = new QVBoxLayout(content);
    fields->setContentsMargins(0, 0, 0, 0);
    fields->setSpacing(kFieldGap);
    fields->addWidget(idea_map_dialog::labelled(uiKey("Title"), _titleController));
    fields->addWidget(idea_map_dialog::labelled(uiKey("Text"), _bodyController));
    layout->addWidget(content);

    QHBoxLayout *actions = idea_map_dialog::actionRow();
    LocalizedButton *cancel = idea_map_dialog::cancelButton(*this, "ideaNoteCancel");
    auto *save = new LocalizedButton(QStringLiteral("Save"), ButtonKind::filled);
    save->setObjectName(QStringLiteral("ideaNoteSave"));
    // Enter in the title field must not close the dialog.
    save->setAutoDefault(false);
    connect(save, &QPushButton::clicked, this, &QDialog::accept);
    actions->addWidget(cancel);
    actions->addWidget(save);
    layout->addLayout(actions);
    _titleController->setFocus();
}

IdeaNoteDraft IdeaNoteDialog::draft() const
{
    // The title is not checked, so it may be empty.
    return {ecma::trim(_titleController->text()), trimmedInPlace(_bodyController->noteText())};
}

} // namespace zembra
