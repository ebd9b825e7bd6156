#pragma once

#include "data/analytics/book_analytics_records.h"
#include "data/exchange/manuscript_document.h"
#include "data/exchange/manuscript_export_service.h"
#include "jobs/background_jobs.h"

#include <QDialog>
#include <QWidget>
#include <array>
#include <memory>
#include <optional>

class QLabel;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace zembra {

class IconButton;
class LocalizedButton;
class LocalizedText;
class PreviewPageView;

// The seven figures under the preview's tool row.
class PreviewStatisticsToolbar : public QWidget
{
    Q_OBJECT

public:
    explicit PreviewStatisticsToolbar(const ManuscriptStatistics &statistics, QWidget *parent = nullptr);

    // Digits grouped by three with a space: 1 234 567.
    static QString formatInteger(qint64 value);
    // 59 min, 1 h 5 min, 2 h.
    static QString formatReadingTime(qint64 minutes);
};

// The book (or one item's subtree) as the PDF export would lay it out, built
// in memory and shown page by page, with the template, the page size and the
// manuscript's statistics. Builds are numbered: only the newest one may
// change the screen. The book is read and laid out by background jobs so the
// window keeps responding; a long book shows its first pages from a quick
// first batch while the whole book is laid out.
class FullBookPreviewScreen : public QDialog
{
    Q_OBJECT

public:
    static constexpr int pageMargin = 20;
    // Opened over a window, the screen takes this share of its width and
    // height (a window manager that maximises it makes it the whole screen).
    static constexpr double shareOfWindow = 0.9;
    // A book longer than this many UTF-16 units of text is first shown from
    // its opening sections up to this length.
    static constexpr qsizetype firstBatchCharacters = 60'000;

    FullBookPreviewScreen(QString projectPath, std::optional<qint64> rootNodeId,
                          ManuscriptExportService::AssetLoader loadAsset = &ManuscriptExportService::loadResourceAsset,
                          QWidget *parent = nullptr);
    ~FullBookPreviewScreen() override;

    // Asked before a finished build is shown: false drops it and closes the
    // screen (the project or the item it shows is no longer the open one).
    void setIsCurrent(std::function<bool()> isCurrent) { _isCurrent = std::move(isCurrent); }

    void buildPreview();
    void changeTemplate(ManuscriptTemplate manuscriptTemplate);
    void changePageSize(ManuscriptPageSize pageSize);
    void goToPage(int page);
    void zoomIn();
    void zoomOut();

    // State the tests and the screens gallery read.
    bool loading() const { return _loading; }
    // True while the whole book is laid out behind a first batch.
    bool completing() const { return _completing; }
    const std::optional<QString> &error() const { return _error; }
    int page() const { return _page; }
    int pageCount() const { return _pageCount; }
    bool viewerReady() const { return _pageCount > 0; }
    // The page shown has its picture at the size it is drawn, at the screen's
    // pixel ratio. Until a document's first picture arrives a spinner stands
    // over its pages.
    bool pageShown() const;
    const PreviewPageView *viewer() const { return _viewer; }
    int buildGeneration() const { return _buildGeneration; }
    int documentVersion() const { return _documentVersion; }
    ManuscriptTemplate manuscriptTemplate() const { return _template; }
    ManuscriptPageSize pageSize() const { return _pageSize; }
    const QString &title() const { return _title; }
    const std::optional<ManuscriptStatistics> &statistics() const { return _statistics; }
    const QByteArray &pdfBytes() const { return _pdfBytes; }
    QString documentName() const;
    QString positionText() const;

signals:
    // A build was applied (first batch or whole book) or failed.
    void buildSettled();

private:
    QCoro::Task<> build(int generation);
    void applyBuild(int generation, QByteArray bytes, std::optional<ManuscriptStatistics> statistics, bool final);
    void failBuild(int generation, const QString &error);
    void onDocumentReady(int pageCount);
    void showPageState();
    void redraw();

    QString _projectPath;
    std::optional<qint64> _rootNodeId;
    ManuscriptExportService::AssetLoader _loadAsset;
    std::function<bool()> _isCurrent;
    std::optional<std::array<QByteArray, ManuscriptExportService::fontCount>> _fonts;
    ManuscriptTemplate _template = ManuscriptTemplate::manuscript;
    ManuscriptPageSize _pageSize = ManuscriptPageSize::a4;
    QByteArray _pdfBytes;
    QString _title;
    std::optional<QString> _error;
    bool _loading = true;
    bool _completing = false;
    int _buildGeneration = 0;
    int _documentVersion = 0;
    int _page = 1;
    int _pageCount = 0;
    // The page to keep when the whole book replaces its first batch.
    int _pageToKeep = 1;
    std::optional<ManuscriptStatistics> _statistics;

    QLabel *_titleText = nullptr;
    IconButton *_refresh = nullptr;
    IconButton *_previous = nullptr;
    IconButton *_next = nullptr;
    IconButton *_zoomOut = nullptr;
    IconButton *_zoomIn = nullptr;
    QLabel *_position = nullptr;
    QToolButton *_templateMenu = nullptr;
    QLabel *_templateName = nullptr;
    QToolButton *_pageSizeMenu = nullptr;
    QLabel *_pageSizeName = nullptr;
    QWidget *_statisticsHolder = nullptr;
    QVBoxLayout *_statisticsLayout = nullptr;
    QStackedWidget *_body = nullptr;
    QLabel *_errorText = nullptr;
    PreviewPageView *_viewer = nullptr;
    QWidget *_pageSpinner = nullptr;
    // Last, so it goes first: the jobs of a screen that closes stop.
    BackgroundJobs _jobs;
};

} // namespace zembra
