#pragma once

#include "data/checks/manuscript_check_report.h"
#include "features/editor/manuscript_check_result.h"

#include <QDialog>
#include <optional>
#include <utility>
#include <vector>

class QBoxLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class QWidget;

namespace zembra {

class LocalizedButton;
class ManuscriptIssueListView;

// The full-window review of a manuscript check: the figures, filters by
// category, the issues (errors first) with their suggestions and, on wide
// windows, the chosen issue in its context. It answers whether the export is
// to go on, or which issue to open (and perhaps correct) in the editor.
class ManuscriptCheckDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int wideLayoutWidth = 1050;
    static constexpr int issueListWidth = 600;

    ManuscriptCheckDialog(ManuscriptCheckReport report, bool beforeExport, QWidget *parent = nullptr);

    // Set when the dialog closed with an answer.
    const std::optional<ManuscriptCheckResult> &result() const { return _result; }

    // The issues sorted by severity, errors first, stable within one severity.
    static std::vector<ManuscriptIssue> sortedIssues(std::vector<ManuscriptIssue> issues);
    // "EN" of "en-US", "PT" of "pt_BR".
    static QString languageLabel(const QString &languageCode);
    static QString categoryLabel(std::optional<EditorialIssueCategory> category);
    static QString severityLabel(ManuscriptIssueSeverity severity);

    void chooseCategory(std::optional<EditorialIssueCategory> category);
    std::optional<EditorialIssueCategory> chosenCategory() const { return _category; }
    // The issues the list shows now.
    const std::vector<ManuscriptIssue> &shownIssues() const;
    std::optional<ManuscriptIssue> shownSelection() const;
    bool isWide() const { return _wide; }

    // The row's tap, the context pane's buttons.
    void tapIssue(const ManuscriptIssue &issue);
    void openIssue(const ManuscriptIssue &issue);
    void applyIssue(const ManuscriptIssue &issue);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    void buildChips();
    void dressChips();
    void updateChips();
    void rebuildContext();
    std::optional<ManuscriptIssue> selectionIn(const std::vector<ManuscriptIssue> &shown) const;
    void finish(ManuscriptCheckResult result);

    ManuscriptCheckReport _report;
    bool _beforeExport;
    std::optional<EditorialIssueCategory> _category;
    std::optional<ManuscriptIssue> _selected;
    // The report's issues, errors first.
    std::vector<ManuscriptIssue> _sorted;
    bool _wide = false;
    std::optional<ManuscriptCheckResult> _result;

    QHBoxLayout *_chipRow = nullptr;
    QStackedWidget *_body = nullptr;
    std::vector<std::pair<std::optional<EditorialIssueCategory>, QPushButton *>> _chips;
    ManuscriptIssueListView *_list = nullptr;
    QWidget *_contextPane = nullptr;
    QVBoxLayout *_contextLayout = nullptr;
    QWidget *_divider = nullptr;
};

} // namespace zembra
