/*
 * Shows a titled list of tappable rows and gives back the answer string of the chosen one. A row
 * reports a tap or key press through its callback to choose(), which looks the answer up among the
 * stored entries, records it and accepts the dialog. The free function reads the recorded answer
 * once exec() has returned. Colours and icons are set inside followTheme callbacks, which read the
 * current theme each time they run.
 */
#include "features/settings/settings_choice_dialog.h"

#include "l10n/localized_text.h"
#include "theme/app_icons.h"
#include "theme/app_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace zembra {

namespace {

// One tappable row: icon, label with its second line, radio mark.
class ChoiceRow : public QFrame
{
public:
    ChoiceRow(const SettingsChoiceEntry &entry, std::function<void()> onTap, QWidget *parent)
        : QFrame(parent)
        , _onTap(std::move(onTap))
    {
        // The object name doubles as the style sheet's id selector, so it must be set before the
        // sheet is built: the answer "ai" gives QFrame#SettingsChoice_ai. Without the id the rule
        // would also reach the icon labels, because QLabel is itself a QFrame.
        setObjectName(QStringLiteral("SettingsChoice_") + entry.answer);
        setEnabled(entry.enabled);
        setCursor(entry.enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
        setFocusPolicy(entry.enabled ? Qt::StrongFocus : Qt::NoFocus);
        followTheme(this, [this]() {
            setStyleSheet(QStringLiteral("QFrame#%1 { border-radius: 8px; }"
                                         "QFrame#%1:hover { background: %2; }")
                              .arg(objectName(),
                                   ThemeScope::instance().theme().color(ColorRole::surfaceContainerHigh).name()));
        });
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(16, 10, 16, 10);
        row->setSpacing(16);
        auto *icon = new QLabel(this);
        // The callback can run after the constructor has returned, so it copies the icon name and
        // enabled state instead of referring to the entry.
        followTheme(icon, [icon, name = entry.icon, enabled = entry.enabled]() {
            QColor iconColor = ThemeScope::instance().theme().color(ColorRole::onSurfaceVariant);
            if (!enabled)
                iconColor.setAlphaF(0.38f);
            icon->setPixmap(app_icons::pixmap(name, 24, iconColor, icon->devicePixelRatioF()));
        });
        row->addWidget(icon);
        auto *column = new QVBoxLayout();
        column->setSpacing(2);
        auto *label = new LocalizedText(entry.label, this);
        label->setObjectName(QStringLiteral("SettingsChoiceLabel"));
        applyTextStyle(label, AppTextStyle::bodyLarge);
        // A disabled entry's texts take the theme's disabled colour, as every
        // disabled control does.
        setThemeForeground(label, ColorRole::onSurface);
        column->addWidget(label);
        if (!entry.subtitle.isEmpty()) {
            auto *subtitle = new LocalizedText(entry.subtitle, this);
            subtitle->setObjectName(QStringLiteral("SettingsChoiceSubtitle"));
            applyTextStyle(subtitle, AppTextStyle::bodyMedium);
            setThemeForeground(subtitle, ColorRole::onSurfaceVariant);
            column->addWidget(subtitle);
        }
        // The stretch of 1 gives the text column all spare width, which pushes a radio mark to the
        // right edge.
        row->addLayout(column, 1);
        // Three states: unset draws no mark, true a filled one and false an empty one.
        if (entry.checked) {
            auto *mark = new QLabel(this);
            mark->setObjectName(*entry.checked ? QStringLiteral("RadioChecked") : QStringLiteral("RadioEmpty"));
            const bool checked = *entry.checked;
            followTheme(mark, [mark, checked]() {
                mark->setPixmap(app_icons::pixmap(
                    checked ? QStringLiteral("radio_button_checked") : QStringLiteral("radio_button_unchecked"), 22,
                    ThemeScope::instance().theme().color(checked ? ColorRole::primary : ColorRole::onSurfaceVariant),
                    mark->devicePixelRatioF()));
            });
            row->addWidget(mark);
        }
    }

protected:
    // The release must land inside the row, so dragging off it before letting go cancels the tap.
    // Accepting the dialog only hides it and lets exec() return later, so the row still exists
    // when the base handler runs.
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && isEnabled())
            _onTap();
        QFrame::mouseReleaseEvent(event);
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        // No enabled test is needed here, since Qt delivers no key events to a disabled widget.
        // Returning without the base call leaves the event accepted, so the key does not travel on
        // to the dialog.
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
            _onTap();
            return;
        }
        QFrame::keyPressEvent(event);
    }

private:
    std::function<void()> _onTap;
};

} // namespace

SettingsChoiceDialog::SettingsChoiceDialog(const QString &englishTitle, std::vector<SettingsChoiceEntry> entries,
                                           QWidget *parent)
    : QDialog(parent)
    , _entries(std::move(entries))
{
    setObjectName(QStringLiteral("SettingsChoiceDialog"));
    setModal(true);
    setWindowTitle(QStringLiteral("Zembra"));
    setThemeBackground(this, ColorRole::surfaceContainerHigh);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(8, 20, 8, 12);
    column->setSpacing(2);
    auto *title = new LocalizedText(englishTitle, this);
    title->setObjectName(QStringLiteral("SettingsChoiceTitle"));
    applyTextStyle(title, AppTextStyle::headlineSmall);
    title->setContentsMargins(16, 0, 16, 12);
    column->addWidget(title);
    for (const SettingsChoiceEntry &entry : _entries) {
        // The lambda keeps its own copy of the answer, so a tap does not depend on the loop's
        // entry.
        const QString answer = entry.answer;
        column->addWidget(new ChoiceRow(entry, [this, answer]() { choose(answer); }, this));
    }
    setFixedWidth(width);
}

// Unknown answers, and those of disabled entries, leave the dialog open. If two enabled entries
// shared an answer, the first would match, with the same result. The answer is stored before
// accept() so that it is there when exec() returns.
void SettingsChoiceDialog::choose(const QString &answer)
{
    for (const SettingsChoiceEntry &entry : _entries) {
        if (entry.answer == answer && entry.enabled) {
            _answer = answer;
            accept();
            return;
        }
    }
}

std::optional<QString> showSettingsChoiceDialog(QWidget *parent, const QString &englishTitle,
                                                std::vector<SettingsChoiceEntry> entries)
{
    SettingsChoiceDialog dialog(englishTitle, std::move(entries), parent);
    // Escape and closing the window both reject the dialog, which becomes the empty answer.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.answer();
}

} // namespace zembra
