/*
 * Builds a full-window pager of welcome slides and drives it with buttons and keys. Page changes
 * go through goTo, which sets _page at once and then either animates _offset or sets it directly;
 * placePages turns _offset into the pages' geometry and the position of the marks. updateControls
 * derives the state of the buttons from _page and _finishing, then has the navigation bar laid out
 * again. The slides are measured separately, when the viewport is resized or the font, style or
 * language changes. finish and selectAction set _finishing before they start their callback, and
 * nothing here clears it again.
 */
#include "features/onboarding/welcome_onboarding_screen.h"

#include "features/onboarding/welcome_onboarding_artwork.h"
#include "ui_kit/zembra_brand.h"
#include "l10n/app_localizations.h"
#include "l10n/icon_button.h"
#include "l10n/localized_button.h"
#include "l10n/localized_text.h"
#include "theme/app_theme.h"
#include "ui_kit/display_timer.h"

#include <QEasingCurve>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace zembra {

// One mark per page: the current one a wide bar in the primary colour, the
// others short and muted; the change slides with the pager.
class WelcomePageMarks : public QWidget
{
public:
    static constexpr int markHeight = 8;
    static constexpr int wide = 28;
    static constexpr int narrow = 8;
    static constexpr int gap = 6;

    WelcomePageMarks(int count, QWidget *parent)
        : QWidget(parent)
        , _count(count)
    {
        setObjectName(QStringLiteral("WelcomePageMarks"));
        setFixedHeight(markHeight);
        // For four pages this gives 4 * 14 + 28 = 84, while the marks themselves take 28 + 3 * 8 +
        // 3 * 6 = 70, so the centred row in paintEvent has some room on both sides.
        setMinimumWidth(count * (narrow + gap) + wide);
        connect(&ThemeScope::instance(), &ThemeScope::themeChanged, this, qOverload<>(&QWidget::update));
    }
    void setPosition(double position)
    {
        _position = position;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppTheme &theme = ThemeScope::instance().theme();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        double total = 0;
        std::vector<double> widths;
        for (int i = 0; i < _count; ++i) {
            // Nearness is 1 on the current page and falls to 0 one page away. At position 1.25
            // page 1 has 0.75 and page 2 has 0.25, so they are 23 and 13 wide; their sum stays 36,
            // and the row keeps its total width while it slides.
            const double nearness = std::max(0.0, 1.0 - std::abs(_position - i));
            widths.push_back(narrow + (wide - narrow) * nearness);
            total += widths.back() + (i ? gap : 0);
        }
        // Centring needs the sum of all widths, so they are collected in a first loop and drawn in
        // a second.
        double x = (width() - total) / 2;
        for (int i = 0; i < _count; ++i) {
            const double nearness = std::max(0.0, 1.0 - std::abs(_position - i));
            QPainterPath path;
            path.addRoundedRect(QRectF(x, 0, widths[std::size_t(i)], markHeight), markHeight / 2.0, markHeight / 2.0);
            const QColor muted = theme.color(ColorRole::outlineVariant);
            const QColor primary = theme.color(ColorRole::primary);
            QColor color;
            // Colour channels are floats in Qt; the blend needs no more.
            const auto blend = static_cast<float>(nearness);
            color.setRgbF(muted.redF() + (primary.redF() - muted.redF()) * blend,
                          muted.greenF() + (primary.greenF() - muted.greenF()) * blend,
                          muted.blueF() + (primary.blueF() - muted.blueF()) * blend);
            p.fillPath(path, color);
            x += widths[std::size_t(i)] + gap;
        }
    }

private:
    int _count;
    // Counted in pages, with a fraction while the pager is between two of them.
    double _position = 0;
};

namespace {

// A task run to its end without anyone waiting; an error is only logged, as
// the welcome's callbacks report their own failures.
QCoro::Task<> runCallback(std::function<QCoro::Task<>()> callback)
{
    // The parameter is taken by value, so the coroutine's frame owns the function object and it
    // outlives a suspension, even if the screen is gone by then.
    try {
        co_await callback();
    } catch (const std::exception &error) {
        qWarning("Leaving the welcome slides failed: %s", error.what());
    }
}

} // namespace

WelcomeOnboardingScreen::WelcomeOnboardingScreen(WelcomeOnboardingScreenInputs inputs, QWidget *parent)
    : QWidget(parent)
    , _inputs(std::move(inputs))
{
    setObjectName(QStringLiteral("WelcomeOnboardingScreen"));
    // The screen itself must be able to hold the focus, or keyPressEvent would not get the arrow
    // keys and Enter.
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_StyledBackground);
    setThemeBackground(this, ColorRole::surface);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Brand and skip.
    auto *top = new QHBoxLayout();
    top->setContentsMargins(24, 16, 24, 8);
    top->addWidget(new ZembraBrand(brandIconSize, brandMaxWidth, false, this));
    top->addStretch(1);
    _skip = new LocalizedButton(_inputs.skipLabel, ButtonKind::text, this);
    _skip->setObjectName(QStringLiteral("WelcomeSkip"));
    connect(_skip, &QPushButton::clicked, this, &WelcomeOnboardingScreen::finish);
    top->addWidget(_skip);
    column->addLayout(top);

    // The pages side by side in a strip that scrolls sideways.
    _viewport = new QWidget(this);
    // The viewport has no layout: placePages sets the geometry of each page by hand, and whatever
    // lies outside the viewport is clipped because the pages are its children.
    _viewport->setObjectName(QStringLiteral("WelcomePager"));
    for (std::size_t i = 0; i < _inputs.slides.size(); ++i)
        _pages.push_back(buildSlide(_inputs.slides[i], int(i)));
    column->addWidget(_viewport, 1);

    auto *line = new QWidget(this);
    line->setFixedHeight(1);
    line->setAttribute(Qt::WA_StyledBackground);
    setThemeBackground(line, ColorRole::outlineVariant);
    column->addWidget(line);

    // The navigation bar.
    _navigation = new QWidget(this);
    _navigation->setObjectName(QStringLiteral("WelcomeNavigation"));
    _navigation->setMinimumHeight(navigationMinHeight);
    _navigationColumn = new QVBoxLayout(_navigation);
    _navigationColumn->setContentsMargins(24, 16, 24, 16);
    _navigationColumn->setSpacing(stackedButtonGap);
    _navigationRow = new QHBoxLayout();
    _navigationColumn->addLayout(_navigationRow);
    _stackedColumn = new QVBoxLayout();
    _stackedColumn->setSpacing(stackedButtonGap);
    _navigationColumn->addLayout(_stackedColumn);
    // Takes up the height that is left while the stacked column is empty, so the row stays at the
    // top of the bar, where it also stands when the buttons are stacked below it.
    _navigationColumn->addStretch(1);
    // Made without an action; updateControls gives it one as soon as there is a page to go back
    // to.
    _back = new IconButton(QStringLiteral("arrow_back"), QStringLiteral("Back"), nullptr, _navigation);
    _back->setObjectName(QStringLiteral("WelcomeBack"));
    _marks = new WelcomePageMarks(int(_inputs.slides.size()), _navigation);
    _next = new LocalizedButton(QStringLiteral("Next"), ButtonKind::filled, _navigation);
    _next->setObjectName(QStringLiteral("WelcomeNext"));
    connect(_next, &QPushButton::clicked, this, &WelcomeOnboardingScreen::next);
    _createBook = new LocalizedButton(QStringLiteral("Create a book"), ButtonKind::filled, _navigation);
    _createBook->setObjectName(QStringLiteral("WelcomeCreateBook"));
    _createBook->setIconName(QStringLiteral("menu_book"));
    connect(_createBook, &QPushButton::clicked, this,
            [this]() { selectAction(WelcomeOnboardingAction::createBook); });
    _createCollection =
        new LocalizedButton(QStringLiteral("Create an article collection"), ButtonKind::outlined, _navigation);
    _createCollection->setObjectName(QStringLiteral("WelcomeCreateArticleCollection"));
    _createCollection->setIconName(QStringLiteral("article"));
    connect(_createCollection, &QPushButton::clicked, this,
            [this]() { selectAction(WelcomeOnboardingAction::createArticleCollection); });
    column->addWidget(_navigation);

    _animation = new QVariantAnimation(this);
    _animation->setDuration(pageAnimationMs);
    _animation->setEasingCurve(QEasingCurve::OutCubic);
    // Each step is written to _offset, so a press in the middle of a slide starts the next
    // animation from where the pages stand at that moment.
    connect(_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        _offset = value.toDouble();
        placePages();
    });
    // The slides are measured for the pager's own size, which its layout
    // settles after the screen's resize, and again for each language.
    _viewport->installEventFilter(this);
    connect(&LocalizationScope::instance(), &LocalizationScope::languageChanged, this,
            &WelcomeOnboardingScreen::layOutSlides);
    layOutNavigation();
    // Has to come last, as it touches the buttons, the marks and both layouts of the bar.
    updateControls();
}

// Returns the scroll area that serves as the page. The parts that layOutSlides resizes later are
// appended to parallel vectors, one entry per call in each, so that one index means the same slide
// in all of them and in _pages.
QWidget *WelcomeOnboardingScreen::buildSlide(const WelcomeOnboardingSlide &slide, int index)
{
    auto *scroll = new QScrollArea(_viewport);
    scroll->setObjectName(QStringLiteral("WelcomeSlide_") + slide.id);
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the size of the page and grows beyond it only when its minimum height
    // asks for more; only then does the slide scroll.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget(scroll);
    auto *outer = new QHBoxLayout(content);
    outer->setContentsMargins(0, slideVerticalMargin, 0, slideVerticalMargin);
    auto *box = new QWidget(content);
    box->setMaximumWidth(slideMaxWidth);
    _boxes.push_back(box);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(slideSpacing);
    _columns.push_back(column);
    // This stretch and the equal one after the body centre the column vertically when the page is
    // higher than its content.
    column->addStretch(1);
    auto *artwork = new WelcomeOnboardingArtwork(slide.visual, artworkBand, box);
    artwork->setAccessibleName(
        uiText(QStringLiteral("Slide %1 of %2").arg(index + 1).arg(_inputs.slides.size())));
    column->addWidget(artwork);
    _artworks.push_back(artwork);
    auto *title = new LocalizedText(slide.title, box);
    _titles.push_back(title);
    title->setObjectName(QStringLiteral("WelcomeSlideTitle"));
    title->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    title->setWordWrap(true);
    column->addWidget(title);
    auto *body = new LocalizedText(slide.body, box);
    body->setObjectName(QStringLiteral("WelcomeSlideBody"));
    body->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    body->setWordWrap(true);
    _bodies.push_back(body);
    applyTextStyle(body, AppTextStyle::bodyLarge);
    setThemeForeground(body, ColorRole::onSurfaceVariant);
    // The body can be narrower than the box, 650 against 840 at full width, so it is centred
    // instead of filling the column.
    column->addWidget(body, 0, Qt::AlignHCenter);
    column->addStretch(1);
    outer->addWidget(box, 0, Qt::AlignHCenter);
    scroll->setWidget(content);
    return scroll;
}

void WelcomeOnboardingScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Gives the keys to the screen as soon as it appears, without a click first.
    setFocus(Qt::OtherFocusReason);
}

void WelcomeOnboardingScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layOutNavigation();
}

bool WelcomeOnboardingScreen::eventFilter(QObject *watched, QEvent *event)
{
    // The event is only observed: the base class returns false, so the viewport still handles its
    // own resize.
    if (watched == _viewport && event->type() == QEvent::Resize)
        layOutSlides();
    return QWidget::eventFilter(watched, event);
}

void WelcomeOnboardingScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A new font or style changes the height of wrapped text without any resize, so the slides
    // have to be measured again.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        layOutSlides();
}

// Works in two passes: the first finds the greatest title and body height over all slides, the
// second applies them. They can't be merged, because a later slide may still raise the heights
// given to an earlier one.
void WelcomeOnboardingScreen::layOutSlides()
{
    const QSize page = _viewport->size();
    // Either side is enough: a page of 1000 by 600 is compact because of its height alone.
    const bool compact = page.width() < compactWidth || page.height() < compactHeight;
    // Wrapped labels ask for little width: the slide takes what there is.
    const int boxWidth = std::clamp(page.width() - 2 * slideSideMargin, 0, slideMaxWidth);
    // A page 1000 wide gives a box of 840 and a body of 650; at 600 both are 552. Below 48 the
    // clamp keeps the widths at 0 instead of letting them go negative.
    const int bodyWidth = std::min(bodyMaxWidth, boxWidth);
    QFont titleFont = textFont(compact ? AppTextStyle::headlineSmall : AppTextStyle::headlineMedium);
    titleFont.setBold(true);
    // Every title and every body is as high as the highest of them, measured
    // the way each label wraps its own text at its width, so that the
    // artwork and the title stand at the same place on every slide and no
    // line of the longest text is cut. A label never answers less than its
    // minimum height, so the sizes of the last layout go first.
    int titleHeight = 0;
    int bodyHeight = 0;
    for (std::size_t i = 0; i < _pages.size(); ++i) {
        // The font must be in place before heightForWidth is asked below, since the label measures
        // with it.
        if (_titles[i]->font() != titleFont)
            _titles[i]->setFont(titleFont);
        for (QLabel *label : {static_cast<QLabel *>(_titles[i]), static_cast<QLabel *>(_bodies[i])}) {
            // The fixed sizes set at the end of the last run hold both the minimum and the
            // maximum, so both go back to Qt's defaults.
            label->setMinimumSize(0, 0);
            label->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        }
        titleHeight = std::max(titleHeight, _titles[i]->heightForWidth(boxWidth));
        bodyHeight = std::max(bodyHeight, _bodies[i]->heightForWidth(bodyWidth));
    }
    const int band = compact ? compactArtworkBand : artworkBand;
    // When the page is too low for all of it, the gaps narrow before the
    // slide has to scroll.
    const int room = page.height() - 2 * slideVerticalMargin;
    // The two gaps are those between artwork and title and between title and body. On a compact
    // page 320 high the room is 288; with a title of 40 and a body of 80, 145 + 40 + 80 + 32 = 297
    // is too much, while gaps of 8 bring it to 281, which fits.
    const int spacing =
        band + titleHeight + bodyHeight + 2 * slideSpacing <= room ? slideSpacing : compactSlideSpacing;
    for (std::size_t i = 0; i < _pages.size(); ++i) {
        _artworks[i]->setBandHeight(band);
        _columns[i]->setSpacing(spacing);
        // The title gets its width from the box, which it fills; the body is centred in the box
        // and so needs both its width and its height fixed.
        _titles[i]->setFixedHeight(titleHeight);
        _boxes[i]->setFixedWidth(boxWidth);
        _bodies[i]->setFixedSize(bodyWidth, bodyHeight);
    }
    placePages();
}

void WelcomeOnboardingScreen::placePages()
{
    const QSize page = _viewport->size();
    // At an offset of 0.5 and a width of 1000, page 0 starts at -500 and page 1 at 500. It must
    // run after each change of either the offset or the viewport's size.
    for (std::size_t i = 0; i < _pages.size(); ++i)
        _pages[i]->setGeometry(int(std::lround((double(i) - _offset) * page.width())), 0, page.width(), page.height());
    _marks->setPosition(_offset);
}

void WelcomeOnboardingScreen::layOutNavigation()
{
    // Only here do the create buttons replace the next button; without onAction the last slide
    // keeps it.
    const bool lastWithActions = _page == int(_inputs.slides.size()) - 1 && _inputs.onAction;
    const bool stacked = _navigation->width() < stackedButtonsBelowWidth;
    _stacked = stacked;
    // The bar is as high on every slide as on the last one, or the slides
    // above it would move up when the buttons stack below its row.
    const QMargins margins = _navigationColumn->contentsMargins();
    const int rowHeight = std::max({_next->sizeHint().height(), _back->sizeHint().height(), _marks->height()});
    // One gap separates the row from the first button and one the two buttons. With a row 40 high
    // this is 16 + 40 + 2 * (8 + 48) + 16 = 184.
    const int stackedHeight = margins.top() + rowHeight + 2 * (stackedButtonGap + stackedButtonHeight) + margins.bottom();
    _navigation->setMinimumHeight(stacked && _inputs.onAction ? std::max(navigationMinHeight, stackedHeight)
                                                              : navigationMinHeight);
    // Take everything out, then put it back in the order of this width.
    for (QLayout *layout : {static_cast<QLayout *>(_navigationRow), static_cast<QLayout *>(_stackedColumn)}) {
        // Deleting an item frees only the layout's entry or stretch. The widgets remain children
        // of the bar and are added again below.
        while (QLayoutItem *item = layout->takeAt(0))
            delete item;
    }
    _navigationRow->addWidget(_back);
    _navigationRow->addStretch(1);
    _navigationRow->addWidget(_marks);
    _navigationRow->addStretch(1);
    if (!lastWithActions) {
        _navigationRow->addWidget(_next);
        // These two are in no layout now, so if they were left visible they would stay where they
        // last stood.
        _createBook->hide();
        _createCollection->hide();
        _next->show();
        return;
    }
    _next->hide();
    _createBook->show();
    _createCollection->show();
    if (stacked) {
        // The book button comes first here and so stands on top; in the single row it comes last
        // and stands at the right end.
        for (LocalizedButton *button : {_createBook, _createCollection}) {
            button->setFixedHeight(stackedButtonHeight);
            button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            _stackedColumn->addWidget(button);
        }
    } else {
        for (LocalizedButton *button : {_createCollection, _createBook}) {
            // Undoes the fixed height from an earlier stacked layout, which would otherwise stay
            // after the window is widened.
            button->setMinimumHeight(0);
            button->setMaximumHeight(QWIDGETSIZE_MAX);
            button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
            _navigationRow->addWidget(button);
        }
    }
}

void WelcomeOnboardingScreen::updateControls()
{
    const int last = int(_inputs.slides.size()) - 1;
    _skip->setEnabled(!_finishing);
    // The handler is set afresh on each update, because both the page and the finishing state
    // decide whether there is one. previous tests the same again, as the Left key calls it
    // directly.
    _back->setOnPressed(_page > 0 && !_finishing ? std::function<void()>([this]() { previous(); }) : nullptr);
    _next->setEnabled(!_finishing);
    if (_page < last) {
        _next->setEnglishText(QStringLiteral("Next"));
        _next->setIconName(QStringLiteral("arrow_forward"));
    } else {
        // This label is seen only without onAction; otherwise layOutNavigation hides the button on
        // the last page.
        _next->setEnglishText(_inputs.finishLabel);
        // While finishing, the icon gives way to a sign of work going on.
        _next->setIconName(_finishing ? QStringLiteral("hourglass_empty") : QStringLiteral("edit"));
    }
    _createBook->setEnabled(!_finishing);
    _createCollection->setEnabled(!_finishing);
    // Comes after the texts and icons are set, since the size hint of the next button enters the
    // height of the bar.
    layOutNavigation();
}

void WelcomeOnboardingScreen::setCurrentPage(int page)
{
    goTo(page, false);
}

void WelcomeOnboardingScreen::goTo(int page, bool animate)
{
    // Needs at least one slide: with none the upper bound would be -1, below the lower one, which
    // std::clamp does not allow.
    page = std::clamp(page, 0, int(_inputs.slides.size()) - 1);
    // Set before the strip has moved, so quick presses add up: two from page 0 lead to page 2 even
    // while the first slide is still under way.
    _page = page;
    // A running animation would go on writing its own values over the new _offset.
    _animation->stop();
    if (animate && isVisible()) {
        // Starts from the offset and not from the old page number, so an interrupted slide does
        // not jump.
        _animation->setStartValue(_offset);
        _animation->setEndValue(double(page));
        startDisplayAnimation(_animation);
    } else {
        _offset = page;
        placePages();
    }
    updateControls();
}

void WelcomeOnboardingScreen::previous()
{
    if (_page > 0 && !_finishing)
        goTo(_page - 1, true);
}

void WelcomeOnboardingScreen::next()
{
    if (_finishing)
        return;
    if (_page < int(_inputs.slides.size()) - 1) {
        goTo(_page + 1, true);
        return;
    }
    // With onAction the next button is hidden here, but Right and Enter still lead to this point;
    // they then act like the book button.
    if (_inputs.onAction)
        selectAction(WelcomeOnboardingAction::createBook);
    else
        finish();
}

// Both the skip button, from any page, and the next button on a last page without actions end
// here.
void WelcomeOnboardingScreen::finish()
{
    if (_finishing)
        return;
    // Must be set before the callback starts: a QCoro task runs at once up to its first
    // suspension, and a further press during it has to find the flag.
    _finishing = true;
    updateControls();
    if (_inputs.onComplete)
        runCallback(_inputs.onComplete);
}

void WelcomeOnboardingScreen::selectAction(WelcomeOnboardingAction action)
{
    // Without onAction the call has no effect at all, and the screen does not enter the finishing
    // state.
    if (_finishing || !_inputs.onAction)
        return;
    _finishing = true;
    updateControls();
    // The closure holds copies of the function and the action, so the running task needs nothing
    // from this screen.
    runCallback([callback = _inputs.onAction, action]() { return callback(action); });
}

void WelcomeOnboardingScreen::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Left:
        previous();
        return;
    case Qt::Key_Right:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        next();
        return;
    // The base class ignores keys it has no use for, so they travel on to the parent widget.
    default:
        QWidget::keyPressEvent(event);
    }
}

} // namespace zembra
