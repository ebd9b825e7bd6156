#include "features/editor/version_diff_text_panel.h"

#include "ui_kit/editor_widget_style.h"
#include "theme/app_theme.h"

#include <QLabel>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextBrowser>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QVBoxLayout>

#include <optional>

namespace zembra {

namespace {

// Each span's text keeps its kind in its format, so that a change of theme
// can colour it again without laying the text out anew.
constexpr int spanKindProperty = QTextFormat::UserProperty;

QTextCharFormat spanFormat(VersionDiffKind kind, const QTextCharFormat &base)
{
    const bool dark = ThemeScope::instance().theme().brightness() == Brightness::dark;
    QTextCharFormat format = base;
    format.setProperty(spanKindProperty, int(kind));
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
    _text = new QTextBrowser(this);
    _text->setObjectName(QStringLiteral("DiffPanelText"));
    _text->setFrameShape(QFrame::NoFrame);
    _text->setOpenLinks(false);
    _text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    column->addWidget(_text, 1);
    setContent(title, spans, textScale);
    connect(&ThemeScope::instance(), &ThemeScope::themeChanged, this, &VersionDiffTextPanel::recolor);
}

void VersionDiffTextPanel::setTitle(const QString &title)
{
    _fullTitle = title;
    elideTitle();
}

void VersionDiffTextPanel::restyleBox()
{
    setStyleSheet(editor_style::roundedBox(objectName(), ColorRole::surface, radius)
                  + QStringLiteral(" #DiffPanelText { background: transparent; border: none; }"));
}

void VersionDiffTextPanel::recolor()
{
    restyleBox();
    // Only colours change: the text keeps its layout, its selection and its
    // scroll.
    QTextDocument *document = _text->document();
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const QTextFragment part = fragment.fragment();
            if (!part.isValid())
                continue;
            QTextCharFormat base = part.charFormat();
            base.setForeground(editor_style::color(ColorRole::onSurface));
            base.clearBackground();
            const QVariant kind = base.property(spanKindProperty);
            const QTextCharFormat format =
                kind.isValid() ? spanFormat(VersionDiffKind(kind.toInt()), base) : base;
            cursor.setPosition(part.position());
            cursor.setPosition(part.position() + part.length(), QTextCursor::KeepAnchor);
            cursor.setCharFormat(format);
        }
    }
    cursor.endEditBlock();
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
    restyleBox();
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
    QTextCursor caret(document);
    caret.setPosition(firstDifference.value_or(0));
    _text->setTextCursor(caret);
    _text->ensureCursorVisible();
}

} // namespace zembra
