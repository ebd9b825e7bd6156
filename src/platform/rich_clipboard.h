#pragma once

#include <QString>

#include <optional>

namespace zembra {

// The system clipboard with its rich (HTML) form beside the plain text.
class RichClipboard
{
public:
    virtual ~RichClipboard() = default;

    virtual QString plainText() const = 0;
    // Nothing when the clipboard holds no HTML.
    virtual std::optional<QString> html() const = 0;
    // Replaces the clipboard; with html, both forms are offered.
    virtual void setText(const QString &plainText, const std::optional<QString> &html = std::nullopt) = 0;
};

// The desktop clipboard through QClipboard.
class SystemRichClipboard : public RichClipboard
{
public:
    QString plainText() const override;
    std::optional<QString> html() const override;
    void setText(const QString &plainText, const std::optional<QString> &html = std::nullopt) override;
};

} // namespace zembra
