#pragma once

#include "features/settings/settings_prompts.h"

#include <QDialog>

#include <optional>
#include <vector>

namespace zembra {

// A modal list of settings entries under a title, without buttons: tapping an
// enabled entry closes the dialog with the entry's answer; Escape or closing
// the window answers nothing.
class SettingsChoiceDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int width = 360;

    SettingsChoiceDialog(const QString &englishTitle, std::vector<SettingsChoiceEntry> entries,
                         QWidget *parent = nullptr);

    const std::optional<QString> &answer() const { return _answer; }
    // Closes with the answer of the entry (as a tap on it does).
    void choose(const QString &answer);

private:
    std::vector<SettingsChoiceEntry> _entries;
    std::optional<QString> _answer;
};

// Shows the dialog modally and answers the chosen entry's answer.
std::optional<QString> showSettingsChoiceDialog(QWidget *parent, const QString &englishTitle,
                                                std::vector<SettingsChoiceEntry> entries);

} // namespace zembra
