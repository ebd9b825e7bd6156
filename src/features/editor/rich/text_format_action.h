/*
 * Defines the formatting commands as an enum and gives each value its text name through a
 * specialization of EnumNames.
 */
#pragma once

#include "data/util/enum_names.h"

#include <array>

namespace zembra {

// The formatting commands that toolbars offer, each run by the visual editor
// (ManuscriptVisualEditor::apply).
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

template<> struct EnumNames<TextFormatAction> {
    static constexpr const char *typeName = "TextFormatAction";
    // The names stand in the order of the enumerators, with alignJustify at index 19 in both. More
    // than 20 entries do not compile; fewer leave null pointers at the end.
    static constexpr std::array<const char *, 20> names{
        "bold", "italic", "strikethrough", "link", "heading", "unorderedList", "orderedList",
        "decreaseListLevel", "increaseListLevel", "quote", "important", "divider", "table",
        "clearFormatting", "textColor", "highlightColor", "alignLeft", "alignCenter", "alignRight",
        "alignJustify"};
};

} // namespace zembra
