// The checks the linter knows: names, descriptions, severities.
#include "CheckList.h"

#include <array>

namespace tarvex::check {

namespace {

// Short names that keep the table rows below readable.
constexpr Severity W = Severity::Warning;
constexpr Severity N = Severity::Note;

// The position of an entry matters beyond the listing: reportSarif uses it as the rule index, and
// RecordScan keeps its counters per check in the same order. The names are plain string keys,
// repeated where findings are made, so a renamed check must be renamed there too. The array size
// follows from the entries, and a new check needs no count adjusted.
constexpr std::array kChecks{
    CheckInfo{"skipped-line", "a line the reader skips: not a record, and no polyline is open", W,
              true},
    CheckInfo{"not-a-number",
              "a field that the record reads as a number but that is not one (it reads as 0, or "
              "as its leading digits)",
              W, true},
    CheckInfo{"too-few-fields",
              "a record with fewer fields than it reads (the missing ones read as 0), or a "
              "polyline point without its y",
              W, true},
    CheckInfo{"open-polyline",
              "a polyline whose points have not all arrived when the next record starts, or at "
              "the end of the file",
              W, true},
    CheckInfo{"l-continuation",
              "a line that begins with \"l \" but is read as more points of the polyline still "
              "open before it",
              W, true},
    CheckInfo{"orphan-record",
              "a pin label or attribute with no pin before it, or a pin after the last end "
              "record: the import drops it",
              W, true},
    CheckInfo{"missing-end", "no end record \"E\": the pins never become ports", W, true},
    CheckInfo{"pin-edge",
              "a pin that neither starts on the edge of the bounding box that its side names "
              "(hot spot on the edge, end inside) nor stands out of it (end on the edge, hot "
              "spot beyond)",
              W, true},
    CheckInfo{"pin-side",
              "a pin whose side code is not 0 to 3, or whose line does not run from its hot spot "
              "into the symbol along its side's axis",
              W, true},
    CheckInfo{"off-grid", "a pin whose hot spot is off the grid (--grid N, default 10)", W, true},
    CheckInfo{"shared-hot-spot", "two pins with one hot spot", W, true},
    CheckInfo{"pin-number",
              "a pin number given twice (the numbers of power and no-connect declarations "
              "included), or a pin without a number beside pins that have one",
              W, true},
    CheckInfo{"bus-pin-number", "a bus whose pin-number list does not give one number per member",
              W, true},
    CheckInfo{"name-typo",
              "an attribute or property name one letter away from a known one (PINTYPE, "
              "REFDES, DEVICE, ...)",
              W, true},
    CheckInfo{"unknown-pin-type", "a pin type that no translation of the settings lists", W, true},
    CheckInfo{"unknown-class",
              "a package class that no translation of the settings lists (it becomes IC)", W, true},
    CheckInfo{"block-type", "a \"Y\" block type the format does not know (only 0 to 4)", W, true},
    CheckInfo{"unnamed-pin", "a pin without a name (the import names it pin_name)", W, true},
    CheckInfo{"nc-pin-type", "a pin named NC with another pin type (the import makes it NC)", W,
              true},
    CheckInfo{"missing-refdes", "a symbol without a reference designator (REFDES or REF)", W, true},
    CheckInfo{"missing-device",
              "a symbol without a device name (DEVICE, PART, PARTNAME or VALUE); off unless "
              "-W missing-device",
              W, false},
    CheckInfo{"k-name",
              "a \"K\" name that differs from the file name, after which the conversion names "
              "the cell (a note)",
              N, true},
    CheckInfo{"schematic", "a schematic sheet, not a symbol: not checked (a note)", N, true},
    CheckInfo{"import", "any other warning of the import", W, true},
};

} // namespace

// The span points into a constant table that lives as long as the program, so callers may keep it
// and have nothing to free.
std::span<const CheckInfo> allChecks() {
    return kChecks;
}

// Compares the whole name, case included, one entry after the other. The pointer leads into the
// constant table and stays valid; an unknown name gives null, which callers have to test before
// they read the severity or the default.
const CheckInfo* findCheck(const std::string& name) {
    for (const CheckInfo& info : kChecks) {
        if (name == info.name) {
            return &info;
        }
    }
    return nullptr;
}

// The order of the tests settles conflicts: a name in both sets runs, because enabled is looked at
// first. With neither set naming it, "missing-device" gives false and "pin-edge" gives true, from
// their table entries.
bool CheckOptions::runs(const std::string& name) const {
    if (enabled.count(name) > 0) {
        return true;
    }
    if (disabled.count(name) > 0) {
        return false;
    }
    // An unknown name counts as off here, but one that stands in enabled has already returned true
    // above, since the sets are not compared with the table.
    const CheckInfo* info = findCheck(name);
    return info != nullptr && info->enabledByDefault;
}

} // namespace tarvex::check
