#pragma once

namespace zembra {

// The formatting commands that the editor's toolbars emit, in a fixed order.
enum class TextFormatAction {
    bold,
    italic,
    strikethrough,
    link,
    heading,
    unorderedList,
    orderedList,
    decreaseListLevel,
    increaseListLevel,
    quote,
    important,
    divider,
    table,
    clearFormatting,
    textColor,
    highlightColor,
    alignLeft,
    alignCenter,
    alignRight,
    alignJustify,
};

} // namespace zembra
