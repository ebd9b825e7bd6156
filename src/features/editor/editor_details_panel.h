#pragma once

#include "data/records/planning_records.h"
#include "data/records/records.h"
#include "features/editor/editor_details_tab.h"

#include <QFrame>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace zembra {

class IconButton;

// What the inspector's controls do; the editor mode answers them.
class EditorInspectorActions
{
public:
    virtual ~EditorInspectorActions() = default;
    virtual void setTab(EditorInspectorTab tab) = 0;
    virtual void close() = 0;
    virtual void selectVersion(const NodeVersion &version) = 0;
    virtual void renameVersion(const NodeVersion &version) = 0;
    virtual void duplicateVersion(const NodeVersion &version) = 0;
    virtual void deleteVersion(const NodeVersion &version) = 0;
    virtual void toggleVersionLock(const NodeVersion &version) = 0;
    virtual void addVersionComment() = 0;
    virtual void selectCommentAnchor(const VersionComment &comment) = 0;
    virtual void editComment(const VersionComment &comment) = 0;
    virtual void toggleCommentResolved(const VersionComment &comment) = 0;
    virtual void deleteComment(const VersionComment &comment) = 0;
    virtual void openPlanningItem(const PlanningItem &item) = 0;
    virtual void managePlanningLinks(PlanningItemType type) = 0;
    virtual void removePlanningLink(const PlanningItem &item) = 0;
};

struct EditorInspectorInputs
{
    EditorInspectorTab tab = EditorInspectorTab::versions;
    std::vector<NodeVersion> versions;
    std::optional<qint64> currentVersionId;
    std::vector<VersionComment> comments;
    std::vector<PlanningItem> planningItems;
    EditorInspectorActions *actions = nullptr;
    // The links may be managed (a section, not a folder, is selected).
    bool linksEditable = false;
};

// One version in the versions tab: a tile that selects it, with a menu of
// rename, duplicate, lock or unlock and delete.
class VersionButton : public QFrame
{
    Q_OBJECT
public:
    static constexpr int radius = 8;

    VersionButton(const NodeVersion &version, bool current, const EditorInspectorInputs &inputs,
                  QWidget *parent = nullptr);
    const NodeVersion &version() const { return _version; }
    bool isCurrent() const { return _current; }
    // Runs the menu entry with the English label as a click would.
    void trigger(const QString &englishEntry);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    NodeVersion _version;
    bool _current;
    std::function<void(const NodeVersion &)> _select;
    std::vector<std::pair<QString, std::function<void(const NodeVersion &)>>> _entries;
};

// The comments of the current version with their actions.
class VersionCommentsPane : public QFrame
{
    Q_OBJECT
public:
    static constexpr double resolvedOpacity = 0.62;

    VersionCommentsPane(const EditorInspectorInputs &inputs, QWidget *parent = nullptr);
};

// The planning items linked to the section, in four groups by type.
class PlanningLinksPanel : public QWidget
{
    Q_OBJECT
public:
    PlanningLinksPanel(const EditorInspectorInputs &inputs, QWidget *parent = nullptr);
};

// The icon and English label of a planning type in the links tab.
struct PlanningTypeLook
{
    const char *icon;
    const char *label;
    const char *emptyLinked;
    const char *emptyAvailable;
};
PlanningTypeLook planningTypeLook(PlanningItemType type);

// The details panel beside the editor: a header, three tabs (versions,
// comments, links) and the active tab's content. It keeps nothing: the
// window owns the active tab and every action.
class EditorInspector : public QFrame
{
    Q_OBJECT
public:
    static constexpr int margin = 12;
    static constexpr int tileSpacing = 8;

    explicit EditorInspector(EditorInspectorInputs inputs, QWidget *parent = nullptr);
    void setInputs(EditorInspectorInputs inputs);
    const EditorInspectorInputs &inputs() const { return _inputs; }

    IconButton *tabButton(EditorInspectorTab tab) const;
    QWidget *content() const { return _content; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuild();
    // A rebuild for a new theme or language: the list stays scrolled where
    // the author left it.
    void rebuildInPlace();
    void styleTabs();
    void placeLinksBadge();

    EditorInspectorInputs _inputs;
    bool _built = false;
    std::vector<IconButton *> _tabs;
    QLabel *_linksBadge;
    QVBoxLayout *_contentLayout;
    QWidget *_content = nullptr;
};

} // namespace zembra
