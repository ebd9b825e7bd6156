/*
 * Lets the user edit three numbers and hands them back only when all of them are usable. The
 * constructor fills the fields from the current settings, and the default button leads to save(),
 * which parses each field with positiveInt() and closes the dialog with a result. Cancelling
 * leaves the result empty, so callers can tell a cancelled dialog from an accepted one.
 */
#include "features/analytics/analytics_settings_dialog.h"

#include "data/util/ecma_whitespace.h"
#include "l10n/app_localizations.h"
#include "l10n/localized_button.h"
#include "l10n/localized_text.h"
#include "theme/app_icons.h"
#include "theme/app_theme.h"
#include "ui_kit/labelled_field.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <limits>

namespace zembra {

namespace {

constexpr int padding = 24;
constexpr int fieldSpacing = 14;
constexpr int infoIconSize = 20;

QLineEdit *numberField(const QString &objectName, int value)
{
    auto *field = new QLineEdit(QString::number(value));
    field->setObjectName(objectName);
    // This only advises input methods such as on-screen keyboards. Other characters can still be
    // typed or pasted, which is why save() parses the text again.
    field->setInputMethodHints(Qt::ImhDigitsOnly);
    return field;
}

} // namespace

// Works by peeling the text: spaces, one sign, then the 0x prefix, and what remains must be digits
// only. " +0x1F " becomes "1F" in base 16 and gives 31.
std::optional<qint64> AnalyticsSettingsDialog::positiveInt(const QString &text)
{
    QString literal = ecma::trim(text);
    bool negative = false;
    if (literal.startsWith(u'+') || literal.startsWith(u'-')) {
        negative = literal.front() == u'-';
        literal.remove(0, 1);
    }
    int base = 10;
    if (literal.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive)) {
        base = 16;
        literal.remove(0, 2);
    }
    // Reached by an empty field, a lone sign, or "0x" with nothing after it.
    if (literal.isEmpty())
        return std::nullopt;
    // toLongLong() is more lenient and would accept a second sign or another 0x. Checking each
    // character first turns away "--5" and "0x0x1F".
    for (const QChar c : literal) {
        const bool digit = c >= u'0' && c <= u'9';
        const bool hexLetter = (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        if (!digit && !(base == 16 && hexLetter))
            return std::nullopt;
    }
    bool fits = false;
    const qint64 magnitude = literal.toLongLong(&fits, base);
    // fits is false for a value beyond 64 bits, such as 9223372036854775808. A minus sign is
    // refused even before a valid number, so "-0" gives none as well.
    if (!fits || negative)
        return std::nullopt;
    if (magnitude < 1)
        return std::nullopt;
    return magnitude;
}

AnalyticsSettingsDialog::AnalyticsSettingsDialog(const BookAnalyticsSettings &settings, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("analyticsSettingsDialog"));
    setWindowTitle(uiText(QStringLiteral("Calculation settings")));
    setFixedWidth(dialogWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(fieldSpacing);
    auto *title = new LocalizedText(UiText("Calculation settings"));
    applyTextStyle(title, AppTextStyle::headlineSmall);
    column->addWidget(title);

    _readingSpeed = numberField(QStringLiteral("analyticsReadingSpeed"), settings.wordsPerMinute);
    _a4 = numberField(QStringLiteral("analyticsA4Density"), settings.a4CharactersPerPage);
    _a5 = numberField(QStringLiteral("analyticsA5Density"), settings.a5CharactersPerPage);
    column->addWidget(labelledField(uiKey("Reading speed, words per minute"), _readingSpeed));
    column->addWidget(labelledField(uiKey("A4 density, characters per page"), _a4));
    column->addWidget(labelledField(uiKey("A5 density, characters per page"), _a5));

    // The fixed units, explained.
    auto *info = new QHBoxLayout;
    info->setSpacing(12);
    auto *icon = new QLabel;
    setThemeIcon(icon, QStringLiteral("info"), infoIconSize, ColorRole::primary);
    info->addWidget(icon, 0, Qt::AlignTop);
    auto *infoText = new QVBoxLayout;
    infoText->setSpacing(2);
    auto *infoTitle = new LocalizedText(UiText("Publishing units"));
    applyTextStyle(infoTitle, AppTextStyle::titleSmall);
    infoText->addWidget(infoTitle);
    auto *infoLine = new LocalizedText(UiText("Author sheet: 40,000 characters with spaces. Standard manuscript "
                                              "page: 1,800 characters. A4 and A5 depend on the final typography."));
    infoLine->setObjectName(QStringLiteral("analyticsSettingsInfo"));
    infoLine->setWordWrap(true);
    applyTextStyle(infoLine, AppTextStyle::bodySmall);
    infoText->addWidget(infoLine);
    info->addLayout(infoText, 1);
    column->addLayout(info);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new LocalizedButton(UiText("Cancel"), ButtonKind::text);
    cancel->setObjectName(QStringLiteral("analyticsSettingsCancel"));
    // reject() leaves _result untouched, so chosenSettings() stays empty.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel);
    auto *recalculate = new LocalizedButton(UiText("Recalculate"), ButtonKind::filled);
    recalculate->setObjectName(QStringLiteral("analyticsSettingsRecalculate"));
    recalculate->setIconName(QStringLiteral("calculate"));
    // As the default button it also answers Enter pressed in one of the fields.
    recalculate->setDefault(true);
    connect(recalculate, &QPushButton::clicked, this, &AnalyticsSettingsDialog::save);
    buttons->addWidget(recalculate);
    column->addLayout(buttons);
}

void AnalyticsSettingsDialog::save()
{
    const std::optional<qint64> speed = positiveInt(_readingSpeed->text());
    const std::optional<qint64> a4 = positiveInt(_a4->text());
    const std::optional<qint64> a5 = positiveInt(_a5->text());
    constexpr qint64 largest = std::numeric_limits<int>::max();
    // One bad field is enough to keep the dialog open with everything typed still in place;
    // nothing is stored in part.
    if (!speed || !a4 || !a5)
        return;
    BookAnalyticsSettings chosen;
    // The limit is applied before the conversion to int, since positiveInt() may return more than
    // an int holds: 3,000,000,000 becomes 2,147,483,647.
    chosen.wordsPerMinute = int(std::min(*speed, largest));
    chosen.a4CharactersPerPage = int(std::min(*a4, largest));
    chosen.a5CharactersPerPage = int(std::min(*a5, largest));
    // Stored before accept(), so whoever reacts to the accepted signal already finds the settings.
    _result = chosen;
    accept();
}

} // namespace zembra
