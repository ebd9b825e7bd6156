/*
 * Keeps the choices for a clipboard export in plain members beside the widgets and hands the
 * outcome out as an optional request, which starts empty. The caller reads that optional once the
 * dialog has closed, and an empty one reaches it as no answer.
 */
#pragma once

#include "data/ai/ai_clipboard_exchange_service.h"

#include <QDialog>

#include <optional>

class QCheckBox;
class QPlainTextEdit;
class QPushButton;

namespace zembra {

class LocalizedButton;

// "Export for AI": the section alone or with its children, whether notes go
// along as context, and the task for the outside assistant.
class AiClipboardExportDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int contentWidth = 620;

    explicit AiClipboardExportDialog(bool canIncludeChildren, QWidget *parent = nullptr);

    // A reference into the dialog, gone when the dialog is destroyed: take a copy to keep the
    // request longer.
    const std::optional<AiClipboardExportRequest> &request() const { return _request; }
    AiClipboardExportScope scope() const { return _scope; }
    QPushButton *currentSectionSegment() const { return _current; }
    QPushButton *withChildrenSegment() const { return _withChildren; }
    QCheckBox *notesBox() const { return _notes; }
    QPlainTextEdit *taskField() const { return _task; }
    // QList::at accepts 0 to the chip count minus one and asserts otherwise.
    QPushButton *quickChip(int index) const { return _chips.at(index); }
    LocalizedButton *copyButton() const { return _copy; }
    void copy();

private:
    void redraw();

    bool _canIncludeChildren;
    AiClipboardExportScope _scope = AiClipboardExportScope::currentSection;
    bool _includeNotes = false;
    std::optional<AiClipboardExportRequest> _request;
    QPushButton *_current;
    QPushButton *_withChildren;
    QCheckBox *_notes;
    QPlainTextEdit *_task;
    QList<QPushButton *> _chips;
    LocalizedButton *_copy;
};

} // namespace zembra
