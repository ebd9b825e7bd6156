#pragma once

#include "data/text/text_edits.h"

#include <QObject>
#include <QString>

#include <optional>
#include <vector>

namespace zembra {

// A selection in UTF-16 code units of the text: base is where it started,
// extent where it ends (either may be the smaller). -1 on both ends means no
// selection, which is what replacing the whole text leaves behind.
struct TextSelection
{
    int base = -1;
    int extent = -1;

    static TextSelection collapsed(int offset) { return {offset, offset}; }
    int start() const { return base < extent ? base : extent; }
    int end() const { return base < extent ? extent : base; }
    bool isValid() const { return base >= 0 && extent >= 0; }
    bool isCollapsed() const { return base == extent; }
    bool operator==(const TextSelection &) const = default;
};

// An observable text with its selection: what a title field or the visual
// editor binds to. It notifies after every change of the text or the
// selection, and only when something changed.
class EditorTextModel : public QObject
{
    Q_OBJECT

public:
    explicit EditorTextModel(QObject *parent = nullptr);

    const QString &text() const { return _text; }
    TextSelection selection() const { return _selection; }

    // Replaces the text; the selection is reset to none.
    void setText(const QString &text);
    // Moves the selection; the text stays.
    void setSelection(TextSelection selection);
    // Replaces the text and the selection in one step (one notification).
    void setValue(const QString &text, TextSelection selection);
    // The same, for a writer that knows what it changed: `changes` lead from
    // the text to `text` (sorted and apart).
    void setValue(const QString &text, TextSelection selection, const std::vector<TextEdit> &changes);

    // The record of the changes since the text was last marked: the edits
    // that lead from the text then to the text now; none once a change came
    // without its place (a text put in whole, say).
    const std::optional<std::vector<TextEdit>> &editsSinceMark() const { return _edits; }
    // Starts the record afresh from the text now; `known` false leaves it
    // without a record until the next mark.
    void markEdits(bool known = true);

signals:
    void changed();

private:
    QString _text;
    TextSelection _selection;
    std::optional<std::vector<TextEdit>> _edits{std::in_place};
};

} // namespace zembra
