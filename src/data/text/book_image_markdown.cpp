#include "data/text/book_image_markdown.h"

#include "data/util/ecma_whitespace.h"

#include <algorithm>

namespace zembra {

namespace {
bool entityFollows(QStringView text, qsizetype ampersand)
{
    qsizetype i = ampersand + 1;
    if (i < text.size() && text[i] == u'#')
        ++i;
    const qsizetype start = i;
    while (i < text.size() && text[i].unicode() < 128 && text[i].isLetterOrNumber())
        ++i;
    return i > start && i < text.size() && text[i] == u';';
}

// In the alternative text (inline text) "&" before an entity name is escaped
// with a backslash; in the caption (a title, where character references are
// decoded before backslash escapes) it is written "&amp;".
QString escapeReferenceText(const QString &text, QStringView escaped, bool title)
{
    QString out;
    out.reserve(text.size() + 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && entityFollows(text, i)) {
            out += title ? QStringLiteral("&amp;") : QStringLiteral("\\&");
            continue;
        }
        if (escaped.contains(text[i]))
            out += u'\\';
        out += text[i];
    }
    return out;
}
} // namespace

QString BookImageMarkdown::reference(qint64 id, const QString &name, const std::optional<QString> &altText,
                                     const std::optional<QString> &caption)
{
    // Backslashes, brackets and quotes are escaped as the format asks; so are
    // the other characters that Markdown would read as formatting in the
    // alternative text, and "&" before an entity name, so that both texts
    // read back exactly as written.
    const QString alt = escapeReferenceText(altText.value_or(name), u"\\`*_~[]<>", false);
    const QString title = escapeReferenceText(caption.value_or(QString()), u"\\\"", true);
    QString result = QStringLiteral("![") + alt + QStringLiteral("](zembra-image:") + QString::number(id);
    if (!title.isEmpty())
        result += QStringLiteral(" \"") + title + u'"';
    return result + u')';
}

namespace {
// True when the line that ends just before `lineFeed` (a line feed) is blank.
bool lineBeforeIsBlank(const QString &text, qsizetype lineFeed)
{
    const qsizetype previous = text.lastIndexOf(u'\n', lineFeed - 1);
    return ecma::isBlank(QStringView(text).mid(previous + 1, lineFeed - previous - 1));
}

bool lineAfterIsBlank(const QString &text, qsizetype lineFeed)
{
    qsizetype next = text.indexOf(u'\n', lineFeed + 1);
    if (next < 0)
        next = text.size();
    return ecma::isBlank(QStringView(text).mid(lineFeed + 1, next - lineFeed - 1));
}
} // namespace

ManuscriptTextEdit BookImageMarkdown::insertReference(const QString &reference, const QString &text, int a, int b)
{
    const int length = int(text.size());
    const int start = std::min(std::clamp(a, 0, length), std::clamp(b, 0, length));
    const int end = std::max(std::clamp(a, 0, length), std::clamp(b, 0, length));
    // The reference must stand in a paragraph of its own: a blank line
    // separates it from text before and after it.
    QString before;
    if (start > 0) {
        if (text[start - 1] != u'\n')
            before = QStringLiteral("\n\n");
        else if (!lineBeforeIsBlank(text, start - 1))
            before = QStringLiteral("\n");
    }
    QString after;
    if (end < length) {
        if (text[end] != u'\n')
            after = QStringLiteral("\n\n");
        else if (!lineAfterIsBlank(text, end))
            after = QStringLiteral("\n");
    }
    const QString inserted = before + reference + after;
    ManuscriptTextEdit edit;
    edit.text = text.left(start) + inserted + text.mid(end);
    edit.selectionStart = edit.selectionEnd = start + int(inserted.size());
    return edit;
}

} // namespace zembra
