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
// The English label ("Needs revision") and the icon name of a status.
QString bookNodeStatusLabel(BookNodeStatus status);
QString bookNodeStatusIcon(BookNodeStatus status);
// The icon of a node type in the structure tree.
QString bookNodeTypeIcon(BookNodeType type);

} // namespace zembra
