#pragma once

#include <QDialog>

#include <optional>

class QLabel;
class QPlainTextEdit;

namespace zembra {

class LocalizedButton;

// "Import from AI": the pasted answer, and a line that tells while it is
// edited how the answer will be understood.
class AiClipboardImportDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int contentWidth = 720;

    explicit AiClipboardImportDialog(const QString &initialText, QWidget *parent = nullptr);

    // The field's text, unchanged, once closed with Create AI version.
    const std::optional<QString> &answer() const { return _answer; }
    QString statusText() const;
    QPlainTextEdit *answerField() const { return _field; }
    LocalizedButton *importButton() const { return _import; }
    void import();

private:
    void redraw();

    std::optional<QString> _answer;
    QPlainTextEdit *_field;
    QLabel *_status;
    LocalizedButton *_import;
};

} // namespace zembra
