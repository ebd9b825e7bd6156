#pragma once

#include "data/records/records.h"

#include <QColor>
#include <QString>

namespace zembra {

// The readable colour of a writing status on a background: the status's own
// colour when it stands out enough, else the same hue made dark or light,
// else the fallback, else near-black or near-white.
QColor bookNodeStatusForeground(BookNodeStatus status, const QColor &background, const QColor &fallback);

// The fixed colour of a status before any contrast correction.
QColor bookNodeStatusBaseColor(BookNodeStatus status);
// The icon name of a writing status; every screen shows the same one.
QString nodeStatusIcon(BookNodeStatus status);

// The screens do not draw node types alike: each set is the one icon table a
// group of screens shares, so a screen names its set and never its own table.
enum class BookNodeIconSet {
    // The structure tree and the planning rows that follow it (a part is
    // stacked folders, a scene a film).
    structureTree,
    // The scene board's cards, and the screens that show the same icons: the
    // goals' chapter list and the trash (a part is a folder, a scene a movie
    // filter).
    sceneBoard,
    // The analytics structure page (a book is a closed book).
    analytics,
    // The collections workspace and its member dialog.
    collections,
    // The idea map's cards and reference panel.
    ideaMap,
};

// The icon name of a node type in a set of screens.
QString nodeTypeIcon(BookNodeType type, BookNodeIconSet set = BookNodeIconSet::structureTree);

} // namespace zembra
