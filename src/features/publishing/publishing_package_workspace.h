#pragma once

#include "data/records/publishing_records.h"
#include "data/records/records.h"
#include "session/workspace_save_handle.h"
#include "session/workspace_save_registry.h"

#include <QMap>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QStackedWidget;
class QTabBar;
class QVBoxLayout;

namespace zembra {

class IconButton;
class LocalizedText;
class ProjectFileRepository;
class PublishingTextField;

struct PublishingPackageWorkspaceInputs
{
    // The open project: its package and its metadata.
    std::shared_ptr<ProjectFileRepository> database;
    // The window reaches the workspace's save through this handle.
    WorkspaceSaveHandle *key = nullptr;
    // Where the screen registers its save for the end of the program and the
    // opening of another book.
    WorkspaceSaveRegistry *saves = nullptr;
    // A transient message of the window, already composed.
    std::function<void(const QString &)> showMessage;
};

// The publishing package: positioning, synopsis, author, rights and the
// readiness list, in five tabs. The package is read when the screen opens,
// edited in memory and written whole on Save or when the window leaves the
// mode; a failed save keeps the edits and the window in the mode.
class PublishingPackageWorkspace : public QWidget
{
    Q_OBJECT
public:
    static constexpr int maxContentWidth = 920;

    explicit PublishingPackageWorkspace(PublishingPackageWorkspaceInputs inputs, QWidget *parent = nullptr);
    ~PublishingPackageWorkspace() override;

    // A new project loads again, dropping unsaved edits.
    void setInputs(PublishingPackageWorkspaceInputs inputs);

    // True when nothing needed saving or the save succeeded.
    bool saveIfNeeded();
    bool save();

    bool dirty() const { return _dirty; }
    const std::optional<QString> &loadError() const { return _loadError; }
    // The package as the form holds it now.
    const PublishingPackage &currentValue() const { return _package; }
    void setKind(SubmissionKind kind);
    void setFlag(bool PublishingPackage::*flag, bool value);
    // The editor of one text, by its key ("genre", "synopsis", ...).
    PublishingTextField *field(const QString &key) const { return _fields.value(key); }
    QTabBar *tabBar() const { return _tabs; }

private:
    // Writes the package; `shown` redraws the screen around it and tells the
    // outcome.
    bool write(bool shown);
    void retranslate();
    // A text that stays as built; it is set again when the language changes.
    void fixedText(QLabel *label, const char *english);
    void fixedText(QAbstractButton *button, const char *english);
    void load();
    void markDirty();
    void redraw();
    void buildForm();
    QWidget *tabPage(QVBoxLayout **column);
    void sectionIntro(QVBoxLayout *column, QLabel **title, QLabel **text);
    // One text: its key, its visible lines (least, most) and its length
    // limit (0 for none).
    struct FieldShape
    {
        const char *key;
        int minLines;
        int maxLines;
        int maxLength;
    };
    void addFields(QVBoxLayout *column, std::initializer_list<FieldShape> fields);
    void addField(QVBoxLayout *column, const char *key, int minLines, int maxLines, int maxLength);
    QCheckBox *addCheck(QVBoxLayout *column, bool PublishingPackage::*flag, QLabel **help);
    void redrawReadiness();

    PublishingPackageWorkspaceInputs _inputs;
    PublishingPackage _package;
    std::optional<ProjectMetadata> _metadata;
    bool _saving = false;
    bool _dirty = false;
    bool _applyingLoadedValues = false;
    std::optional<QString> _loadError;

    QStackedWidget *_states = nullptr;
    QWidget *_form = nullptr;
    QPointer<QWidget> _failed;
    QLabel *_subtitle = nullptr;
    IconButton *_save = nullptr;
    QTabBar *_tabs = nullptr;
    QStackedWidget *_pages = nullptr;
    QMap<QString, PublishingTextField *> _fields;
    QLabel *_titleValue = nullptr;
    QComboBox *_kind = nullptr;
    QLabel *_synopsisTitle = nullptr;
    QLabel *_synopsisText = nullptr;
    QCheckBox *_synopsisComplete = nullptr;
    QCheckBox *_manuscriptComplete = nullptr;
    QCheckBox *_rightsConfirmed = nullptr;
    QLabel *_readinessTitle = nullptr;
    QWidget *_readinessBar = nullptr;
    QWidget *_readinessRows = nullptr;
    std::vector<std::function<void()>> _fixedTexts;
};

// One labelled text of the package: its label, the editor (one line or a
// growing box of lines), its help text and, with a limit, a counter.
class PublishingTextField : public QWidget
{
    Q_OBJECT
public:
    PublishingTextField(int minLines, int maxLines, int maxLength, QWidget *parent = nullptr);
    QString text() const;
    void setText(const QString &text);
    void setLabel(const QString &english);
    void setHelp(const QString &english);
    QWidget *editor() const { return _editor; }
    // Shows the label and the help again in the interface language.
    void retranslate();

signals:
    void edited();

private:
    void updateCounter();

    int _maxLength;
    QLabel *_label;
    QWidget *_editor;
    QLabel *_help;
    QLabel *_counter;
    QString _englishLabel;
    QString _englishHelp;
};

} // namespace zembra
