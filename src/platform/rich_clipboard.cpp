/*
 * Reads and writes the desktop clipboard through Qt, so a QGuiApplication must exist before any of
 * these methods is called.
 */
#include "platform/rich_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace zembra {

QString SystemRichClipboard::plainText() const
{
    return QGuiApplication::clipboard()->text();
}

std::optional<QString> SystemRichClipboard::html() const
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasHtml())
        return std::nullopt;
    return data->html();
}

void SystemRichClipboard::setText(const QString &plainText, const std::optional<QString> &html)
{
    auto *data = new QMimeData;
    data->setText(plainText);
    if (html)
        data->setHtml(*html);
    // The clipboard takes ownership of data. Both forms are set beforehand because this one call
    // replaces the whole content.
    QGuiApplication::clipboard()->setMimeData(data);
}

} // namespace zembra
