/*
 * Maps each node type and writing status to a fixed English label through two plain switches.
 */
#include "session/book_node_labels.h"

namespace zembra {

QString nodeTypeLabel(BookNodeType type)
{
    // There is no default case, so a compiler that warns about unhandled enum values points here
    // when a type is added.
    switch (type) {
    case BookNodeType::book: return QStringLiteral("Book");
    case BookNodeType::folder: return QStringLiteral("Folder");
    case BookNodeType::part: return QStringLiteral("Part");
    case BookNodeType::introduction: return QStringLiteral("Introduction");
    case BookNodeType::authorNote: return QStringLiteral("Author's note");
    case BookNodeType::section: return QStringLiteral("Section");
    case BookNodeType::chapter: return QStringLiteral("Chapter");
    case BookNodeType::subchapter: return QStringLiteral("Subchapter");
    case BookNodeType::scene: return QStringLiteral("Scene");
    case BookNodeType::note: return QStringLiteral("Note");
    case BookNodeType::appendix: return QStringLiteral("Appendix");
    }
    // Reached only by a value outside the cases, such as one cast from an unknown number; it gives
    // an empty label.
    return QString();
}

QString bookNodeStatusLabel(BookNodeStatus status)
{
    // Without a default case here too, a new status needs its own label or it shows as empty text.
    switch (status) {
    case BookNodeStatus::planned:
        return QStringLiteral("Planned");
    case BookNodeStatus::drafting:
        return QStringLiteral("Drafting");
    case BookNodeStatus::needsRevision:
        return QStringLiteral("Needs revision");
    case BookNodeStatus::ready:
        return QStringLiteral("Ready");
    case BookNodeStatus::hidden:
        return QStringLiteral("Hidden");
    }
    return QString();
}

} // namespace zembra
