#pragma once

namespace zembra {

// The three tabs of the editor's details panel, in their order.
enum class EditorInspectorTab { versions, comments, links };

} // namespace zembra
