#pragma once

#include "theme/color_scheme.h"

#include <QtGlobal>
#include <span>

namespace zembra {

// A Material 3 fidelity scheme generated from one seed colour: 0xRRGGBB per
// role, in the order of ColorRole.
struct GeneratedScheme {
    quint32 seed;
    bool dark;
    std::array<quint32, colorRoleCount> roles;
};

// Every seed of the five palettes, light and dark (material_scheme_table.cpp,
// written by tools/generate_material_schemes.mjs).
std::span<const GeneratedScheme> generatedSchemes();

// The generated scheme of one seed, or null when the table has none.
const GeneratedScheme *findGeneratedScheme(QRgb seed, Brightness brightness);

} // namespace zembra
