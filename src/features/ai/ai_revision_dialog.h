/*
 * Declares a dialog that keeps its answer until the caller reads it with request() after closing.
 * The choices live in the widgets and in a few fields, and generate copies them into the request.
 * The accessors hand out the child widgets themselves, so a change made through them is a change
 * to the dialog.
 */
#pragma once

#include "data/ai/ai_revision_request.h"
#include "data/ai/ai_settings.h"

#include <QDialog>

#include <map>
#include <optional>

class QBoxLayout;
class QPlainTextEdit;
class QPushButton;

namespace zembra {

class AiTaskSettingsFields;
class LocalizedButton;

// "Revise with AI": what to revise, the model and depth of this request,
// quick presets and an instruction of the author's own. It never changes the
// stored settings.
class AiRevisionDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int contentWidth = 620;
    static constexpr int segmentsSideBySideFrom = 720;

    AiRevisionDialog(int chapterWords, const AiSettings &settings, int selectionWords, QWidget *parent = nullptr);

    AiRevisionScope scope() const { return _scope; }
    const std::optional<AiRevisionRequest> &request() const { return _request; }
    bool canGenerate() const;

    QPushButton *wholeChapterSegment() const { return _whole; }
    QPushButton *selectionSegment() const { return _selection; }
    // Throws std::out_of_range for a preset that has no chip; the constructor adds one for each
    // entry of allAiRevisionPresets.
    QPushButton *presetChip(AiRevisionPreset preset) const { return _chips.at(preset); }
    QPlainTextEdit *customInstruction() const { return _custom; }
    AiTaskSettingsFields *requestSettings() const { return _settingsFields; }
    LocalizedButton *generateButton() const { return _generate; }

    void generate();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void redraw();

    AiSettings _settings;
    AiRevisionScope _scope;
    QString _model;
    AiReasoningEffort _reasoningEffort;
    // Empty until generate succeeds, which tells a confirmed dialog from a cancelled one.
    std::optional<AiRevisionRequest> _request;
    QBoxLayout *_segments;
    QPushButton *_whole;
    QPushButton *_selection;
    // Holds plain pointers without ownership: the chips belong to their Qt parent.
    std::map<AiRevisionPreset, QPushButton *> _chips;
    QPlainTextEdit *_custom;
    AiTaskSettingsFields *_settingsFields;
    LocalizedButton *_generate;
};

} // namespace zembra
