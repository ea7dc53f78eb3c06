// The record grammar of ViewLogic symbol files, in one place: each record's
// letter, line prefix, how its line is split, its fields in file order, and
// the defaults of the writer. The reader's map table and dispatch and the
// writer's record lines are built from it.
#pragma once

#include <array>
#include <cstddef>
#include <iterator>
#include <string_view>

namespace vlrecord {

/// How one record's line is read.
struct RecordSpec {
    char letter;
    /// What a line of the record begins with; the blank belongs to it.
    const char* prefix;
    /// " " to split the line into fields, "\n" to keep it whole.
    const char* delimiter;
    /// The fields after the letter, counted from 1; -1 when the line is not cut to a count.
    int fields;
    /// The last field takes the rest of the line, inner blanks included.
    bool textLast;
    /// The fields in file order, for people.
    const char* layout;
};

inline constexpr RecordSpec records[] = {
    {'V', "V ", " ", 1, false, "version"},
    {'K', "K ", "\n", -1, false, "comment (the rest of the line)"},
    {'|', "|R ", "\n", -1, false, "comment (the rest of the line)"},
    {'Y', "Y ", " ", 1, false, "block-type"},
    {'D', "D ", " ", 4, false, "x1 y1 x2 y2"},
    {'Z', "Z ", " ", 1, false, "sheet-code"},
    {'i', "i ", " ", 1, false, "next-pin-index"},
    {'l', "l ", " ", -1, false, "count x1 y1 x2 y2 ... (continued on following lines)"},
    {'Q', "Q ", " ", 3, false, "color width style"},
    {'c', "c ", " ", 3, false, "x y radius"},
    {'b', "b ", " ", 4, false, "x1 y1 x2 y2"},
    {'a', "a ", " ", 6, false, "x1 y1 x2 y2 x3 y3"},
    {'T', "T ", " ", 6, true, "x y size rotation justification text"},
    {'A', "A ", " ", 7, true, "x y size rotation justification visibility NAME=VALUE"},
    {'U', "U ", " ", 7, true, "x y size rotation justification visibility NAME=VALUE"},
    {'L', "L ", " ", 9, true, "x y size rotation justification 0 visibility low-asserted name"},
    {'P', "P ", " ", 8, false, "index hot-x hot-y end-x end-y 0 side low-asserted"},
    {'E', "E", " ", -1, false, "(end of the symbol)"},
    {'F', "F", " ", -1, false, "(no field is read)"},
};

namespace detail {
/// records' index by first byte, -1 for none: every line of a file and every
/// line the writer makes asks, so the answer is one load rather than a search.
inline constexpr auto recordIndex = [] {
    std::array<signed char, 256> index{};
    index.fill(-1);
    for (std::size_t k = 0; k < std::size(records); ++k) {
        signed char& slot = index[static_cast<unsigned char>(records[k].letter)];
        if (slot < 0) {
            slot = static_cast<signed char>(k);
        }
    }
    return index;
}();
} // namespace detail

/// The record whose lines begin with c, or null. No two prefixes share their
/// first byte, so the first byte decides.
constexpr const RecordSpec* recordFor(char c) {
    const int k = detail::recordIndex[static_cast<unsigned char>(c)];
    return k < 0 ? nullptr : &records[k];
}

namespace detail {
/// Each record's prefix with its length, measured once when compiled.
inline constexpr auto prefixes = [] {
    std::array<std::string_view, std::size(records)> views{};
    for (std::size_t k = 0; k < std::size(records); ++k) {
        views[k] = records[k].prefix;
    }
    return views;
}();
} // namespace detail

/// The prefix of record, one of records, as a view.
constexpr std::string_view prefixOf(const RecordSpec& record) {
    return detail::prefixes[static_cast<std::size_t>(&record - records)];
}

/// The most fields any record has.
inline constexpr int maxFields = 9;

// Field positions, counted from 1 after the letter, as the records lay them out.
namespace sheet {
inline constexpr int code = 1;
}
namespace attributes {
inline constexpr int color = 1, width = 2, style = 3;
}
namespace text {
inline constexpr int x = 1, y = 2, size = 3, rotation = 4, justification = 5, text = 6;
}
namespace property { // "A" and "U"
inline constexpr int x = 1, y = 2, size = 3, rotation = 4, justification = 5, visibility = 6,
                     text = 7;
}
namespace label {
inline constexpr int x = 1, y = 2, size = 3, rotation = 4, justification = 5, visibility = 7,
                     low = 8, name = 9;
}
namespace pin {
inline constexpr int index = 1, hotX = 2, hotY = 3, endX = 4, endY = 5, side = 7, low = 8;
}
namespace polyline {
inline constexpr int count = 1, firstPoint = 2;
}

// What the writer writes when the symbol does not say.
inline constexpr const char* version = "51";
inline constexpr int blockType = 0;
/// The block types the reader knows.
inline constexpr int lastBlockType = 4;
/// The "Q" values a graphic has when no "Q" line follows it.
inline constexpr int defaultColor = 2, defaultWidth = 0, defaultStyle = 0;

/// The host line style that a "Q" record's line-style code reads as, for the
/// import and for the writer. Several codes share a style, so the writer keeps
/// a file's own code where the style does not give it back.
constexpr int hostLineStyle(int code) {
    switch (code) {
    case 1:
    case 4:
    case 6:
        return 1;
    case 2:
    case 7:
        return 2;
    case 3:
        return 4;
    case 5:
        return 3;
    default:
        return 0;
    }
}

} // namespace vlrecord
