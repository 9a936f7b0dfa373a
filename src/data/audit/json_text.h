#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>
#include <string_view>

// A JSON value as the books write it: maps keep the order in which they were built.
using Json = nlohmann::ordered_json;

// A value that has no JSON text form: a real that is not finite, raw bytes, or text that is not
// valid UTF-8. Raised before anything is written anywhere.
class JsonEncodeException : public std::invalid_argument {
public:
    explicit JsonEncodeException(const std::string& message) : std::invalid_argument(message) {}
};

// The one JSON text form of the books (audit snapshots, change details, hash inputs): no
// whitespace, maps in iteration order, only the escapes JSON requires, non-ASCII text as it is,
// reals in their shortest round-trip form with an integral real keeping ".0".
//
// Texts are held as UTF-8. A text taken from a QString with an unpaired surrogate keeps that
// surrogate as its three-byte form, so that it can be written as the \u escape it stands for
// instead of being replaced.
class JsonText {
public:
    static std::string write(const Json& value);

    // A JSON text value holding `text` exactly, unpaired surrogates included.
    static Json text(const QString& text);

    // A copy of `map` whose top-level keys are in ascending order of their UTF-16 code units;
    // nested maps and lists keep their order. Anything but a map is refused.
    static Json withSortedKeys(const Json& map);

    // Ordinal order of two UTF-8 texts compared as UTF-16 code units (so a character beyond the
    // basic plane sorts by its high surrogate, before U+E000..U+FFFF).
    static bool utf16Less(std::string_view a, std::string_view b);

    // The shortest decimal form of a finite real that reads back to the same value.
    static std::string realText(double value);
};
