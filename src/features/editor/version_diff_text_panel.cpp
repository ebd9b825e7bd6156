#include "features/editor/version_diff_text_panel.h"

#include "ui_kit/editor_widget_style.h"
#include "theme/app_theme.h"

#include <QAbstractTextDocumentLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextBrowser>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QVBoxLayout>

#include <optional>

namespace zembra {

namespace {

// Each span of the text carries its kind, so that a new theme can colour
// it again without building the text anew.
constexpr int diffKindProperty = QTextFormat::UserProperty + 1;

QString boxStyle(const QString &objectName)
{
    return editor_style::roundedBox(objectName, ColorRole::surface, VersionDiffTextPanel::radius)
           + QStringLiteral(" #DiffPanelText { background: transparent; border: none; }");
}

// The view lays the whole text out whenever its width changes, instead of
// laying out what is shown and the rest in steps on later turns: its scroll
// bars are final at once, whatever turn the view is seen on. The text wraps
// at the view's width, so there is nothing to scroll sideways (a blank line
// of spaces may measure a hair wider than the view).
class DiffTextView : public QTextBrowser
{
public:
    explicit DiffTextView(QWidget *parent) : QTextBrowser(parent)
    {
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }

    void layOutWhole()
    {
        if (QAbstractTextDocumentLayout *layout = document()->documentLayout())
            layout->documentSize();
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QTextBrowser::resizeEvent(event);
        layOutWhole();
    }
};

QTextCharFormat spanFormat(VersionDiffKind kind, const QTextCharFormat &base)
{
    const bool dark = ThemeScope::instance().theme().brightness() == Brightness::dark;
    QTextCharFormat format = base;
    format.setProperty(diffKindProperty, int(kind));
    switch (kind) {
    case VersionDiffKind::equal: break;
    case VersionDiffKind::added:
        format.setBackground(QColor(dark ? 0x183B23 : 0xDDF8DF));
        format.setForeground(QColor(dark ? 0xC5F4CF : 0x143D1A));
        format.setFontWeight(QFont::DemiBold);
        break;
    case VersionDiffKind::removed:
        format.setBackground(QColor(dark ? 0x4A211F : 0xFFE0DC));
        format.setForeground(QColor(dark ? 0xFFC7C2 : 0x6E1B12));
        format.setFontStrikeOut(true);
        break;
    case VersionDiffKind::placeholder: {
        const QColor ground = editor_style::color(ColorRole::surfaceContainerHigh);
        format.setBackground(ground);
        format.setForeground(QColor(Qt::transparent));
        break;
    }
    }
    return format;
}

} // namespace

VersionDiffTextPanel::VersionDiffTextPanel(const QString &title, const std::vector<VersionDiffSpan> &spans,
                                           double textScale, QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("VersionDiffTextPanel"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);
    _title = new QLabel(this);
    _title->setObjectName(QStringLiteral("DiffPanelTitle"));
    QFont bold = textFont(AppTextStyle::titleSmall);
    bold.setBold(true);
    _title->setFont(bold);
    _title->setContentsMargins(12, 10, 12, 10);
    column->addWidget(_title);
    auto *line = new QFrame(this);
    line->setFixedHeight(1);
    setThemeBackground(line, ColorRole::outlineVariant);
    column->addWidget(line);
    _text = new DiffTextView(this);
    _text->setObjectName(QStringLiteral("DiffPanelText"));
    _text->setFrameShape(QFrame::NoFrame);
    _text->setOpenLinks(false);
    _text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    column->addWidget(_text, 1);
    setContent(title, spans, textScale);
    connect(&ThemeScope::instance(), &ThemeScope::themeChanged, this, [this]() { applyColours(); });
}

void VersionDiffTextPanel::applyColours()
{
    setStyleSheet(boxStyle(objectName()));
    QTextDocument *document = _text->document();
    // The ranges first: a new format merges and splits the fragments.
    struct Span
    {
        int start;
        int end;
        QTextCharFormat format;
    };
    std::vector<Span> spans;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat shown = fragment.charFormat();
            if (!shown.hasProperty(diffKindProperty))
                continue;
            QTextCharFormat base = shown;
            base.clearBackground();
            base.clearForeground();
            base.setFontWeight(QFont::Normal);
            base.setFontStrikeOut(false);
            base.setForeground(editor_style::color(ColorRole::onSurface));
            spans.push_back({fragment.position(), fragment.position() + fragment.length(),
                             spanFormat(VersionDiffKind(shown.intProperty(diffKindProperty)), base)});
        }
    }
    QTextCursor cursor(document);
    for (const Span &span : spans) {
        cursor.setPosition(span.start);
        cursor.setPosition(span.end, QTextCursor::KeepAnchor);
        cursor.setCharFormat(span.format);
    }
}

void VersionDiffTextPanel::setTitle(const QString &title)
{
    _fullTitle = title;
    elideTitle();
}

QString VersionDiffTextPanel::titleText() const
{
    return _fullTitle;
}

void VersionDiffTextPanel::elideTitle()
{
    const QFontMetrics metrics(_title->font());
    const QString elided = metrics.elidedText(_fullTitle, Qt::ElideRight, std::max(40, width() - 28));
    _title->setText(elided);
    _title->setToolTip(elided == _fullTitle ? QString() : _fullTitle);
}

void VersionDiffTextPanel::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    elideTitle();
}

void VersionDiffTextPanel::setContent(const QString &title, const std::vector<VersionDiffSpan> &spans,
                                      double textScale)
{
    setStyleSheet(boxStyle(objectName()));
    setTitle(title);

    QFont font = textFont(AppTextStyle::bodyMedium);
    font.setPixelSize(std::max(6, int(baseFontSize * textScale + 0.5)));
    QTextDocument *document = _text->document();
    document->clear();
    document->setDefaultFont(font);
    QTextCursor cursor(document);
    QTextBlockFormat block;
    block.setLineHeight(lineHeight * 100, QTextBlockFormat::ProportionalHeight);
    cursor.setBlockFormat(block);
    QTextCharFormat base;
    base.setFont(font);
    base.setForeground(editor_style::color(ColorRole::onSurface));
    base.setProperty(diffKindProperty, int(VersionDiffKind::equal));
    if (spans.empty()) {
        cursor.insertText(QStringLiteral("(empty)"), base);
        return;
    }
    std::optional<int> firstDifference;
    for (const VersionDiffSpan &span : spans) {
        if (!firstDifference && span.kind != VersionDiffKind::equal)
            firstDifference = cursor.position();
        const QTextCharFormat format = spanFormat(span.kind, base);
        // Line breaks start new blocks with the same line height.
        const QStringList lines = span.text.split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0)
                cursor.insertBlock(block, format);
            if (!lines[i].isEmpty())
                cursor.insertText(lines[i], format);
        }
    }
    // The view's caret moved along with the insertions to the end; the text
    // opens at its first difference instead (the view scrolls to its caret
    // when it is first shown).
    static_cast<DiffTextView *>(_text)->layOutWhole();
    QTextCursor caret(document);
    caret.setPosition(firstDifference.value_or(0));
    _text->setTextCursor(caret);
    _text->ensureCursorVisible();
}

} // namespace zembra
