/*
 * Lays out a book, or the part of it under one root node, as a PDF and shows its pages in a modal
 * dialog with the text's figures above them. Each build reads the manuscript in a background job,
 * lays it out in one or two more, and hands the bytes to the page viewer, which reports back when
 * the document can be shown. A generation number ties results to the build that asked for them, so
 * a newer build silently outdates an older one. All visible state is kept in members and written
 * to the widgets by redraw, which therefore has to follow every change of them.
 */
#include "features/editor/full_book_preview_screen.h"

#include "features/editor/preview_page_view.h"

#include "data/analytics/book_analytics_service.h"
#include "data/exchange/manuscript_exchange.h"
#include "data/store/repositories/project_manuscript_repository.h"
#include "jobs/job_progress_bar.h"
#include "data/util/error_text.h"
#include "l10n/number_text.h"
#include "l10n/app_localizations.h"
#include "l10n/icon_button.h"
#include "l10n/localized_button.h"
#include "l10n/localized_text.h"
#include "l10n/tooltip.h"
#include "theme/app_icons.h"
#include "theme/app_theme.h"
#include "ui_kit/number_format.h"
#include "ui_kit/chip_flow_layout.h"

#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>


namespace zembra {

namespace {

// The widest a statistic may be, icon and gap included. Its text gets what remains: 280 - 16 - 6 =
// 258 pixels.
constexpr int statisticMaxWidth = 280;
constexpr int statisticGap = 20;
constexpr int statisticIconSize = 16;
constexpr int statisticIconGap = 6;
constexpr int barPadding = 12;
// The dark grey behind the pages.
const QColor pageBackground(0x50, 0x55, 0x57);

// Gives the English label, which callers pass through uiText for display. Compact leaves the
// switch by break, so the last return serves it and the function returns a label on every path.
QString templateLabel(ManuscriptTemplate manuscriptTemplate)
{
    switch (manuscriptTemplate) {
    case ManuscriptTemplate::manuscript: return QStringLiteral("Manuscript");
    case ManuscriptTemplate::classic: return QStringLiteral("Classic");
    case ManuscriptTemplate::compact: break;
    }
    return QStringLiteral("Compact");
}

// The line is created without a parent; the layout it is added to takes it over. Its colour is
// read inside the callback, not once here, so that a later theme gives a new colour.
QWidget *verticalDivider()
{
    auto *line = new QFrame;
    line->setFrameShape(QFrame::VLine);
    line->setFixedWidth(1);
    followTheme(line, [line]() {
        line->setStyleSheet(QStringLiteral("color: %1;")
                                .arg(ThemeScope::instance().theme().color(ColorRole::outlineVariant).name()));
    });
    return line;
}

// The opening sections of a long book, up to about the first batch's length.
std::shared_ptr<const ManuscriptDocument> firstBatchOf(const ManuscriptDocument &document, qsizetype limit)
{
    // The title, language, images and cover are copied whole; only the sections are shortened. The
    // source document is left as it is, since the whole book is laid out from it afterwards.
    auto batch = std::make_shared<ManuscriptDocument>();
    batch->title = document.title;
    batch->languageCode = document.languageCode;
    batch->images = document.images;
    batch->cover = document.cover;
    qsizetype length = 0;
    for (const ManuscriptSection &section : document.sections) {
        if (length >= limit)
            break;
        batch->sections.push_back(section);
        // What is left of the limit for this section. With a limit of 1000 and 700 characters
        // already taken, a section of 900 has room for 300 and is cut.
        const qsizetype room = limit - length;
        if (section.text.size() > room) {
            // A long section is cut at the last paragraph break that fits.
            const qsizetype cut = section.text.lastIndexOf(QStringLiteral("\n\n"), room);
            // The search runs backwards from room, so a break starting exactly there still fits.
            // With room 300 and breaks at 250 and 400 the text ends at 250. Without a break (-1),
            // or with one only at the very start (0), which would leave the section empty, it is
            // cut at room, even within a word.
            batch->sections.back().text = section.text.left(cut > 0 ? cut : room);
            break;
        }
        length += section.text.size();
    }
    return batch;
}

} // namespace

// ---- statistics -------------------------------------------------------------

QString PreviewStatisticsToolbar::formatInteger(qint64 value)
{
    return formatGroupedInteger(value);
}

QString PreviewStatisticsToolbar::formatReadingTime(qint64 minutes)
{
    // The namespace must be written out: the bare name would find this member first and call
    // itself without end.
    return zembra::formatReadingTime(minutes);
}

// Each figure becomes a cell of icon and text in a wrapping row. The figures are fixed for the
// widget's life; a new build gets a new toolbar, while a change of language only rewrites the
// texts.
PreviewStatisticsToolbar::PreviewStatisticsToolbar(const ManuscriptStatistics &statistics, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("previewStatistics"));
    // One cell's content. Label and hint are English literals, translated when shown, while value
    // is already formatted; hint is null where the label explains enough.
    struct Item
    {
        const char *icon;
        const char *label;
        QString value;
        const char *hint;
    };
    // The values are written in the language in force (decimals, times).
    const auto itemsOf = [](const ManuscriptStatistics &figures) {
        // The order matters beyond looks: the language callback below builds this list again and
        // picks its entry by index, so the list must have the same length and order for any
        // figures.
        return std::vector<Item>{
            {"notes", "Words", formatInteger(figures.words), nullptr},
            {"text_fields", "Characters with spaces", formatInteger(figures.characters), nullptr},
            {"auto_stories", "Author sheets", decimalText(figures.authorSheets, 2),
             "40,000 characters with spaces per author sheet"},
            {"description", "Standard pages", decimalText(figures.standardPages, 1),
             "1,800 characters per standard manuscript page"},
            {"crop_portrait", "Estimated A4", formatGroupedInteger(qint64(figures.a4Pages)), nullptr},
            {"crop_portrait", "Estimated A5", formatGroupedInteger(qint64(figures.a5Pages)), nullptr},
            {"schedule", "Reading time", translatedReadingTime(figures.readingMinutes), nullptr},
        };
    };
    const std::vector<Item> items = itemsOf(statistics);
    // Whole items wrap to a new line; an item's label breaks only when it
    // is longer than the item may be wide.
    auto *row = new ChipFlowLayout(statisticGap, this);
    row->setCentred(true);
    row->setContentsMargins(barPadding, 6, barPadding, 6);
    for (std::size_t index = 0; index < items.size(); ++index) {
        const Item &item = items[index];
        auto *cell = new QWidget;
        cell->setObjectName(QStringLiteral("statistic"));
        cell->setMaximumWidth(statisticMaxWidth);
        auto *layout = new QHBoxLayout(cell);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(statisticIconGap);
        auto *icon = new QLabel;
        setThemeIcon(icon, QString::fromLatin1(item.icon), statisticIconSize, ColorRole::onSurfaceVariant);
        layout->addWidget(icon);
        auto *text = new QLabel;
        text->setObjectName(QStringLiteral("statisticText"));
        applyTextStyle(text, AppTextStyle::labelMedium);
        // The callback outlives the constructor, so it holds the figures and the index by value,
        // not a reference to the local item. It formats the value anew because decimals and times
        // depend on the language, not only the label.
        followLanguage(text, [text, statistics, index, itemsOf]() {
            const Item shown = itemsOf(statistics)[index];
            text->setText(shown.value + QStringLiteral(" · ") + uiText(QString::fromUtf8(shown.label)));
            // One line where it fits in the item's width, two at most otherwise.
            text->setWordWrap(false);
            // The width is measured with wrapping switched off just before, because the size hint
            // of a wrapping label is not the length of its single line. A text of 240 pixels stays
            // on one line, one of 270 exceeds the 258 available and wraps.
            text->setWordWrap(text->sizeHint().width() > statisticMaxWidth - statisticIconSize - statisticIconGap);
        });
        layout->addWidget(text);
        // Without a hint the tooltip repeats the label. It is attached to the cell, so it covers
        // the icon as well as the text.
        Tooltip::attach(cell, QString::fromUtf8(item.hint ? item.hint : item.label));
        row->addWidget(cell);
    }
}

// ---- screen -----------------------------------------------------------------

FullBookPreviewScreen::FullBookPreviewScreen(QString projectPath, std::optional<qint64> rootNodeId,
                                             ManuscriptExportService::AssetLoader loadAsset, QWidget *parent)
    : QDialog(parent)
    , _projectPath(std::move(projectPath))
    , _rootNodeId(rootNodeId)
    , _loadAsset(std::move(loadAsset))
    , _title(QStringLiteral("Full book preview"))
{
    setObjectName(QStringLiteral("fullBookPreviewScreen"));
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // App bar.
    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(barPadding / 2, barPadding / 2, barPadding, barPadding / 2);
    auto *close = new IconButton(QStringLiteral("close"), QStringLiteral("Close preview"), [this]() { reject(); });
    close->setObjectName(QStringLiteral("previewClose"));
    bar->addWidget(close);
    _titleText = new QLabel;
    _titleText->setObjectName(QStringLiteral("previewTitle"));
    applyTextStyle(_titleText, AppTextStyle::titleLarge);
    _titleText->setMinimumWidth(0);
    // Ignored keeps a long title from widening the dialog: the label takes the space the buttons
    // leave, and redraw shortens the text to that width.
    _titleText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    bar->addWidget(_titleText, 1);
    _refresh = new IconButton(QStringLiteral("refresh"), QStringLiteral("Refresh preview"), [this]() { buildPreview(); });
    _refresh->setObjectName(QStringLiteral("previewRefresh"));
    bar->addWidget(_refresh);
    layout->addLayout(bar);

    // Tool row.
    auto *tools = new QWidget;
    auto *toolRow = new QHBoxLayout(tools);
    toolRow->setContentsMargins(barPadding, 0, barPadding, 4);
    toolRow->addStretch(1);
    // The target page is worked out at the press, from the current _page; goToPage drops a target
    // outside the document.
    _previous = new IconButton(QStringLiteral("chevron_left"), QStringLiteral("Previous page"),
                               [this]() { goToPage(_page - 1); });
    _previous->setObjectName(QStringLiteral("previewPrevious"));
    toolRow->addWidget(_previous);
    _position = new QLabel;
    _position->setObjectName(QStringLiteral("previewPosition"));
    _position->setAlignment(Qt::AlignCenter);
    // A minimum width keeps the buttons beside it from shifting with each short change of the page
    // number.
    _position->setMinimumWidth(72);
    toolRow->addWidget(_position);
    _next = new IconButton(QStringLiteral("chevron_right"), QStringLiteral("Next page"),
                           [this]() { goToPage(_page + 1); });
    _next->setObjectName(QStringLiteral("previewNext"));
    toolRow->addWidget(_next);
    toolRow->addWidget(verticalDivider());
    _zoomOut = new IconButton(QStringLiteral("zoom_out"), QStringLiteral("Zoom out"), [this]() { zoomOut(); });
    _zoomOut->setObjectName(QStringLiteral("previewZoomOut"));
    toolRow->addWidget(_zoomOut);
    _zoomIn = new IconButton(QStringLiteral("zoom_in"), QStringLiteral("Zoom in"), [this]() { zoomIn(); });
    _zoomIn->setObjectName(QStringLiteral("previewZoomIn"));
    toolRow->addWidget(_zoomIn);
    toolRow->addWidget(verticalDivider());

    // A function rather than a colour, so that each run of the callbacks below asks the theme in
    // force.
    const auto iconColor = []() { return ThemeScope::instance().theme().color(ColorRole::onSurfaceVariant); };
    _templateMenu = new QToolButton;
    _templateMenu->setObjectName(QStringLiteral("previewTemplateMenu"));
    followTheme(_templateMenu,
                [this, iconColor]() { _templateMenu->setIcon(app_icons::icon(QStringLiteral("style"), iconColor())); });
    _templateMenu->setPopupMode(QToolButton::InstantPopup);
    _templateMenu->setAutoRaise(true);
    followLanguage(_templateMenu, [this]() { _templateMenu->setToolTip(uiText(QStringLiteral("Preview layout"))); });
    auto *templates = new QMenu(_templateMenu);
    // One entry per layout, in menu order. The value is captured by copy because the loop variable
    // is gone by the time an entry is chosen.
    for (ManuscriptTemplate value : {ManuscriptTemplate::manuscript, ManuscriptTemplate::classic,
                                     ManuscriptTemplate::compact}) {
        QAction *action = templates->addAction(QString());
        followLanguage(action, [action, value]() { action->setText(uiText(templateLabel(value))); });
        connect(action, &QAction::triggered, this, [this, value]() { changeTemplate(value); });
    }
    _templateMenu->setMenu(templates);
    toolRow->addWidget(_templateMenu);
    _templateName = new QLabel;
    _templateName->setObjectName(QStringLiteral("previewTemplateName"));
    toolRow->addWidget(_templateName);
    toolRow->addWidget(verticalDivider());
    _pageSizeMenu = new QToolButton;
    _pageSizeMenu->setObjectName(QStringLiteral("previewPageSizeMenu"));
    followTheme(_pageSizeMenu, [this, iconColor]() {
        _pageSizeMenu->setIcon(app_icons::icon(QStringLiteral("portrait"), iconColor()));
    });
    _pageSizeMenu->setPopupMode(QToolButton::InstantPopup);
    _pageSizeMenu->setAutoRaise(true);
    followLanguage(_pageSizeMenu,
                   [this]() { _pageSizeMenu->setToolTip(uiText(QStringLiteral("Preview page size"))); });
    auto *sizes = new QMenu(_pageSizeMenu);
    connect(sizes->addAction(QStringLiteral("A4")), &QAction::triggered, this,
            [this]() { changePageSize(ManuscriptPageSize::a4); });
    connect(sizes->addAction(QStringLiteral("A5")), &QAction::triggered, this,
            [this]() { changePageSize(ManuscriptPageSize::a5); });
    _pageSizeMenu->setMenu(sizes);
    toolRow->addWidget(_pageSizeMenu);
    _pageSizeName = new QLabel;
    _pageSizeName->setObjectName(QStringLiteral("previewPageSizeName"));
    toolRow->addWidget(_pageSizeName);
    toolRow->addStretch(1);
    // The row scrolls sideways when the screen is narrower than it.
    auto *toolScroller = new QScrollArea;
    toolScroller->setObjectName(QStringLiteral("previewTools"));
    toolScroller->setFrameShape(QFrame::NoFrame);
    toolScroller->setWidgetResizable(true);
    toolScroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    toolScroller->setWidget(tools);
    toolScroller->viewport()->setAutoFillBackground(false);
    // This has to come after setWidget, which switches the fill on for the widget it receives;
    // before it, the call would have no effect.
    tools->setAutoFillBackground(false);
    // The height is taken from the finished row, so controls must be added above this line to be
    // counted. Fixing it stops the scroll area from claiming height that belongs to the pages.
    toolScroller->setFixedHeight(tools->sizeHint().height());
    layout->addWidget(toolScroller);

    // Stays empty until a build brings figures; applyBuild fills its layout and redraw decides
    // whether it shows.
    _statisticsHolder = new QWidget;
    _statisticsLayout = new QVBoxLayout(_statisticsHolder);
    _statisticsLayout->setContentsMargins(0, 0, 0, 0);
    _statisticsLayout->setSpacing(0);
    layout->addWidget(_statisticsHolder);

    // Body: spinner, error, empty state, viewer.
    _body = new QStackedWidget;
    // The order in which the pages are added is their index, and redraw selects them by number: 0
    // spinner, 1 error, 2 empty state, 3 viewer. Adding or moving one means changing redraw too.
    auto *spinnerPage = new QWidget;
    auto *spinnerLayout = new QVBoxLayout(spinnerPage);
    auto *spinner = new QProgressBar;
    spinner->setObjectName(QStringLiteral("previewSpinner"));
    followJobProgress(spinner, _jobs);
    spinner->setMaximumWidth(240);
    spinnerLayout->addStretch(1);
    spinnerLayout->addWidget(spinner, 0, Qt::AlignHCenter);
    spinnerLayout->addStretch(1);
    _body->addWidget(spinnerPage);

    auto *errorPage = new QWidget;
    errorPage->setObjectName(QStringLiteral("previewErrorState"));
    auto *errorLayout = new QVBoxLayout(errorPage);
    errorLayout->addStretch(1);
    auto *errorIcon = new QLabel;
    setThemeIcon(errorIcon, QStringLiteral("error_outline"), 48, ColorRole::error);
    errorLayout->addWidget(errorIcon, 0, Qt::AlignHCenter);
    _errorText = new QLabel;
    _errorText->setObjectName(QStringLiteral("previewError"));
    _errorText->setWordWrap(true);
    _errorText->setAlignment(Qt::AlignCenter);
    errorLayout->addWidget(_errorText);
    auto *retry = new LocalizedButton(QStringLiteral("Retry"), ButtonKind::filledTonal);
    retry->setObjectName(QStringLiteral("previewRetry"));
    retry->setIconName(QStringLiteral("refresh"));
    connect(retry, &QPushButton::clicked, this, [this]() { buildPreview(); });
    errorLayout->addWidget(retry, 0, Qt::AlignHCenter);
    errorLayout->addStretch(1);
    _body->addWidget(errorPage);

    auto *emptyPage = new QWidget;
    emptyPage->setObjectName(QStringLiteral("previewEmptyState"));
    auto *emptyLayout = new QVBoxLayout(emptyPage);
    emptyLayout->addStretch(1);
    auto *emptyIcon = new QLabel;
    setThemeIcon(emptyIcon, QStringLiteral("chrome_reader_mode"), 48, ColorRole::onSurfaceVariant);
    emptyLayout->addWidget(emptyIcon, 0, Qt::AlignHCenter);
    auto *emptyText = new LocalizedText(QStringLiteral("Nothing to preview"));
    emptyLayout->addWidget(emptyText, 0, Qt::AlignHCenter);
    emptyLayout->addStretch(1);
    _body->addWidget(emptyPage);

    // The pages, with a spinner over them until the first one is drawn.
    auto *viewerPage = new QWidget;
    // The viewer and the spinner share the grid's single cell and so overlap; the spinner is added
    // second and lies on top.
    auto *viewerLayout = new QGridLayout(viewerPage);
    viewerLayout->setContentsMargins(0, 0, 0, 0);
    _viewer = new PreviewPageView(pageMargin, pageBackground);
    _viewer->setObjectName(QStringLiteral("previewViewer"));
    // The viewer counts pages from 0, the screen from 1, so its page 4 is stored as 5. While
    // _pageCount is 0, between handing over a document and its being ready, reports are ignored
    // and cannot overwrite the page.
    connect(_viewer, &PreviewPageView::currentPageChanged, this, [this](int page) {
        if (_pageCount > 0 && page >= 0) {
            _page = page + 1;
            redraw();
        }
    });
    connect(_viewer, &PreviewPageView::documentReady, this, &FullBookPreviewScreen::onDocumentReady);
    // The viewer knows no generations, so its failure is reported under the current one and goes
    // the same way as a failed job.
    connect(_viewer, &PreviewPageView::documentFailed, this,
            [this](const QString &error) { failBuild(_buildGeneration, error); });
    connect(_viewer, &PreviewPageView::pageImageReady, this, &FullBookPreviewScreen::showPageState);
    viewerLayout->addWidget(_viewer, 0, 0);
    _pageSpinner = new QWidget;
    _pageSpinner->setObjectName(QStringLiteral("previewPageSpinner"));
    // The spinner's cover is opaque and painted in the viewer's own background colour, so it hides
    // unfinished pages without a visible change of colour when it goes.
    _pageSpinner->setAutoFillBackground(true);
    QPalette spinnerPalette = _pageSpinner->palette();
    spinnerPalette.setColor(QPalette::Window, pageBackground);
    _pageSpinner->setPalette(spinnerPalette);
    auto *pageSpinnerLayout = new QVBoxLayout(_pageSpinner);
    auto *pageProgress = new QProgressBar;
    // An empty range turns the bar into a busy indicator, as there is no measure of progress for
    // drawing a page.
    pageProgress->setRange(0, 0);
    pageProgress->setTextVisible(false);
    pageProgress->setMaximumWidth(240);
    pageSpinnerLayout->addStretch(1);
    pageSpinnerLayout->addWidget(pageProgress, 0, Qt::AlignHCenter);
    pageSpinnerLayout->addStretch(1);
    viewerLayout->addWidget(_pageSpinner, 0, 0);
    _body->addWidget(viewerPage);
    layout->addWidget(_body, 1);

    redraw();
    // The layout's name and an error are written in the language in force.
    connect(&LocalizationScope::instance(), &LocalizationScope::languageChanged, this,
            &FullBookPreviewScreen::redraw);
    // Most of the window it is opened over, so that a page can be read
    // (without a window manager nothing maximises it).
    if (parent) {
        const QSize window = parent->window()->size();
        resize(QSize(qRound(window.width() * shareOfWindow), qRound(window.height() * shareOfWindow))
                   .expandedTo(minimumSizeHint()));
    }
    // Last, because starting a build redraws at once and so touches the widgets created above.
    buildPreview();
}

// Child widgets are deleted by the base class's destructor, after this class's own members are
// gone. A signal from the viewer at that point would run slots that read those members.
FullBookPreviewScreen::~FullBookPreviewScreen()
{
    // The viewer's signals must reach nothing of a half-destroyed screen.
    _viewer->disconnect(this);
}

// The name differs for each project, root node and applied build: root node 42 at version 3 ends
// in "-42-3.pdf", the whole book in "-full-3.pdf". applyBuild raises the version before asking for
// it.
QString FullBookPreviewScreen::documentName() const
{
    return QStringLiteral("zembra-preview-") + QString::number(qHash(_projectPath)) + QStringLiteral("-")
           + (_rootNodeId ? QString::number(*_rootNodeId) : QStringLiteral("full")) + QStringLiteral("-")
           + QString::number(_documentVersion) + QStringLiteral(".pdf");
}

// The page count is 0 until the viewer has opened the document, and a dash stands in for the
// position. After that page 12 of 345 reads "12 / 345".
QString FullBookPreviewScreen::positionText() const
{
    if (_pageCount == 0)
        return QStringLiteral("Page -");
    return formatGroupedInteger(qint64(_page)) + QStringLiteral(" / ") + formatGroupedInteger(qint64(_pageCount));
}

void FullBookPreviewScreen::buildPreview()
{
    // Raising the number is what outdates a running build: its results no longer match and are
    // discarded. It must happen before the new build starts, which carries the new number.
    const int generation = ++_buildGeneration;
    _loading = true;
    _completing = false;
    _error.reset();
    redraw();
    // Nobody awaits the build; it ends by itself, and only while it is the
    // newest and the screen exists does it change anything.
    QCoro::Task<> running = build(generation);
}

namespace {

// What the reading job brings back: the document, the fonts (loaded once per
// screen) and the figures of the whole book.
struct ReadBook
{
    std::shared_ptr<const ManuscriptDocument> document;
    std::array<QByteArray, ManuscriptExportService::fontCount> fonts;
};

// A layout and, for the whole book, its figures.
struct LaidOut
{
    QByteArray bytes;
    std::optional<ManuscriptStatistics> statistics;
};

// Whether a job's result is the build's to use: only while the build is the
// newest of a screen that still exists. A failure is shown (fail), a dropped
// result is not.
template<typename T, typename Guard, typename Fail>
bool arrived(const Guard &stillNewest, const BackgroundJobResult<T> &result, const Fail &fail)
{
    // The guard is asked first because fail calls into the screen, which may no longer exist. Past
    // this line the screen is there and the build is the newest.
    if (!stillNewest || result.status == BackgroundJobStatus::dropped)
        return false;
    if (result.status == BackgroundJobStatus::failed) {
        fail(result.error);
        return false;
    }
    return true;
}

} // namespace

// Runs in up to three jobs: read the project, lay out an opening batch of a long book, lay out the
// whole. After each co_await the screen may be gone or a newer build started, so members may be
// touched only once arrived has returned true.
QCoro::Task<> FullBookPreviewScreen::build(int generation)
{
    std::function<bool()> newest = [this, generation]() { return generation == _buildGeneration; };
    const AwaitGuard stillNewest(this, newest);
    const auto fail = [this, generation](const QString &error) { failBuild(generation, error); };

    // The job gets copies of all it needs and never reaches into the screen, which may be closed
    // while it runs.
    auto read = [path = _projectPath, rootNodeId = _rootNodeId, loadAsset = _loadAsset,
                 fonts = _fonts](ProjectManuscriptRepository &database, const WorkProgress &progress) {
        ReadBook book;
        book.document = std::make_shared<ManuscriptDocument>(
            ManuscriptExchange::fromProject(database, path, rootNodeId, progress));
        // Fonts from an earlier build are reused; only a build without them loads the assets, one
        // for each path, in the order of the path list.
        if (fonts) {
            book.fonts = *fonts;
        } else {
            const auto &paths = ManuscriptExportService::fontAssetPaths();
            for (std::size_t face = 0; face < paths.size(); ++face)
                book.fonts[face] = loadAsset(paths[face]);
        }
        return book;
    };
    BackgroundJobResult<ReadBook> readBook =
        co_await _jobs.run<ProjectManuscriptRepository>(_projectPath, std::move(read), newest);
    if (!arrived(stillNewest, readBook, fail))
        co_return;
    // The document is shared, not copied: the job laying out the whole book holds it too, so it
    // lives as long as either needs it.
    const std::shared_ptr<const ManuscriptDocument> document = readBook.value->document;
    const std::array<QByteArray, ManuscriptExportService::fontCount> faces = readBook.value->fonts;
    // Kept for the next build, so a refresh or a new layout need not load the assets again.
    _fonts = faces;
    // A book without a title gets the screen's general name. The new title appears with the next
    // redraw, when a layout or a failure arrives.
    _title = document->title.isEmpty() ? QStringLiteral("Full book preview") : document->title;
    // The layout runs on another thread, which finds the faces in the font
    // database but must not add them to it.
    try {
        // Has to come before either layout job is started, as both look these faces up. A failure
        // ends the build here with the error shown.
        ManuscriptExchange::registerPdfFaces(faces[0], faces[1], faces[2], faces[3], faces[4]);
    } catch (...) {
        fail(currentErrorText());
        co_return;
    }

    // The layout is a pure conversion of values; the first batch (if any)
    // goes before the whole book so that the two never compete.
    const ManuscriptTemplate manuscriptTemplate = _template;
    // Layout and page size are copied here for both jobs, so batch and whole book match. Changing
    // either starts a new build, so a build that got this far still has the values it was started
    // for.
    const ManuscriptPageSize pageSize = _pageSize;
    const auto layOut = [faces, manuscriptTemplate, pageSize](const ManuscriptDocument &laid,
                                                              const WorkProgress &progress) {
        return ManuscriptExchange::exportPdf(laid, faces[0], faces[1], faces[2], faces[3], faces[4], manuscriptTemplate,
                                             pageSize, progress);
    };
    // Counts the section texts only, the same measure firstBatchOf uses for its limit.
    qsizetype length = 0;
    for (const ManuscriptSection &section : document->sections)
        length += section.text.size();
    _pageToKeep = 1;
    // A book within the limit skips the batch, which would equal the whole and only cost a second
    // layout.
    if (length > firstBatchCharacters) {
        std::shared_ptr<const ManuscriptDocument> batch = firstBatchOf(*document, firstBatchCharacters);
        auto layOutBatch = [layOut, batch](const WorkProgress &progress) {
            return LaidOut{layOut(*batch, progress), std::nullopt};
        };
        BackgroundJobResult<LaidOut> laid = co_await _jobs.compute(std::move(layOutBatch), newest);
        if (!arrived(stillNewest, laid, fail))
            co_return;
        // The batch carries no figures and is not final: the pages become readable and the
        // controls usable while the whole book is still being laid out.
        applyBuild(generation, std::move(laid.value->bytes), std::nullopt, false);
    }
    // The statistics are of the whole book, counted beside its layout.
    auto layOutAll = [layOut, document](const WorkProgress &progress) {
        QStringList texts;
        for (const ManuscriptSection &section : document->sections)
            texts << section.text;
        // Counted inside the job, before the layout, so that a long book does not hold up the
        // interface.
        std::optional<ManuscriptStatistics> statistics = BookAnalyticsService::calculateManuscriptStatistics(texts);
        return LaidOut{layOut(*document, progress), std::move(statistics)};
    };
    BackgroundJobResult<LaidOut> laid = co_await _jobs.compute(std::move(layOutAll), newest);
    if (!arrived(stillNewest, laid, fail))
        co_return;
    applyBuild(generation, std::move(laid.value->bytes), std::move(laid.value->statistics), true);
}

void FullBookPreviewScreen::applyBuild(int generation, QByteArray bytes,
                                       std::optional<ManuscriptStatistics> statistics, bool final)
{
    // The last check before the screen changes: bytes of an outdated build must not replace those
    // of a newer one.
    if (generation != _buildGeneration)
        return;
    // The owner may supply a test of whether the preview still applies; when it says no, the
    // dialog closes instead of showing the result. Without a test, results are always accepted.
    if (_isCurrent && !_isCurrent()) {
        reject();
        return;
    }
    // A first batch counts only while nothing of its build is shown; the
    // whole book may have arrived before it.
    if (!final && !_loading)
        return;
    // True when the whole book takes the place of its own first batch. Both lines must run before
    // _completing is overwritten. A reader on page 7 of the batch then stays on page 7, while a
    // refresh starts again at page 1.
    const bool replacingBatch = final && _completing;
    const int keepPage = replacingBatch ? _page : 1;
    _loading = false;
    _completing = !final;
    _pdfBytes = std::move(bytes);
    // A first batch keeps the figures of the build before until the whole
    // book is counted.
    if (statistics)
        _statistics = std::move(statistics);
    // Raised before documentName is called below, so that each document handed to the viewer has a
    // name of its own.
    ++_documentVersion;
    _page = 1;
    // Zero marks the document as not yet open: page reports are ignored and the position shows a
    // dash until onDocumentReady sets the count.
    _pageCount = 0;

    // Every applied build replaces the viewer's document.
    _pageToKeep = keepPage;
    _viewer->setDocument(_pdfBytes, documentName());

    // The dividing line is added once, with the first figures, and stays at index 0 for every
    // later build.
    if (_statisticsLayout->count() == 0 && _statistics) {
        _statisticsLayout->addWidget([] {
            auto *line = new QFrame;
            line->setFrameShape(QFrame::HLine);
            return line;
        }());
    }
    // Removes the toolbar of the build before but keeps the line at index 0. takeAt hands over the
    // item only, so both the widget and the item are deleted here. An empty layout skips the loop.
    while (_statisticsLayout->count() > 1) {
        QLayoutItem *item = _statisticsLayout->takeAt(1);
        delete item->widget();
        delete item;
    }
    if (_statistics)
        _statisticsLayout->addWidget(new PreviewStatisticsToolbar(*_statistics));
    redraw();
    // Sent for every applied build, so a long book sends it twice: after the first batch and after
    // the whole.
    emit buildSettled();
}

void FullBookPreviewScreen::onDocumentReady(int pageCount)
{
    // While a build is loading, a ready signal can only concern the document before it, whose page
    // count must not be taken over.
    if (_loading || pageCount <= 0)
        return;
    _pageCount = pageCount;
    _page = 1;
    // The kept page is used only if the new document has it: page 7 of 300 is restored as the
    // viewer's index 6, page 12 of 10 falls back to page 1.
    if (_pageToKeep > 1 && _pageToKeep <= _pageCount) {
        _page = _pageToKeep;
        _viewer->goToPage(_page - 1);
    }
    redraw();
}

// Stricter than the spinner's test in showPageState: the current page itself has to be drawn
// sharp, not just any page.
bool FullBookPreviewScreen::pageShown() const
{
    return !_loading && !_error && viewerReady() && _viewer->pageSharp(_page - 1);
}

void FullBookPreviewScreen::showPageState()
{
    // Only a document's first picture is waited for under the spinner; pages
    // scrolled to later are white for the moment they take.
    _pageSpinner->setVisible(!(viewerReady() && _viewer->anyPageDrawn()));
}

// The bytes and figures of an earlier build stay in place, but redraw tests the error first and
// shows it instead. This also holds for a first batch already on screen when the whole book fails.
void FullBookPreviewScreen::failBuild(int generation, const QString &error)
{
    if (generation != _buildGeneration)
        return;
    _loading = false;
    _completing = false;
    _error = error;
    redraw();
    emit buildSettled();
}

void FullBookPreviewScreen::changeTemplate(ManuscriptTemplate manuscriptTemplate)
{
    // Choosing the layout in force does nothing. Any other one needs a full build, since the
    // layout is fixed in the PDF's bytes.
    if (manuscriptTemplate == _template)
        return;
    _template = manuscriptTemplate;
    buildPreview();
}

void FullBookPreviewScreen::changePageSize(ManuscriptPageSize pageSize)
{
    if (pageSize == _pageSize)
        return;
    _pageSize = pageSize;
    buildPreview();
}

void FullBookPreviewScreen::goToPage(int page)
{
    // Pages outside 1 to _pageCount are ignored rather than clamped, so pressing on at either end
    // leaves the view where it is.
    if (!viewerReady() || page < 1 || page > _pageCount)
        return;
    _viewer->goToPage(page - 1);
    _page = page;
    redraw();
}

// Zooming changes only the viewer's scale; nothing is laid out again and the page number stays.
void FullBookPreviewScreen::zoomIn()
{
    _viewer->zoomIn();
}

void FullBookPreviewScreen::zoomOut()
{
    _viewer->zoomOut();
}

// Derives every label, enabled state and visible page from the members. It may be called at any
// time after construction and as often as needed, as it starts no work of its own.
void FullBookPreviewScreen::redraw()
{
    setWindowTitle(_title);
    // Shortens the title to the label's present width. The floor of 80 pixels leaves a readable
    // start when the label has not been laid out yet or is very narrow.
    _titleText->setText(_titleText->fontMetrics().elidedText(_title, Qt::ElideRight,
                                                             std::max(80, _titleText->width())));
    _refresh->setEnabled(!_loading);
    // With 10 pages, page 1 disables only this button and page 10 only the next one; during
    // loading both are off.
    _previous->setEnabled(!_loading && _page > 1);
    _next->setEnabled(!_loading && _pageCount >= 1 && _page < _pageCount);
    _zoomOut->setEnabled(!_loading && viewerReady());
    _zoomIn->setEnabled(!_loading && viewerReady());
    // The dots tell the reader that the page count is that of the first batch and will still grow.
    _position->setText(positionText() + (_completing ? QStringLiteral(" …") : QString()));
    _templateMenu->setEnabled(!_loading);
    _templateName->setText(uiText(templateLabel(_template)));
    _pageSizeMenu->setEnabled(!_loading);
    _pageSizeName->setText(_pageSize == ManuscriptPageSize::a4 ? QStringLiteral("A4") : QStringLiteral("A5"));
    _statisticsHolder->setVisible(_statistics.has_value() && !_loading);
    _errorText->setText(_error ? uiText(QStringLiteral("Preview could not be built: ")) + *_error : QString());
    // The order decides when several hold: loading hides an old error and old pages, an error
    // hides pages of an earlier build, and the empty state needs a finished build without bytes.
    if (_loading)
        _body->setCurrentIndex(0);
    else if (_error)
        _body->setCurrentIndex(1);
    else if (_pdfBytes.isEmpty())
        _body->setCurrentIndex(2);
    else
        _body->setCurrentIndex(3);
    showPageState();
}

} // namespace zembra
