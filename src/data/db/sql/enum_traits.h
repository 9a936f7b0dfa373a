#pragma once

#include <QString>

#include <array>
#include <optional>
#include <string_view>
#include <type_traits>

// A stored enumeration names its values in declaration order; the stored form of a value is its
// name, so a file stays readable whatever order a later build gives the values.
template <class E>
struct EnumTraits;  // { static constexpr std::string_view typeName; static constexpr std::array names; }

template <class E>
concept StoredEnum = std::is_enum_v<E> && requires { EnumTraits<E>::names; EnumTraits<E>::typeName; };

template <StoredEnum E>
constexpr std::size_t enumCount() {
    return EnumTraits<E>::names.size();
}

template <StoredEnum E>
constexpr std::size_t enumIndex(E value) {
    return static_cast<std::size_t>(value);
}

template <StoredEnum E>
QString enumName(E value) {
    const std::string_view name = EnumTraits<E>::names.at(enumIndex(value));
    return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

// "VoucherType.sales": the text form used in row and holder strings and developer messages.
template <StoredEnum E>
QString enumTextForm(E value) {
    const std::string_view type = EnumTraits<E>::typeName;
    return QString::fromLatin1(type.data(), static_cast<qsizetype>(type.size())) + u'.' + enumName(value);
}

// The value whose name equals `name` exactly (case counts), or nothing.
template <StoredEnum E>
std::optional<E> enumFromName(const QString& name) {
    const auto& names = EnumTraits<E>::names;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (name == QLatin1String(names[i].data(), static_cast<qsizetype>(names[i].size()))) return static_cast<E>(i);
    }
    return std::nullopt;
}

template <StoredEnum E>
constexpr auto enumValues() {
    std::array<E, EnumTraits<E>::names.size()> values{};
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<E>(i);
    return values;
}
