#pragma once

#include "jobs/background_jobs.h"

#include <QDialog>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QLabel;
class QPlainTextEdit;

namespace zembra {

class LocalizedButton;

// "Import from AI": the pasted answer, and a line that tells while it is
// edited how the answer will be understood. A long answer is read off the
// interface thread, and one larger than the AI service would take is
// refused when pasted.
class AiClipboardImportDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int contentWidth = 720;
    // Longer answers are read for the status line off the interface thread.
    static constexpr qsizetype inlineParseLength = 64 * 1024;

    explicit AiClipboardImportDialog(const QString &initialText, QWidget *parent = nullptr);

    // The field's text, unchanged, once closed with Create AI version.
    const std::optional<QString> &answer() const { return _answer; }
    QString statusText() const;
    // Whether a long answer is still being read for the status line.
    bool reading() const { return _reading; }
    QPlainTextEdit *answerField() const { return _field; }
    LocalizedButton *importButton() const { return _import; }
    void import();

private:
    void redraw();
    // Shows a status line made in the interface language in force, and again
    // in each language the interface changes to while it is shown.
    void showStatus(std::function<QString()> status);
    void showReading(std::function<QString()> status, bool unreadable);
    QCoro::Task<> readInBackground();
    void refuseOversizedPaste();

    BackgroundJobs _jobs;
    // The text to read next, while a reading runs.
    std::optional<QString> _toRead;
    bool _reading = false;
    // The last reading found section markers it cannot read.
    bool _unreadable = false;
    std::optional<QString> _answer;
    QPlainTextEdit *_field;
    QLabel *_status;
    std::function<QString()> _statusText;
    LocalizedButton *_import;
};

} // namespace zembra
