#pragma once

#include "features/onboarding/welcome_onboarding_service.h"

#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <vector>

class QBoxLayout;
class QHBoxLayout;
class QVariantAnimation;
class QVBoxLayout;

namespace zembra {

class IconButton;
class LocalizedButton;
class LocalizedText;
class WelcomeOnboardingArtwork;
class WelcomePageMarks;

struct WelcomeOnboardingScreenInputs
{
    std::vector<WelcomeOnboardingSlide> slides; // at least one
    std::function<QCoro::Task<>()> onComplete;
    // Without it the last slide offers no create actions.
    std::function<QCoro::Task<>(WelcomeOnboardingAction)> onAction;
    QString skipLabel;   // English
    QString finishLabel; // English
};

// The full-window welcome: a row with the brand and the skip button, one page
// per slide, and the navigation bar with back, page marks and next (or, on the
// last page, the two create actions). Once finishing, every control is
// disabled and later presses do nothing, so a callback runs once.
class WelcomeOnboardingScreen : public QWidget
{
    Q_OBJECT

public:
    static constexpr int pageAnimationMs = 260;
    static constexpr int navigationMinHeight = 80;
    static constexpr int stackedButtonsBelowWidth = 900;
    static constexpr int stackedButtonHeight = 48;
    static constexpr int stackedButtonGap = 8;
    static constexpr int compactWidth = 720;
    static constexpr int compactHeight = 610;
    static constexpr int slideMaxWidth = 840;
    static constexpr int bodyMaxWidth = 650;
    static constexpr int artworkBand = 190;
    static constexpr int compactArtworkBand = 145;
    static constexpr int brandIconSize = 34;
    static constexpr int brandMaxWidth = 310;
    // Room around a slide's column, and between its artwork, title and body.
    static constexpr int slideSideMargin = 24;
    static constexpr int slideVerticalMargin = 16;
    static constexpr int slideSpacing = 16;
    static constexpr int compactSlideSpacing = 8;

    explicit WelcomeOnboardingScreen(WelcomeOnboardingScreenInputs inputs, QWidget *parent = nullptr);

    int currentPage() const { return _page; }
    bool isFinishing() const { return _finishing; }
    bool createButtonsStacked() const { return _stacked; }
    // Jumps to a page without animation (scripts and tests).
    void setCurrentPage(int page);

    void previous();
    void next();
    void finish();
    void selectAction(WelcomeOnboardingAction action);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void goTo(int page, bool animate);
    void placePages();
    void layOutSlides();
    void updateControls();
    void layOutNavigation();
    QWidget *buildSlide(const WelcomeOnboardingSlide &slide, int index);

    WelcomeOnboardingScreenInputs _inputs;
    int _page = 0;
    bool _finishing = false;
    bool _stacked = false;
    double _offset = 0; // the pager's scroll position in pages
    QWidget *_viewport;
    std::vector<QWidget *> _pages;
    std::vector<WelcomeOnboardingArtwork *> _artworks;
    std::vector<LocalizedText *> _titles;
    std::vector<QWidget *> _boxes;
    std::vector<QVBoxLayout *> _columns;
    std::vector<LocalizedText *> _bodies;
    QVariantAnimation *_animation;
    LocalizedButton *_skip;
    IconButton *_back;
    WelcomePageMarks *_marks;
    LocalizedButton *_next;
    LocalizedButton *_createBook;
    LocalizedButton *_createCollection;
    QWidget *_navigation;
    QVBoxLayout *_navigationColumn;
    QHBoxLayout *_navigationRow;
    QVBoxLayout *_stackedColumn;
};

} // namespace zembra
