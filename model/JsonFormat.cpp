// The JSON model of a symbol as text.
#include "ModelJson.h"

#include <algorithm>
#include <string_view>
#include <type_traits>
#include <vector>

namespace tarvex::lib {

using nlohmann::json;

namespace {

// Reading order of the model's keys; keys not listed follow in name order.
constexpr std::string_view kKeyOrder[] = {
    "cell",
    "boundingBox",
    "indexedBitNaming",
    "blockType",
    "type",
    "name",
    "value",
    "fileForm",
    "kind",
    "left",
    "right",
    "order",
    "bitSuffix",
    "pinType",
    "filePinType",
    "pinTypeDisplay",
    "side",
    "hotSpot",
    "end",
    "lineStyle",
    "catalogue",
    "number",
    "arguments",
    "text",
    "x1",
    "y1",
    "x2",
    "y2",
    "points",
    "center",
    "radii",
    "angles",
    "x",
    "y",
    "box",
    "height",
    "nameLocation",
    "rotation",
    "justification",
    "visibility",
    "labelVisibility",
    "pinLowFlag",
    "color",
    "anchorOffset",
    "style",
    "fileStyle",
    "width",
    "parameter",
    "displayed",
    "display",
    "properties",
    "graphics",
    "ports",
    "messages",
    "seq",
};

// A recursive writer turns a model value into indented text, gathered in one string: scalars and
// short arrays on one line, other containers with a member per line, two blanks deeper at each
// level. Both formatJson overloads start it at indent 0 and end the text with a line feed. The
// type of the value decides the key order: a plain json is sorted by rankOf, an ordered_json is
// not. rankOf gives a key's place in the table, and an unlisted key the table's length, which puts
// it after every listed one.
std::size_t rankOf(const std::string& key) {
    const auto* found = std::find(std::begin(kKeyOrder), std::end(kKeyOrder), key);
    return static_cast<std::size_t>(found - std::begin(kKeyOrder));
}

template <class Json> bool isFlat(const Json& value) {
    // An empty array counts as flat, since all_of holds for no elements; an object never does, not
    // even an empty one.
    return !value.is_structured() ||
           (value.is_array() && std::all_of(value.begin(), value.end(),
                                            [](const Json& v) { return !v.is_structured(); }));
}

// Arrays of scalars, and arrays of such arrays (point lists), stay on one line.
template <class Json> bool isInline(const Json& value) {
    // Looks two levels down: [[0, 1], [2, 3]] is inline, while [[[0]]] and an array holding an
    // object are not.
    return value.is_array() &&
           std::all_of(value.begin(), value.end(), [](const Json& v) { return isFlat(v); });
}

// Keys of a plain json object are put in reading order; an ordered_json
// keeps the order it has.
template <class Json> void write(const Json& value, int indent, std::string& out) {
    if (!value.is_structured()) {
        // dump quotes and escapes strings, and throws when one is not valid UTF-8.
        out += value.dump();
        return;
    }
    // Settled first, since an empty object would otherwise be split over lines with nothing
    // between its braces.
    if (value.empty()) {
        out += value.is_array() ? "[]" : "{}";
        return;
    }
    if (isInline(value)) {
        out += '[';
        bool first = true;
        for (const Json& item : value) {
            if (!first) {
                out += ", ";
            }
            first = false;
            // The items are scalars or arrays of scalars, so this call never reaches the code that
            // breaks lines, and indent has no effect.
            write(item, indent, out);
        }
        out += ']';
        return;
    }
    std::string inner(static_cast<std::size_t>(indent + 2), ' ');
    if (value.is_array()) {
        out += "[\n";
        bool first = true;
        for (const Json& item : value) {
            if (!first) {
                out += ",\n";
            }
            first = false;
            out += inner;
            write(item, indent + 2, out);
        }
    } else {
        // Pointers to the object's own keys, so that sorting moves no strings. They stay valid
        // because value is not changed here.
        std::vector<const std::string*> keys;
        for (const auto& item : value.items()) {
            keys.push_back(&item.key());
        }
        if constexpr (std::is_same_v<Json, json>) {
            std::stable_sort(keys.begin(), keys.end(),
                             [](const std::string* a, const std::string* b) {
                                 std::size_t ra = rankOf(*a), rb = rankOf(*b);
                                 // Two different keys share a rank only when neither is listed;
                                 // their names then decide, so the output is the same on each run.
                                 return ra != rb ? ra < rb : *a < *b;
                             });
        }
        out += "{\n";
        bool first = true;
        for (const std::string* key : keys) {
            if (!first) {
                out += ",\n";
            }
            first = false;
            out += inner;
            // Through the library as well, so that a quote or backslash in a key is escaped.
            out += json(*key).dump();
            out += ": ";
            write(value.at(*key), indent + 2, out);
        }
    }
    out += '\n';
    // The closing bracket lines up with the line on which the container began.
    out.append(static_cast<std::size_t>(indent), ' ');
    out += value.is_array() ? ']' : '}';
}

} // namespace

std::string formatJson(const nlohmann::ordered_json& value) {
    std::string out;
    write(value, 0, out);
    out += '\n';
    return out;
}

// For a plain json, {"type": 1, "cell": 2} prints cell first; an ordered_json with the same
// members in that order prints type first.
std::string formatJson(const json& value) {
    std::string out;
    write(value, 0, out);
    out += '\n';
    return out;
}

} // namespace tarvex::lib
