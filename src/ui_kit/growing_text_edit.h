#pragma once

#include <QPlainTextEdit>

namespace zembra {

// A plain-text field that grows with its text between a least and a most
// number of visible lines, and scrolls beyond that.
class GrowingTextEdit : public QPlainTextEdit
{
    Q_OBJECT
public:
    GrowingTextEdit(const QString &text, int minLines, int maxLines, QWidget *parent = nullptr);

    int minLines() const { return _minLines; }
    int maxLines() const { return _maxLines; }
    // The lines the field shows now.
    int visibleLines() const { return _visibleLines; }

private:
    void fit();

    int _minLines;
    int _maxLines;
    int _visibleLines = 0;
};

} // namespace zembra
