#pragma once

#include <QPlainTextEdit>
#include <QString>

class QMimeData;
class QTextDocument;

namespace zembra {

// The text field of a note card. A note may hold many megabytes, also as
// one paragraph; a plain text field lays out a paragraph as one block, all
// of it at once, which for such a paragraph takes minutes and more memory
// than the text. So a paragraph longer than maxBlockLength is held in
// several blocks, cut after a white space where one is near, and the cuts
// are marked in the blocks' formats: noteText() joins those blocks again.
// Every other line break keeps the characters it was loaded with (LF, CR LF,
// CR, U+2029), and a line the user breaks with Enter or a paste ends in LF.
class IdeaNoteTextEdit : public QPlainTextEdit
{
    Q_OBJECT
public:
    static constexpr qsizetype maxBlockLength = 4096;

    explicit IdeaNoteTextEdit(QWidget *parent = nullptr);

    // Replaces the field's text; the undo history starts afresh.
    void setNoteText(const QString &text);
    // The text as the field holds it, each cut paragraph joined again.
    QString noteText() const;

    // The same two on a plain document, for the document a field shows.
    static void loadInto(QTextDocument &document, const QString &text);
    static QString textOf(const QTextDocument &document);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void insertFromMimeData(const QMimeData *source) override;
};

} // namespace zembra
