#pragma once

#include "data/records/records.h"
#include "features/analytics/audience_run_request.h"

#include <QDialog>

#include <array>
#include <optional>
#include <set>
#include <vector>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;

namespace zembra {

class AiTaskSettingsFields;
class LocalizedButton;

// What the analysis dialog starts from.
struct AudienceAnalysisDialogInputs
{
    // The book's nodes outside the trash.
    std::vector<BookNode> nodes;
    // The node selected in the book tree; the scope starts there when it is
    // a section that can be analysed.
    std::optional<qint64> selectedNodeId;
    AudienceDocumentKind documentKind = AudienceDocumentKind::fiction;
    QString market;
    AiSettings settings;
};

// "AI analysis": the scope, the kinds to run, how the text is to be read and
// the model and effort of this run. It checks only that a kind is chosen.
class AudienceAnalysisDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int contentWidth = 680;
    static constexpr int twoColumnMinWidth = 560;
    static constexpr int kindCount = 9;

    explicit AudienceAnalysisDialog(AudienceAnalysisDialogInputs inputs, QWidget *parent = nullptr);

    // Set once "Analyze" was pressed.
    const std::optional<AudienceRunRequest> &request() const { return _request; }

    // The node id of the scope, 0 for the whole book.
    qint64 scopeId() const { return _scopeId; }
    // The chosen kinds in the enumeration's order.
    std::vector<AiAnalysisKind> selectedKinds() const;
    void setKindSelected(AiAnalysisKind kind, bool selected);
    void selectAll();
    void clearKinds();
    void analyze();

    QComboBox *scopeField() const { return _scope; }
    QComboBox *documentKindField() const { return _documentKindBox; }
    QLineEdit *audienceField() const { return _audience; }
    QLineEdit *marketField() const { return _market; }
    QCheckBox *kindBox(AiAnalysisKind kind) const { return _kindBoxes[std::size_t(kind)]; }
    QLabel *countLabel() const { return _count; }
    LocalizedButton *selectAllButton() const { return _selectAll; }
    LocalizedButton *clearButton() const { return _clear; }
    LocalizedButton *analyzeButton() const { return _analyze; }
    AiTaskSettingsFields *settingsFields() const { return _settingsFields; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void redraw();
    void arrangeKinds(int width);

    qint64 _scopeId = 0;
    AudienceDocumentKind _documentKind;
    QString _model;
    AiReasoningEffort _reasoningEffort;
    std::set<AiAnalysisKind> _kinds{AiAnalysisKind::basicReview};
    std::optional<AudienceRunRequest> _request;
    int _kindColumns = 0;

    QComboBox *_scope;
    QWidget *_kindGroup;
    QGridLayout *_kindGrid;
    std::array<QCheckBox *, kindCount> _kindBoxes{};
    QLabel *_count;
    LocalizedButton *_selectAll;
    LocalizedButton *_clear;
    QComboBox *_documentKindBox;
    QLineEdit *_audience;
    QLineEdit *_market;
    AiTaskSettingsFields *_settingsFields;
    LocalizedButton *_analyze;
};

} // namespace zembra
