/*
 * Keeps a text field's fixed height in step with its line count. Changes of the document lead to
 * fit(), which counts laid-out lines, clamps them to the two limits and resizes only when the
 * result differs.
 */
#include "ui_kit/growing_text_edit.h"

#include <QTextBlock>
#include <QTextLayout>

#include <algorithm>

namespace zembra {

// A maxLines below minLines is raised to it, because std::clamp in fit() needs its bounds in
// order.
GrowingTextEdit::GrowingTextEdit(const QString &text, int minLines, int maxLines, QWidget *parent)
    : QPlainTextEdit(text, parent), _minLines(minLines), _maxLines(std::max(minLines, maxLines))
{
    setTabChangesFocus(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QPlainTextEdit::blockCountChanged, this, &GrowingTextEdit::fit);
    connect(document(), &QTextDocument::contentsChanged, this, &GrowingTextEdit::fit);
    fit();
}

void GrowingTextEdit::fit()
{
    // Wrapped lines count too: the layout of each block knows them once laid out.
    int lines = 0;
    // Counting stops once the limit is passed, so a long text costs little: with a maximum of 5,
    // blocks of 3 and 4 lines give 7, shown as 5.
    for (QTextBlock block = document()->begin(); block.isValid() && lines <= _maxLines; block = block.next())
        lines += std::max(1, block.layout() ? block.layout()->lineCount() : 1);
    const int shown = std::clamp(lines, _minLines, _maxLines);
    if (shown == _visibleLines)
        return;
    _visibleLines = shown;
    const int frame = frameWidth() * 2 + int(document()->documentMargin() * 2) + contentsMargins().top()
                      + contentsMargins().bottom();
    setFixedHeight(fontMetrics().lineSpacing() * shown + frame + 4);
}

} // namespace zembra
