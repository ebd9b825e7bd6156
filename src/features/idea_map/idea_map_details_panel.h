#pragma once

#include "data/records/idea_map_records.h"

#include <QWidget>
#include <array>
#include <functional>

class QScrollArea;
class QVBoxLayout;

namespace zembra {

class IdeaMapWorkspaceController;

// The panel at the right of the idea map: what is selected and what can be
// done with it. No card: the selected group's inspector, else a hint; several
// cards: their count; one card: its text, picture, colour, size and commands.
// The body is built again only when what it shows changed, not at every step
// of a drag.
class IdeaMapInspector : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kWidth = 280;
    static constexpr int kHeaderHeight = 44;
    static constexpr int kPadding = 16;
    static constexpr int kCardSwatch = 28;
    static constexpr int kGroupSwatch = 30;
    static constexpr int kSwatchGap = 8;
    static constexpr int kThumbnailHeight = 128;
    static constexpr int kValueBoxWidth = 44;
    static constexpr double kGroupSwatchOpacity = 0.7;
    static constexpr std::array<qint64, 7> kCardPalette{0xFFFFF2B8, 0xFFDCEEF4, 0xFFDFF2E1, 0xFFE4E0F5,
                                                        0xFFFFE1D8, 0xFFF1F1F1, 0xFFFFFFFF};
    static constexpr std::array<qint64, 6> kGroupPalette{0x334E9F75, 0x334A89B8, 0x33C47A49,
                                                         0x33866AB3, 0x33B75462, 0x33777777};

    // What the inspector hands to others (an empty one shows disabled).
    struct Actions
    {
        std::function<void()> hide;
        // Takes the focus back into the map when the control that had it
        // went with a rebuilt body, so the map's keys and the window's Edit
        // menu still reach it.
        std::function<void()> keepFocus;
        std::function<void(qint64 nodeId)> openNode;
        std::function<void(const IdeaMapCard &)> openReference;
        std::function<void()> createStructureItems;
        std::function<void(const IdeaMapCard &)> createChapter;
        std::function<void(const IdeaMapGroup &)> createStructureFromGroup;
    };

    IdeaMapInspector(IdeaMapWorkspaceController &workspace, Actions actions, QWidget *parent = nullptr);

    void refresh();
    // A step of a size control: add, then clamp.
    static double stepped(double value, double step, double min, double max);

private:
    QString shownKey() const;
    void rebuild();
    QWidget *buildEmpty();
    QWidget *buildSelection();
    QWidget *buildCard(const IdeaMapCard &card);
    QWidget *buildGroup(const IdeaMapGroup &group);
    QWidget *dimensionControl(const QString &englishLabel, double value, std::function<void()> decrease,
                              std::function<void()> increase);

    IdeaMapWorkspaceController &m_workspace;
    Actions m_actions;
    QVBoxLayout *m_bodyLayout = nullptr;
    QWidget *m_body = nullptr;
    QWidget *m_retired = nullptr;
    QString m_shownKey;
};

} // namespace zembra
