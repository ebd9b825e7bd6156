#pragma once

#include "theme/app_theme.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace zembra {
class AiTaskProgressDialog;
}

namespace zembra::screens {

// What a screen is rendered in: a folder for sample files it may write (empty
// and its own for every rendering) and the appearance in force. The language
// and the theme are already applied to the application when build() runs.
struct ScreenContext {
    QString workDir;
    AppThemePalette palette;
    Brightness brightness;
    // The language of the sample data, and of the interface unless
    // `interfaceRussian` says otherwise (a screen whose interface language is
    // switched keeps the sample data it was built with).
    bool russian;
    std::optional<bool> interfaceRussian = std::nullopt;
};

// One named screen: the widget it shows, rendered at a fixed size. A height
// of 0 renders the widget as tall as its content asks for.
struct ScreenRecipe {
    QString name;
    QSize size;
    std::function<QWidget *(const ScreenContext &)> build;
    // Render in all five palettes; otherwise in the default palette only.
    bool allPalettes = false;
    // Asked at the final size before the picture is taken, for a screen that
    // finishes drawing later (pages rendered in the background): the picture
    // waits until it answers true (see kReadyBoundMs).
    std::function<bool(QWidget *)> ready = {};
};

// How long a screen may take to get ready (its pages laid out, its analysis
// done) before it is given up: a guard against a screen that never does,
// not a measure. A screen is ready within a second or two; a busy machine or
// a sanitized build may take many times that.
inline constexpr qint64 kReadyBoundMs = 300'000;

const std::vector<ScreenRecipe> &registeredScreens();

// Builds the screen in the context's language and theme (applying both to
// the application) and shows it offscreen at its size, once it is ready to
// be pictured; none, with the reason in `failure`, when it cannot be built
// or does not get ready. From before it is built and for as long as it
// exists, the display timers are held (see DisplayTimer): a passing message
// stays, the autosave and a held-back save's retry never run, animations
// stand at their end. So the screen shows the same picture however long the
// machine took to build it and however long it has been shown.
std::unique_ptr<QWidget> showScreen(const ScreenRecipe &screen, const ScreenContext &context,
                                    QString *failure = nullptr);

// Applies the context's theme and language to the application while the
// screen is shown, as the appearance and language settings do, and lets the
// screen follow: sized again as showScreen sizes it and pictured once ready.
// False, with the reason in `failure`, when it does not get ready.
bool switchScreen(const ScreenRecipe &screen, QWidget *widget, const ScreenContext &context,
                  QString *failure = nullptr);

// The screen's picture. A busy bar moves with the clock: it is pictured
// still, as an empty bar.
QImage screenPicture(QWidget &screen);

// An AI progress dialog caught while its work runs: the work waits until the
// dialog is gone, so no waiting task outlives the tool.
AiTaskProgressDialog *runningAiProgressDialog(const QString &englishTitle);

// Lets the work of screens already deleted run out before the tool ends.
void drainFinishedWork();

// A screen registers itself from its own source file with one constant:
//
//   const zembra::screens::RegisterScreen trashScreen{
//       {QStringLiteral("trash_dialog"), {720, 520}, &buildTrashDialog}};
struct RegisterScreen {
    explicit RegisterScreen(ScreenRecipe screen);
};

} // namespace zembra::screens
