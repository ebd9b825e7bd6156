#pragma once

#include "data/util/errors.h"

#include <QString>
#include <array>
#include <optional>

namespace zembra {

// Every stored enumeration is written by its value name. A header that declares
// an enumeration specialises EnumNames with the names in declaration order:
//
//   template<> struct EnumNames<BookNodeStatus> {
//       static constexpr const char *typeName = "BookNodeStatus";
//       static constexpr std::array<const char *, 5> names{...};
//   };
template<typename E>
struct EnumNames;

template<typename E>
QString enumName(E value)
{
    return QString::fromLatin1(EnumNames<E>::names.at(size_t(value)));
}

// Exact, case-sensitive match against the value names.
template<typename E>
std::optional<E> enumFromName(QStringView name)
{
    const auto &names = EnumNames<E>::names;
    for (size_t i = 0; i < names.size(); ++i) {
        if (name == QLatin1String(names[i]))
            return E(i);
    }
    return std::nullopt;
}

// Reading rule for a required enumeration column: an unknown name fails.
template<typename E>
E requireEnum(QStringView name)
{
    if (auto value = enumFromName<E>(name))
        return *value;
    throw ArgumentError(QStringLiteral("Unknown %1 value: %2")
                            .arg(QLatin1String(EnumNames<E>::typeName), name));
}

template<typename E>
constexpr size_t enumCount()
{
    return EnumNames<E>::names.size();
}

} // namespace zembra
