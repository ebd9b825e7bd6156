#pragma once

#include <QPlainTextEdit>
#include <QString>
#include <QTimer>

class QMenu;
class QMimeData;

namespace zembra {

// The text field of a note card. A note may hold many megabytes, also as
// one paragraph; a plain text field lays out a paragraph as one block, all
// of it at once, which for such a paragraph takes minutes and more memory
// than the text. So a paragraph longer than maxBlockLength is held in
// several blocks, cut after a white space where one is near, and the cuts
// are marked in the blocks' formats: noteText() joins those blocks again.
// Every other line break keeps the characters it was loaded with (LF, CR LF,
// CR, U+2029), and a line the user breaks with Enter or a paste ends in LF.
//
// Taking tens of megabytes into the field costs about a second, so a long
// text is shown from its beginning at once and the rest is appended in
// slices on later turns of the event loop: the window keeps painting and
// scrolling meanwhile. Whatever edits the text or reads it back (a key, an
// input method, a paste or drop, the context menu, the slots an Edit menu
// calls, noteText()) first takes in the rest, so an edit never lands in a
// text that is still growing and nothing less than the whole text is ever
// answered. An edit made to the document some other way still keeps the
// text whole: the slices go in after it, with their breaks where they were.
// Deleting a selection that spans lines keeps the break before its first
// line (a plain text field would keep the last line's).
class IdeaNoteTextEdit : public QPlainTextEdit
{
    Q_OBJECT
public:
    static constexpr qsizetype maxBlockLength = 4096;
    // How much of a text is taken in at once: when it is set, and then on
    // each later turn of the event loop.
    static constexpr qsizetype firstSlice = 256 * 1024;
    static constexpr qsizetype laterSlice = 1024 * 1024;

    explicit IdeaNoteTextEdit(QWidget *parent = nullptr);

    // Replaces the field's text; the undo history starts afresh.
    void setNoteText(const QString &text);
    // The whole text, each cut paragraph joined again.
    QString noteText();

    // Whether part of the text set last is still to be appended.
    bool isLoading() const { return m_loading; }
    // Appends what is left of the text now.
    void finishLoading();

public slots:
    // The edit slots of a plain text field, each acting on the whole text.
    // They hide the field's own (which are not virtual) from whoever calls
    // them by name, as the host's Edit menu does.
    void selectAll();
    void cut();
    void undo();
    void redo();
    void clear();
    void setPlainText(const QString &text);
    void insertPlainText(const QString &text);
    void appendPlainText(const QString &text);
    // Deletes the selection: the Edit menu's "Delete".
    void deleteSelection();

signals:
    // The whole text set last is in the field.
    void loaded();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void insertFromMimeData(const QMimeData *source) override;
    // The field's context menu, its Cut and Delete going through the slots
    // above.
    QMenu *createEditMenu(const QPoint &position);

private:
    // Converts the text from m_next on, up to about `budget` characters, and
    // appends it to the document.
    void appendSlice(qsizetype budget);

    // The text being taken in, shared with the caller's string, and where
    // the next slice starts in it.
    QString m_source;
    qsizetype m_next = 0;
    bool m_loading = false;
    QTimer m_slices;
};

} // namespace zembra
