#pragma once

#include "data/analytics/ai_audience_report_repository.h"
#include "jobs/background_jobs.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QStackedWidget;
class QVBoxLayout;

namespace zembra {

class LocalizedText;
class ProjectFileRepository;

struct AiAudienceWorkspaceInputs
{
    std::shared_ptr<ProjectFileRepository> project;
    std::function<void(qint64 nodeId)> openNode;
    std::optional<qint64> selectedNodeId;
    std::function<void()> refreshNodes;
};

// The AI analysis tab: the audience reports stored in the book, newest first.
// The list is read by a background job on the book's file.
class AiAudienceWorkspace : public QWidget
{
    Q_OBJECT

public:
    explicit AiAudienceWorkspace(AiAudienceWorkspaceInputs inputs, QWidget *parent = nullptr);
    ~AiAudienceWorkspace() override;

    // Another book reads its reports again.
    void setInputs(AiAudienceWorkspaceInputs inputs);
    void loadReports();

    bool loading() const { return _loading; }
    const std::optional<QString> &loadError() const { return _loadError; }
    const std::vector<AiAudienceReport> &reports() const { return _reports; }

signals:
    void reportsSettled();

private:
    QCoro::Task<> load(int generation);
    void showState();
    void showReports();

    AiAudienceWorkspaceInputs _inputs;
    std::vector<AiAudienceReport> _reports;
    std::optional<QString> _loadError;
    bool _loading = true;
    int _generation = 0;

    QStackedWidget *_body = nullptr;
    LocalizedText *_count = nullptr;
    QVBoxLayout *_list = nullptr;
    BackgroundJobs _jobs;
};

} // namespace zembra
