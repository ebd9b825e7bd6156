#pragma once

#include "data/text/manuscript_text_model.h"

#include <QString>
#include <QStringList>

#include <optional>

class QDialog;
class QWidget;

namespace zembra {

// The link the link dialog answers: the link text as typed and the trimmed
// address (never empty).
struct VisualEditorLink
{
    QString text;
    QString address;
};

// The dialogs the formatting commands and embed views open. The editor asks
// through this interface so that tests answer instead of a modal dialog.
class VisualEditorDialogs
{
public:
    static const QStringList &textPalette();
    static const QStringList &highlightPalette();

    virtual ~VisualEditorDialogs() = default;
    // A colour code, the empty text for "use default colour", none when cancelled.
    virtual std::optional<QString> chooseColor(QWidget *parent, bool highlight) = 0;
    virtual std::optional<VisualEditorLink> askLink(QWidget *parent, const QString &text) = 0;
    virtual std::optional<ManuscriptTable> editTable(QWidget *parent, const ManuscriptTable &table) = 0;
    // confirmLabel: "Insert" or "Save" (English, shown translated).
    virtual std::optional<QString> askImportantText(QWidget *parent, const QString &confirmLabel,
                                                    const QString &text) = 0;
};

// The real dialogs, run modally.
class QtVisualEditorDialogs : public VisualEditorDialogs
{
public:
    // Dialog sizes in logical pixels.
    static constexpr int kColorDialogWidth = 300;
    static constexpr int kColorSwatch = 38;
    static constexpr int kColorSwatchGap = 10;
    static constexpr int kLinkDialogWidth = 480;
    static constexpr int kImportantDialogWidth = 520;
    static constexpr int kTableColumnWidth = 180;

    std::optional<QString> chooseColor(QWidget *parent, bool highlight) override;
    std::optional<VisualEditorLink> askLink(QWidget *parent, const QString &text) override;
    std::optional<ManuscriptTable> editTable(QWidget *parent, const ManuscriptTable &table) override;
    std::optional<QString> askImportantText(QWidget *parent, const QString &confirmLabel,
                                            const QString &text) override;

    // The dialogs themselves, for tests and screens that drive them.
    static QDialog *createColorDialog(QWidget *parent, bool highlight, std::optional<QString> &result);
    static QDialog *createLinkDialog(QWidget *parent, const QString &text, std::optional<VisualEditorLink> &result);
    static QDialog *createTableDialog(QWidget *parent, const ManuscriptTable &table,
                                      std::optional<ManuscriptTable> &result);
    static QDialog *createImportantDialog(QWidget *parent, const QString &confirmLabel, const QString &text,
                                          std::optional<QString> &result);
};

} // namespace zembra
