#pragma once

// ManuscriptVisualEditor: the rich-text view in which a section is written.
//
// API (stable for the screens that embed it):
//  - ManuscriptVisualEditor(QWidget *parent), then setInputs(inputs) with the
//    text model to bind (an EditorController's contentController()), the
//    image source, enabled/readOnly, the writing preferences, the text scale,
//    scrollable/expands/framed, the focus callback and the comments to
//    highlight. setInputs may be called again at any time: a new text model
//    rebuilds the document, new comments re-place their highlights, the
//    other inputs restyle it.
//  - Every change the author makes is written once into the text model as
//    stored text; a text put into the model by anyone else rebuilds the
//    document (caret at 0, undo cleared); a selection set on the model
//    selects the same characters here.
//  - canEdit(); the formatting commands toggleBold() ... insertImage(asset);
//    apply(TextFormatAction) runs the command of a toolbar action.
//  - selectLineAtOffset(offset), richDocument(), richSelection().
//  - setDialogs(dialogs): who answers the colour, link, table and callout
//    dialogs (the real modal dialogs by default; tests pass a fake).
//  - textFocusChanged(bool) is emitted besides the onFocusChanged callback.

#include "data/records/image_records.h"
#include "data/records/records.h"
#include "data/text/manuscript_text_model.h"
#include "features/editor/editor_text_model.h"
#include "features/editor/rich/rich_document.h"
#include "features/editor/rich/stored_text_keeper.h"
#include "features/editor/rich/text_format_action.h"
#include "features/editor/visual/rich_text_bridge.h"

#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QTextEdit>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace zembra {

class BlockEmbedViews;
class ProjectImagesRepository;
class RichTextHighlighter;
class VisualEditorDialogs;

struct ManuscriptVisualEditorInputs
{
    // The section's content in the stored text format (not owned).
    EditorTextModel *controller = nullptr;
    // Where image embeds read their images from; none shows no images.
    ProjectImagesRepository *database = nullptr;
    bool enabled = false;
    bool readOnly = false;
    double lineHeight = 1.5;
    double paragraphSpacing = 12;
    double textScale = 1.0;
    bool scrollable = true;
    bool expands = true;
    bool framed = true;
    std::function<void(bool)> onFocusChanged;
    QList<VersionComment> comments;
};

class ManuscriptVisualEditor : public QTextEdit
{
    Q_OBJECT

public:
    // Padding around the text and the frame's corner radius, logical pixels.
    static constexpr int kPadding = 20;
    static constexpr int kFrameRadius = 8;
    // Taps within this time and distance of the previous one continue a
    // sequence; the third selects the line.
    static constexpr int kTapSequenceMs = 300;
    static constexpr int kTapSlopPixels = 100;
    // List levels the indent command reaches.
    static constexpr int kMaxCommandIndent = 5;
    // The background of comment highlights.
    static inline const QString kCommentHighlight = QStringLiteral("#FFF3C4");
    // The private clipboard format of the editor's own copies.
    static inline const QString kRichMimeType = QStringLiteral("application/x-zembra-rich-document");

    explicit ManuscriptVisualEditor(QWidget *parent = nullptr);
    ~ManuscriptVisualEditor() override;

    void setInputs(ManuscriptVisualEditorInputs inputs);
    const ManuscriptVisualEditorInputs &inputs() const { return _inputs; }
    // A section is shown and its version may be edited.
    bool canEdit() const { return _inputs.enabled && !_inputs.readOnly; }
    void setDialogs(VisualEditorDialogs *dialogs);

    // ---- Formatting commands (each does nothing unless canEdit()) ----
    void toggleBold();
    void toggleItalic();
    void toggleStrikethrough();
    void toggleHeading();
    void toggleUnorderedList();
    void toggleOrderedList();
    void toggleQuote();
    void adjustListIndent(bool increase);
    void setTextAlignment(ManuscriptTextAlignment alignment);
    void chooseTextColor();
    void chooseHighlightColor();
    void clearFormatting();
    void insertLink();
    void insertTable();
    void insertImportant();
    void insertDivider();
    void insertImage(const BookImageAsset &asset);
    void apply(TextFormatAction action);

    // Selects the line around `offset`, its newline excluded.
    void selectLineAtOffset(int offset);

    // The document as operations, and the selection (base, extent) in it.
    RichDocument richDocument() const;
    TextSelection richSelection() const;
    // The plain text of the document: one character per embed, "\n" between lines.
    QString plainText() const;
    // Edits an embed in place as its edit button does.
    void editEmbedAt(int position);

    QSize sizeHint() const override;

signals:
    void textFocusChanged(bool focused);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    QMimeData *createMimeDataFromSelection() const override;
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    enum class Shortcut {
        bold, italic, strikethrough, link, heading, unorderedList, orderedList, quote, increaseIndent,
        decreaseIndent
    };

    void replaceDocument(const QString &text);
    void writeBack();
    void recordDocumentChange(int position, int removed, int added);
    void handleExternalMarkdownChange();
    void syncRichSelectionFromMarkdown();
    void syncMarkdownSelection();
    void applyCommentHighlights();
    void pairWithStoredText();
    QList<std::optional<int>> storedOffsets(const QList<int> &positions);
    std::optional<int> documentOccurrence(const QString &plain, const QString &text, int storedOffset);
    static QString commentSignature(const QList<VersionComment> &comments);
    static std::optional<int> nearestOccurrence(const QString &haystack, const QString &needle, int position,
                                                int otherLength);
    std::optional<Shortcut> shortcutFor(const QKeyEvent *event) const;
    void applyShortcut(Shortcut shortcut);
    bool handleTapDown(const QPoint &position);
    bool handleTapUp();
    void resetTapSequence();

    RichTextLook look() const;
    void applyTheme();
    void applyTextScale();
    void updatePlaceholder();
    void updateEmbedWidth();

    // Formatting helpers.
    void toggleInline(const QString &key);
    void toggleLine(const QString &key, const QVariant &value);
    void formatInline(const QString &key, const std::optional<QVariant> &value);
    void formatLines(const std::function<void(RichAttributes &)> &change);
    RichAttributes selectionInlineStyle() const;
    RichAttributes selectionLineStyle() const;
    void chooseColor(bool highlight);
    void insertEmbed(const RichEmbed &embed);
    void replaceEmbedAt(int position, const RichEmbed &embed);
    std::optional<QString> askImportantText(const QString &text);
    std::pair<int, int> plainRange() const;
    void keepEmbedLineSeparate();
    void requestFocus();
    QRectF blockRectInViewport(int position) const;

    ManuscriptVisualEditorInputs _inputs;
    QPointer<EditorTextModel> _controller;
    BlockEmbedViews *_embeds = nullptr;
    RichTextHighlighter *_highlighter = nullptr;
    std::unique_ptr<VisualEditorDialogs> _ownDialogs;
    VisualEditorDialogs *_dialogs = nullptr;
    // The stored text last read or written.
    QString _lastMarkdown;
    // The document the stored text was read as, until the first change pairs
    // the stored text with the editor's writing of it.
    std::optional<RichDocument> _loadedDocument;
    StoredTextKeeper _keeper;
    // The document's text (one character per line end and embed) now, and
    // when the stored text was last written from it; the changes between the
    // two as the document told them, none when one did not read as told.
    QString _documentText;
    QString _writtenDocumentText;
    std::optional<std::vector<TextEdit>> _documentEdits{std::in_place};
    QString _commentSignature;
    // False until the caret is put anywhere after a document replacement:
    // insertions then go to the end of the document.
    bool _caretPlaced = false;
    bool _applyingMarkdown = false;
    bool _replacingDocument = false;
    // Triple-click detection.
    QTimer _tapTimer;
    std::optional<QPoint> _lastTapPosition;
    int _tapCount = 0;
    bool _consumeTapUp = false;
};

} // namespace zembra
