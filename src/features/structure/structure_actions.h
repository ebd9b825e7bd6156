#pragma once

#include "data/util/enum_names.h"

namespace zembra {

// The entries of the structure tree's menu for new top-level items.
enum class RootNodeCreationAction { empty, duplicateSelected, translateSelected, generateArticle };

// The entries of the structure tree's export menu for the selected item.
enum class StructureExportFormat { markdown, plainText, docx, epub, pdf };

template<> struct EnumNames<RootNodeCreationAction> {
    static constexpr const char *typeName = "RootNodeCreationAction";
    static constexpr std::array<const char *, 4> names{"empty", "duplicateSelected", "translateSelected",
                                                        "generateArticle"};
};
template<> struct EnumNames<StructureExportFormat> {
    static constexpr const char *typeName = "StructureExportFormat";
    static constexpr std::array<const char *, 5> names{"markdown", "plainText", "docx", "epub", "pdf"};
};

} // namespace zembra
