#pragma once

#include "data/ai/ai_settings.h"

#include <QDialog>
#include <qcoro/qcorotask.h>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;

namespace zembra {

class AiSettingsStore;
class IconButton;
class LocalizedButton;
class LocalizedText;
class UiText;

// "GPT settings": the connection to the AI service, loaded from the secure
// store, tested with the values typed (nothing is saved by a test) and saved
// on request. The key field is masked until revealed, and the key leaves the
// dialog only through the store and the tested request.
class AiSettingsDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int contentWidth = 520;
    static constexpr int timeoutWidth = 220;

    explicit AiSettingsDialog(AiSettingsStore &store, QWidget *parent = nullptr);
    ~AiSettingsDialog() override;

    bool loading() const { return _loading; }
    bool busy() const { return _busy; }
    // The status row's message, as shown, and whether it tells success.
    QString statusText() const;
    bool statusIsSuccess() const { return _statusSuccess; }

    QLineEdit *endpointField() const { return _endpoint; }
    QLineEdit *modelField() const { return _model; }
    QLineEdit *keyField() const { return _key; }
    QLineEdit *timeoutField() const { return _timeout; }
    QComboBox *effortField() const { return _effort; }
    IconButton *keyVisibilityButton() const { return _reveal; }
    QPushButton *presetChip(int index) const { return _chips.at(index); }
    LocalizedButton *testButton() const { return _test; }
    LocalizedButton *saveButton() const { return _save; }
    LocalizedButton *cancelButton() const { return _cancel; }
    // The message under a field: 0 endpoint, 1 model, 2 key, 3 time-out.
    QString fieldErrorText(int field) const;

    // The steps of the dialog, started by its buttons.
    void testConnection();
    void save();
    bool validate();
    AiSettings currentSettings() const;

private:
    QCoro::Task<> load();
    QCoro::Task<> runTest(AiSettings settings);
    QCoro::Task<> runSave(AiSettings settings);
    void setStatus(const UiText &message, bool success);
    void showStatusIcon();
    void setBusy(bool busy);
    void onModelChanged();
    void redraw();

    AiSettingsStore &_store;
    bool _loading = true;
    bool _busy = false;
    bool _keyHidden = true;
    bool _statusSuccess = false;
    AiReasoningEffort _chosenEffort = AiReasoningEffort::modelDefault;
    QStackedWidget *_pages;
    QLineEdit *_endpoint;
    QLineEdit *_model;
    QLineEdit *_key;
    QLineEdit *_timeout;
    QComboBox *_effort;
    IconButton *_reveal;
    QList<QPushButton *> _chips;
    QList<LocalizedText *> _fieldErrors;
    QWidget *_statusRow;
    QLabel *_statusIcon;
    LocalizedText *_status;
    LocalizedButton *_cancel;
    LocalizedButton *_test;
    LocalizedButton *_save;
};

} // namespace zembra
