#pragma once

#include "data/analytics/book_analytics_records.h"

#include <QDialog>
#include <QString>

#include <optional>

class QLineEdit;

namespace zembra {

// The three calculation settings the author may change: the reading speed and
// the two page densities. Closes with new settings only when every field
// holds a whole number of at least 1; otherwise "Recalculate" does nothing.
class AnalyticsSettingsDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int dialogWidth = 500;

    explicit AnalyticsSettingsDialog(const BookAnalyticsSettings &settings, QWidget *parent = nullptr);

    // The settings chosen; none until "Recalculate" closed the dialog.
    const std::optional<BookAnalyticsSettings> &chosenSettings() const { return _result; }

    // The trimmed text as an integer literal (optional sign, then decimal
    // digits or hexadecimal digits after "0x") when it is at least 1 and fits
    // 64 bits; none otherwise.
    static std::optional<qint64> positiveInt(const QString &text);

private:
    void save();

    QLineEdit *_readingSpeed = nullptr;
    QLineEdit *_a4 = nullptr;
    QLineEdit *_a5 = nullptr;
    std::optional<BookAnalyticsSettings> _result;
};

} // namespace zembra
