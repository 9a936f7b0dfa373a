/*
 * Turns a Json tree into text in one recursive pass: writeValue descends through lists and maps,
 * hands strings and map keys to writeString and reals to realText, and appends everything to one
 * local string, so a caller gets the whole text or an exception. Strings pass through UTF-16 units
 * on the way, which exposes unpaired surrogates and gives key sorting its order. No state is kept
 * between calls.
 */
#include "data/audit/json_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

bool isHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Surrogate values are encoded like other values below 0x10000: 0xD800 becomes ED A0 80.
// JsonText::text depends on this, and utf16Units reads the same three bytes back as 0xD800.
void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

[[noreturn]] void invalidUtf8() { throw JsonEncodeException("A text is not valid UTF-8"); }

// UTF-8 (surrogates in their three-byte form allowed) as UTF-16 code units.
std::u16string utf16Units(std::string_view text) {
    std::u16string units;
    // The byte count is an upper bound, since even a four-byte sequence gives only two units.
    units.reserve(text.size());
    std::size_t i = 0;
    // The bounds check comes before the read, so a sequence cut off by the end of the text throws.
    const auto continuation = [&](std::size_t at) -> char32_t {
        if (at >= text.size()) invalidUtf8();
        const auto byte = static_cast<unsigned char>(text[at]);
        if ((byte & 0xC0) != 0x80) invalidUtf8();
        return byte & 0x3F;
    };
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        char32_t cp = 0;
        if (lead < 0x80) {
            cp = lead;
            i += 1;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            // Leads C0 and C1 could only spell values below 0x80 in two bytes, so the range starts
            // at C2 and they end in the last branch.
            cp = (char32_t(lead & 0x1F) << 6) | continuation(i + 1);
            i += 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            cp = (char32_t(lead & 0x0F) << 12) | (continuation(i + 1) << 6) | continuation(i + 2);
            // Refuses overlong forms such as E0 80 80, while 0xD800 to 0xDFFF pass as single
            // units.
            if (cp < 0x800) invalidUtf8();
            i += 3;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            cp = (char32_t(lead & 0x07) << 18) | (continuation(i + 1) << 12) | (continuation(i + 2) << 6) | continuation(i + 3);
            // The lead test alone lets F4 90 80 80 through, which decodes to 0x110000, beyond the
            // last code point.
            if (cp < 0x10000 || cp > 0x10FFFF) invalidUtf8();
            i += 4;
        } else {
            invalidUtf8();
        }
        if (cp >= 0x10000) {
            // U+1F600 leaves 0xF600 here: the upper ten bits, 0x3D, give D83D and the lower ten,
            // 0x200, give DE00.
            cp -= 0x10000;
            units += static_cast<char16_t>(0xD800 + (cp >> 10));
            units += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            units += static_cast<char16_t>(cp);
        }
    }
    return units;
}

void appendHexEscape(std::string& out, char16_t unit) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned>(unit));
    out += buffer;
}

// Decodes the whole text before appending, so invalid UTF-8 throws with nothing added to the
// output.
void writeString(std::string& out, const std::string& value) {
    const std::u16string units = utf16Units(value);
    out += '"';
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char16_t unit = units[i];
        switch (unit) {
            // Each continue belongs to the for loop, so a unit with a short escape skips the
            // general handling below.
            case u'"': out += "\\\""; continue;
            case u'\\': out += "\\\\"; continue;
            case 0x08: out += "\\b"; continue;
            case 0x09: out += "\\t"; continue;
            case 0x0A: out += "\\n"; continue;
            case 0x0C: out += "\\f"; continue;
            case 0x0D: out += "\\r"; continue;
            default: break;
        }
        if (unit < 0x20) {
            appendHexEscape(out, unit);
        } else if (isHighSurrogate(unit) && i + 1 < units.size() && isLowSurrogate(units[i + 1])) {
            // Joins the pair into one four-byte character, even when the source held its halves as
            // two three-byte forms.
            appendUtf8(out, 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(units[i + 1]) - 0xDC00));
            ++i;
        } else if (isHighSurrogate(unit) || isLowSurrogate(unit)) {
            appendHexEscape(out, unit);
        } else {
            appendUtf8(out, unit);
        }
    }
    out += '"';
}

void writeValue(std::string& out, const Json& value) {
    switch (value.type()) {
        case Json::value_t::null: out += "null"; return;
        case Json::value_t::boolean: out += value.get<bool>() ? "true" : "false"; return;
        case Json::value_t::number_integer: out += std::to_string(value.get<std::int64_t>()); return;
        case Json::value_t::number_unsigned: out += std::to_string(value.get<std::uint64_t>()); return;
        case Json::value_t::number_float: out += JsonText::realText(value.get<double>()); return;
        case Json::value_t::string: writeString(out, value.get_ref<const std::string&>()); return;
        case Json::value_t::array: {
            out += '[';
            bool first = true;
            for (const Json& item : value) {
                if (!first) out += ',';
                first = false;
                writeValue(out, item);
            }
            out += ']';
            return;
        }
        case Json::value_t::object: {
            out += '{';
            bool first = true;
            for (const auto& [key, item] : value.items()) {
                if (!first) out += ',';
                first = false;
                writeString(out, key);
                out += ':';
                writeValue(out, item);
            }
            out += '}';
            return;
        }
        // These two kinds leave the switch and reach the throw; the other kinds return from their
        // own case.
        case Json::value_t::binary:
        case Json::value_t::discarded: break;
    }
    throw JsonEncodeException("A value has no JSON form");
}

}  // namespace

std::string JsonText::write(const Json& value) {
    std::string out;
    writeValue(out, value);
    return out;
}

Json JsonText::text(const QString& text) {
    std::string out;
    out.reserve(static_cast<std::size_t>(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text.at(i).unicode();
        if (isHighSurrogate(unit) && i + 1 < text.size() && isLowSurrogate(text.at(i + 1).unicode())) {
            appendUtf8(out, 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(text.at(i + 1).unicode()) - 0xDC00));
            ++i;
        } else {
            // An unpaired surrogate lands here too and keeps its value as three bytes.
            appendUtf8(out, unit);
        }
    }
    return Json(std::move(out));
}

Json JsonText::withSortedKeys(const Json& map) {
    if (!map.is_object()) throw JsonEncodeException("A snapshot must be a map");
    // Each key is decoded once, not at every comparison, and the pointers into the map put off
    // copying values until the order is known.
    std::vector<std::pair<std::u16string, const Json::object_t::value_type*>> entries;
    entries.reserve(map.size());
    for (const auto& entry : map.get_ref<const Json::object_t&>()) entries.emplace_back(utf16Units(entry.first), &entry);
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    Json sorted = Json::object();
    // An ordered map appends a new key at its end, so inserting in sorted order is what fixes the
    // iteration order.
    for (const auto& [units, entry] : entries) sorted[entry->first] = entry->second;
    return sorted;
}

bool JsonText::utf16Less(std::string_view a, std::string_view b) { return utf16Units(a) < utf16Units(b); }

std::string JsonText::realText(double value) {
    if (!std::isfinite(value)) throw JsonEncodeException("A real that is not finite has no JSON form");
    // Negative zero equals 0 as well, so only the sign bit tells the two apart.
    if (value == 0) return std::signbit(value) ? "-0.0" : "0.0";
    // Shortest round-trip digits, taken from the scientific form "d.ddde±x".
    char buffer[64];
    // The sign is left out here and put back when the output starts, so the digits hold no minus.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific);
    const std::string_view scientific(buffer, static_cast<std::size_t>(result.ptr - buffer));
    const auto e = scientific.find('e');
    std::string digits;
    for (char c : scientific.substr(0, e)) {
        if (c != '.') digits += c;
    }
    int exponent = 0;
    // from_chars accepts a minus but no plus, so a plus is stepped over.
    std::from_chars(scientific.data() + e + (scientific[e + 1] == '+' ? 2 : 1), scientific.data() + scientific.size(), exponent);
    // value = 0.digits × 10^n, as ECMAScript's number-to-text rule counts it.
    const int k = static_cast<int>(digits.size());
    // For 1234.5 the scientific form is 1.2345e+03, so the digits are 12345, k is 5 and n is 4.
    const int n = exponent + 1;
    std::string out = value < 0 ? "-" : "";
    if (k <= n && n <= 21) {
        // 1500 has digits 15 and n 4, giving 1500.0; 1e20 has n 21 and is the last power of ten
        // written out.
        out += digits + std::string(static_cast<std::size_t>(n - k), '0') + ".0";
    } else if (0 < n && n <= 21) {
        out += digits.substr(0, static_cast<std::size_t>(n)) + '.' + digits.substr(static_cast<std::size_t>(n));
    } else if (-6 < n && n <= 0) {
        // 0.00015 has digits 15 and n -3, so three zeros go between the point and the digits.
        out += "0." + std::string(static_cast<std::size_t>(-n), '0') + digits;
    } else {
        out += digits.substr(0, 1);
        if (k > 1) out += '.' + digits.substr(1);
        out += 'e';
        // n is above 21 or at most -6 here, so n - 1 is never zero: 1e21 gives 1e+21 and 1e-7
        // gives 1e-7.
        out += n - 1 > 0 ? "+" : "-";
        out += std::to_string(std::abs(n - 1));
    }
    return out;
}
