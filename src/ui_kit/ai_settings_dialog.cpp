/*
 * Lets the user edit, test and store the connection settings of the AI service. The constructor
 * builds a loading page and a form, then starts load(), which fills the fields and switches pages
 * through redraw(). Saving and testing both validate the form, take a copy of its values and run
 * as coroutines with the controls disabled. Each coroutine checks after its await that the dialog
 * still exists before touching a member. The look of the controls is derived in redraw() from a
 * few state members, so code that changes those calls it afterwards.
 */
#include "ui_kit/ai_settings_dialog.h"

#include "data/ai/ai_settings_store.h"
#include "data/ai/open_ai_service.h"
#include "data/util/ecma_whitespace.h"
#include "data/util/error_text.h"
#include "ui_kit/ai_dialog_parts.h"
#include "ui_kit/dialog_enter_key.h"
#include "jobs/await_guard.h"
#include "l10n/app_localizations.h"
#include "l10n/icon_button.h"
#include "l10n/localized_button.h"
#include "l10n/localized_items.h"
#include "l10n/localized_text.h"
#include "l10n/tooltip.h"
#include "theme/app_icons.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace zembra {

namespace {

// The values index _fieldErrors, so the constructor must create one label for each of them before
// any is used.
enum Field { endpointError, modelError, keyError, timeoutError };

// The provider's key prefix, as the key field's hint.
constexpr const char *keyHint = "sk-...";

QLineEdit *textField(const QString &objectName, const QString &hint, QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    field->setObjectName(objectName);
    field->setPlaceholderText(hint);
    field->setClearButtonEnabled(false);
    return field;
}

// The icon, the translated label, the field and its message.
QWidget *fieldBlock(const QString &icon, const char *english, QWidget *editor, QWidget *error, QWidget *parent,
                    QWidget *trailing = nullptr)
{
    auto *block = new QWidget(parent);
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto *label = new LocalizedText(QString::fromUtf8(english), block);
    applyTextStyle(label, AppTextStyle::labelLarge);
    setThemeForeground(label, ColorRole::onSurfaceVariant);
    column->addWidget(label);
    auto *row = new QHBoxLayout();
    row->setSpacing(8);
    row->addWidget(ai_dialog::icon(icon, 20, ColorRole::onSurfaceVariant, block));
    row->addWidget(editor, 1);
    if (trailing)
        row->addWidget(trailing);
    column->addLayout(row);
    column->addWidget(error);
    return block;
}

// Gives no value for empty text, for anything that is not a whole number and for a number too
// large for int; " 60 " gives 60. The range is checked in validate().
std::optional<int> parseTimeout(const QString &text)
{
    bool ok = false;
    const int value = ecma::trim(text).toInt(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

} // namespace

AiSettingsDialog::AiSettingsDialog(AiSettingsStore &store, QWidget *parent)
    : QDialog(parent)
    , _store(store)
{
    setObjectName(QStringLiteral("AiSettingsDialog"));
    QVBoxLayout *column = ai_dialog::frame(this, QStringLiteral("smart_toy"), QStringLiteral("GPT settings"), contentWidth);

    // The page order matters: redraw() picks index 0, the loading page, or index 1, the form.
    _pages = new QStackedWidget(this);
    auto *spinner = new QProgressBar(_pages);
    spinner->setObjectName(QStringLiteral("AiSettingsLoading"));
    // An empty range makes Qt show a busy indicator instead of a percentage.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setMaximumHeight(6);
    _pages->addWidget(spinner);

    auto *form = new QWidget(_pages);
    auto *fields = new QVBoxLayout(form);
    fields->setContentsMargins(0, 0, 0, 0);
    fields->setSpacing(10);
    for (int i = 0; i < 4; ++i)
        _fieldErrors << ai_dialog::fieldError(form);

    // The default endpoint is just the placeholder; a field left empty still reads as empty and
    // fails validation.
    _endpoint = textField(QStringLiteral("ai-settings-endpoint"), AiSettings::defaultEndpoint(), form);
    _endpoint->setInputMethodHints(Qt::ImhUrlCharactersOnly);
    fields->addWidget(fieldBlock(QStringLiteral("link"), "Responses API endpoint", _endpoint,
                                 _fieldErrors[endpointError], form));

    _model = textField(QStringLiteral("ai-settings-model"), QStringLiteral("gpt-5.6-sol"), form);
    fields->addWidget(fieldBlock(QStringLiteral("memory"), "Model", _model, _fieldErrors[modelError], form));

    auto *level = new LocalizedText(QStringLiteral("Model level"), form);
    applyTextStyle(level, AppTextStyle::labelLarge);
    setThemeForeground(level, ColorRole::onSurfaceVariant);
    fields->addWidget(level);
    auto *chips = new QHBoxLayout();
    chips->setSpacing(8);
    for (const AiModelPreset &preset : aiModelPresets) {
        const QString id = QString::fromUtf16(preset.modelId);
        auto *chip = new LocalizedButton(QString::fromUtf16(preset.label), ButtonKind::outlined, form);
        chip->setObjectName(QStringLiteral("ai-settings-preset-") + id);
        chip->setCheckable(true);
        Tooltip::attach(chip, QString::fromUtf16(preset.description));
        connect(chip, &QPushButton::clicked, this, [this, id]() {
            _model->setText(id);
            // Needed even though setText usually triggers a redraw through textChanged: when the
            // chip's model is already in the field, the text does not change, and the click alone
            // would leave the chip unchecked.
            redraw();
        });
        chips->addWidget(chip);
        _chips << chip;
    }
    chips->addStretch(1);
    fields->addLayout(chips);

    _effort = new QComboBox(form);
    _effort->setObjectName(QStringLiteral("ai-settings-reasoning-effort"));
    for (const AiReasoningEffort effort : allAiReasoningEfforts)
        addLocalizedItem(_effort, label(effort), int(effort));
    // activated reports choices by the user and not setCurrentIndex, so redraw() can move the
    // picker without coming back here.
    connect(_effort, &QComboBox::activated, this, [this](int index) {
        _chosenEffort = AiReasoningEffort(_effort->itemData(index).toInt());
    });
    // The block needs an error label, but a choice from a fixed list has nothing to report, so
    // this one is not kept and stays hidden.
    fields->addWidget(fieldBlock(QStringLiteral("psychology"), "Reasoning depth", _effort, ai_dialog::fieldError(form),
                                 form));

    _key = textField(QStringLiteral("ai-settings-api-key"), QString::fromLatin1(keyHint), form);
    _key->setEchoMode(QLineEdit::Password);
    _key->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase
                              | Qt::ImhSensitiveData);
    // The click flips just the flag; redraw() then changes the echo mode, the icon and the tooltip
    // together, so they cannot disagree.
    _reveal = new IconButton(QStringLiteral("visibility"), QStringLiteral("Show API key"), [this]() {
        _keyHidden = !_keyHidden;
        redraw();
    }, form);
    _reveal->setObjectName(QStringLiteral("ai-settings-reveal-key"));
    fields->addWidget(fieldBlock(QStringLiteral("key"), "OpenAI API key", _key, _fieldErrors[keyError], form, _reveal));
    auto *stored = new LocalizedText(
        QStringLiteral("Stored in the system credential storage and excluded from .zembra files, backups, and exports."),
        form);
    stored->setWordWrap(true);
    applyTextStyle(stored, AppTextStyle::bodySmall);
    setThemeForeground(stored, ColorRole::onSurfaceVariant);
    fields->addWidget(stored);

    _timeout = textField(QStringLiteral("ai-settings-timeout"), QString(), form);
    // Keeps anything but digits from being typed. Empty text and numbers out of range still get
    // through and are caught in validate().
    _timeout->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), _timeout));
    _timeout->setInputMethodHints(Qt::ImhDigitsOnly);
    auto *suffix = new LocalizedText(QStringLiteral("seconds"), form);
    QWidget *timeoutBlock = fieldBlock(QStringLiteral("timer"), "Timeout", _timeout, _fieldErrors[timeoutError], form,
                                       suffix);
    timeoutBlock->setFixedWidth(timeoutWidth);
    fields->addWidget(timeoutBlock);

    _statusRow = new QWidget(form);
    auto *statusLine = new QHBoxLayout(_statusRow);
    statusLine->setContentsMargins(0, 4, 0, 0);
    statusLine->setSpacing(8);
    _statusIcon = new QLabel(_statusRow);
    _statusIcon->setFixedSize(20, 20);
    // followTheme runs the callback at once, so the icon label must already be assigned. As the
    // label is the owner, the callback ends with it.
    followTheme(_statusIcon, [this]() { showStatusIcon(); });
    _status = new LocalizedText({}, _statusRow);
    _status->setObjectName(QStringLiteral("ai-settings-status"));
    _status->setWordWrap(true);
    _status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    statusLine->addWidget(_statusIcon, 0, Qt::AlignTop);
    statusLine->addWidget(_status, 1);
    _statusRow->hide();
    fields->addWidget(_statusRow);
    _pages->addWidget(form);
    column->addWidget(_pages);

    QHBoxLayout *buttons = ai_dialog::actions(column);
    _cancel = new LocalizedButton(QStringLiteral("Cancel"), ButtonKind::text, this);
    _cancel->setObjectName(QStringLiteral("ai-settings-cancel"));
    _test = new LocalizedButton(QStringLiteral("Test connection"), ButtonKind::outlined, this);
    _test->setObjectName(QStringLiteral("ai-settings-test"));
    _test->setIconName(QStringLiteral("podcasts"));
    _save = new LocalizedButton(QStringLiteral("Save"), ButtonKind::filled, this);
    _save->setObjectName(QStringLiteral("ai-settings-save"));
    _save->setIconName(QStringLiteral("save"));
    buttons->addWidget(_cancel);
    buttons->addWidget(_test);
    buttons->addWidget(_save);
    connect(_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(_test, &QPushButton::clicked, this, &AiSettingsDialog::testConnection);
    connect(_save, &QPushButton::clicked, this, &AiSettingsDialog::save);
    connect(_model, &QLineEdit::textChanged, this, &AiSettingsDialog::onModelChanged);
    // Enter in a field neither saves nor presses a preset chip.
    setEnterAction(*this, nullptr);

    // redraw() touches nearly all the controls, so it comes after they are built. The task of
    // load() is not awaited; the guard inside it covers a dialog closed before the answer arrives.
    redraw();
    load();
}

AiSettingsDialog::~AiSettingsDialog()
{
    // The key is not kept in the widget once the dialog is gone.
    _key->clear();
}

QString AiSettingsDialog::statusText() const
{
    // Asks about visibility relative to the parent, so the text is reported even while the dialog
    // itself is not on screen.
    return _statusRow->isVisibleTo(_statusRow->parentWidget()) ? _status->text() : QString();
}

QString AiSettingsDialog::fieldErrorText(int field) const
{
    // An index out of range gives a null label and so an empty text.
    LocalizedText *label = _fieldErrors.value(field);
    return label && !label->isHidden() ? label->text() : QString();
}

QCoro::Task<> AiSettingsDialog::load()
{
    const AwaitGuard<AiSettingsDialog> alive(this);
    AiSettingsStore &store = _store;
    std::optional<AiSettings> loaded;
    QString error;
    try {
        loaded = co_await store.load();
    } catch (...) {
        // Only the text is kept here, in a local variable, because the dialog may be gone by now;
        // it is shown after the guard check.
        error = currentErrorText();
    }
    if (!alive)
        co_return;
    if (loaded) {
        _endpoint->setText(loaded->endpoint);
        _model->setText(loaded->model);
        _key->setText(loaded->apiKey);
        _timeout->setText(QString::number(loaded->timeoutSeconds));
        // The picker itself is moved by redraw() below.
        _chosenEffort = loaded->reasoningEffort;
    } else {
        setStatus(UiText("Settings could not be loaded: ") + error, false);
    }
    // Cleared after a failure as well, so the user gets the form and can type the settings in by
    // hand.
    _loading = false;
    redraw();
}

// Texts are taken as typed, without trimming. A timeout that cannot be read becomes 0, which is
// why validate() looks at the field's text again instead of relying on this number.
AiSettings AiSettingsDialog::currentSettings() const
{
    AiSettings settings;
    settings.endpoint = _endpoint->text();
    settings.model = _model->text();
    settings.apiKey = _key->text();
    settings.timeoutSeconds = parseTimeout(_timeout->text()).value_or(0);
    settings.reasoningEffort = _chosenEffort;
    return settings;
}

// Checks all the fields before answering, so several messages can appear at once, and clears the
// messages of fields that have become valid. The settings' own validate() then judges the whole,
// and its complaint goes to the status line.
bool AiSettingsDialog::validate()
{
    const AiSettings settings = currentSettings();
    // The endpoint: a URL with a scheme and an address, then the service's
    // own rules for it (plain HTTP only on this computer, no user info).
    const QUrl url(ecma::trim(settings.endpoint), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    QString endpointMessage;
    if (!url.isValid() || url.authority().isEmpty() || (scheme != u"https" && scheme != u"http")) {
        endpointMessage = QStringLiteral("Enter a valid HTTP or HTTPS URL.");
    } else {
        // The service's rules are run on an object holding just the endpoint and a filler key, so
        // that a blank key in the form is not reported under the endpoint.
        AiSettings probe;
        probe.endpoint = settings.endpoint;
        probe.apiKey = QStringLiteral("probe");
        endpointMessage = probe.validate().value_or(QString());
    }
    ai_dialog::showFieldError(_fieldErrors[endpointError], endpointMessage);
    ai_dialog::showFieldError(_fieldErrors[modelError],
                              ecma::isBlank(settings.model) ? QStringLiteral("Enter a model name.") : QString());
    ai_dialog::showFieldError(_fieldErrors[keyError],
                              ecma::isBlank(settings.apiKey) ? QStringLiteral("Enter an API key.") : QString());
    const std::optional<int> timeout = parseTimeout(_timeout->text());
    // Both limits are allowed, and an unreadable timeout fails before its value is looked at.
    const bool timeoutOk = timeout && *timeout >= AiSettings::minTimeoutSeconds
                           && *timeout <= AiSettings::maxTimeoutSeconds;
    ai_dialog::showFieldError(_fieldErrors[timeoutError], timeoutOk ? QString() : QStringLiteral("Use 5 to 300."));
    const std::optional<QString> problem = settings.validate();
    // Without a problem an older status stays for the moment; runSave() clears it and runTest()
    // replaces it.
    if (problem)
        setStatus(UiText(*problem), false);
    return !problem && endpointMessage.isEmpty() && timeoutOk;
}

void AiSettingsDialog::save()
{
    // The state is checked first, so a call during loading or another run neither starts a second
    // one nor changes the messages.
    if (_loading || _busy || !validate())
        return;
    runSave(currentSettings());
}

// The settings come by value because the coroutine outlives the call that started it; a reference
// to the caller's temporary would dangle after the first suspension.
QCoro::Task<> AiSettingsDialog::runSave(AiSettings settings)
{
    const AwaitGuard<AiSettingsDialog> alive(this);
    setBusy(true);
    setStatus(UiText(), false);
    AiSettingsStore &store = _store;
    QString error;
    bool saved = false;
    try {
        co_await store.save(std::move(settings));
        saved = true;
    } catch (...) {
        error = currentErrorText();
    }
    // From the await to this point only local variables are used; members may be touched once the
    // guard has confirmed the dialog.
    if (!alive)
        co_return;
    // The controls are freed before the outcome is handled, so after a failed save the dialog
    // stays open with the typed values, ready for another try.
    setBusy(false);
    if (saved)
        accept();
    else
        setStatus(UiText("Settings could not be saved: ") + error, false);
}

void AiSettingsDialog::testConnection()
{
    if (_loading || _busy || !validate())
        return;
    runTest(currentSettings());
}

// Tests the values in the form, saved or not, and leaves the dialog open whatever the result. The
// settings and the service live in the coroutine's own frame, so they last through the await even
// if the dialog does not.
QCoro::Task<> AiSettingsDialog::runTest(AiSettings settings)
{
    const AwaitGuard<AiSettingsDialog> alive(this);
    setBusy(true);
    setStatus(UiText("Checking connection..."), false);
    UiText message;
    bool success = false;
    // A client of its own, closed whatever the test gives; nothing is saved.
    OpenAiService service;
    try {
        co_await service.testConnection(settings);
        success = true;
    } catch (const OpenAiException &failure) {
        // The service's own message is shown as it is, without translation; other failures get a
        // translated lead-in.
        message = UiText::verbatim(failure.message());
    } catch (...) {
        message = UiText("Connection failed: ") + currentErrorText();
    }
    // Comes before the guard check, because the client has to be closed even when the dialog is
    // gone.
    service.close();
    if (!alive)
        co_return;
    setBusy(false);
    setStatus(success ? UiText("Connection successful.") : message, success);
}

void AiSettingsDialog::setStatus(const UiText &message, bool success)
{
    // Set before showStatusIcon(), which reads it, as do later redraws of the icon after a theme
    // change.
    _statusSuccess = success;
    _status->setEnglishText(message);
    setThemeForeground(_status, success ? ColorRole::primary : ColorRole::error);
    showStatusIcon();
    // An empty message hides the whole row. This comes before the window is measured, so that a
    // row just shown gets its height.
    _statusRow->setVisible(!message.isEmpty());
    ai_dialog::growToContent(this);
}

// Runs from setStatus() and on each theme change. The pixmap is painted in a theme colour, which a
// style sheet cannot alter, so it has to be made again. The device pixel ratio is passed along for
// screens with scaling.
void AiSettingsDialog::showStatusIcon()
{
    _statusIcon->setPixmap(app_icons::pixmap(
        _statusSuccess ? QStringLiteral("check_circle") : QStringLiteral("info"), 20,
        ThemeScope::instance().theme().color(_statusSuccess ? ColorRole::primary : ColorRole::error),
        _statusIcon->devicePixelRatioF()));
}

void AiSettingsDialog::setBusy(bool busy)
{
    _busy = busy;
    redraw();
}

void AiSettingsDialog::onModelChanged()
{
    redraw();
}

// Brings the controls in line with _loading, _busy, _keyHidden, _chosenEffort and the model text.
// It runs on each change of the model field, so it must not write to that field.
void AiSettingsDialog::redraw()
{
    _pages->setCurrentIndex(_loading ? 0 : 1);
    const bool idle = !_loading && !_busy;
    // Loading is left out here, since the form is then on the hidden page; the Test and Save
    // buttons stand outside the pages and need the stricter idle.
    for (QWidget *widget : std::initializer_list<QWidget *>{_endpoint, _model, _key, _timeout, _effort, _reveal})
        widget->setEnabled(!_busy);
    // Trimmed just for the comparison, so a stray space around a preset's name still marks its
    // chip; the field keeps what was typed.
    const QString model = ecma::trim(_model->text());
    for (QPushButton *chip : _chips) {
        chip->setEnabled(!_busy);
        // The chip is recognised by its object name, so this prefix must match the one given in
        // the constructor. A model without a preset leaves all the chips unmarked.
        ai_dialog::showSelected(chip, chip->objectName() == QStringLiteral("ai-settings-preset-") + model);
    }
    // The effort is looked up by the int stored with each item, so the order of the list does not
    // matter. An effort missing from the list gives -1, which clears the selection.
    _effort->setCurrentIndex(_effort->findData(int(_chosenEffort)));
    _key->setEchoMode(_keyHidden ? QLineEdit::Password : QLineEdit::Normal);
    _reveal->setIconName(_keyHidden ? QStringLiteral("visibility") : QStringLiteral("visibility_off"));
    _reveal->setEnglishTooltip(_keyHidden ? QStringLiteral("Show API key") : QStringLiteral("Hide API key"));
    // Cancel stays usable while the settings load, but not during a save or a test.
    _cancel->setEnabled(!_busy);
    _test->setEnabled(idle);
    _save->setEnabled(idle);
    _test->setIconName(_busy ? QStringLiteral("hourglass_top") : QStringLiteral("podcasts"));
}

} // namespace zembra
