// The message catalogue "kxj": every number the reader, the import, the
// export and the modules above them report, the arguments each carries, its
// text for people and when it is raised. Raisers name numbers by the
// constants below; the texts are filled in where messages are printed.
#pragma once

#include <string_view>

namespace kxj {

inline constexpr const char* catalogue = "kxj";

/// One message of the catalogue.
struct MessageSpec {
    const char* number;
    /// Its arguments in order, blank-separated; "path line" first for the
    /// messages that carry the place they are about.
    const char* arguments;
    /// For people, with {N} standing for argument N.
    const char* text;
    /// When it is raised, in one line.
    const char* doc;
};

inline constexpr const char* UnnamedPin = "239";
inline constexpr const char* UnsupportedBlockType = "247";
inline constexpr const char* UnlistedPackageClass = "248";
inline constexpr const char* UnlistedPinType = "249";
inline constexpr const char* NoConnectPinType = "319";
// The numbers from 900 on belong to this system's own modules.
inline constexpr const char* BusNumbersMismatch = "901";
// 960 to 969: writing KiCad symbols.
inline constexpr const char* KicadOffGrid = "960";
inline constexpr const char* KicadUnitNumbers = "961";
inline constexpr const char* KicadNameTaken = "962";
inline constexpr const char* KicadBusPins = "963";
inline constexpr const char* KicadTooManyUnits = "964";
inline constexpr const char* KicadBusNumbers = "965";

inline constexpr MessageSpec messages[] = {
    {UnnamedPin, "", "pin without a name; it is named \"pin_name\"",
     "import: a P record with no L label after it"},
    {UnsupportedBlockType, "path line",
     "unsupported block type in \"Y\" record (only 0 to 4 are known); reading goes on",
     "reader: a Y record whose type is not 0 to 4"},
    {UnlistedPackageClass, "path line class",
     "package class \"{2}\" is in no translation table; it is kept as it is",
     "import: a CLASS body property whose value no PackageClass table lists"},
    {UnlistedPinType, "path line type",
     "pin type \"{2}\" is in no translation table; it is kept as it is",
     "import: a PINTYPE attribute whose value no PackagePinType table lists"},
    {NoConnectPinType, "type", "pin named NC has pin type \"{0}\"; its pin type is set to NC",
     "import: a pin named NC whose PINTYPE is not NC"},
    {BusNumbersMismatch, "bus numbers members",
     "pin number \"{1}\" of bus {0} does not give one number per member ({2} members); it is "
     "written back as it stands",
     "export: a bus pin's #/$PN list whose count is not its member count"},
    {KicadOffGrid, "count pin point",
     "{0} pin(s) off KiCad's 1.27 mm grid, the first {1} at {2}; wires will not snap to them "
     "(try another --kicad-scale)",
     "KiCad export: pins that the scale puts off the 50 mil grid"},
    {KicadUnitNumbers, "pin numbers units",
     "pin {0} lists {1} pin numbers for a part of {2} units; units past its list get the pin "
     "without a number, numbers past the units are dropped",
     "KiCad export: a shared pin whose number list does not match the unit count"},
    {KicadNameTaken, "wanted given",
     "symbol name {0} is taken in the library; this one is named {1}",
     "KiCad export: two symbols of one library folder with the same name"},
    {KicadBusPins, "bus members",
     "bus {0} is written as {1} pins on one spot, since KiCad pins carry one signal each; a wire "
     "there joins them all",
     "KiCad export: a bus pin"},
    {KicadTooManyUnits, "units most",
     "the pin lists make {0} units; only the first {1} are written",
     "KiCad export: more units than a KiCad symbol takes"},
    {KicadBusNumbers, "bus numbers members",
     "pin number \"{1}\" of bus {0} does not give one number per member ({2} members); its KiCad "
     "pins get no numbers",
     "KiCad export: a bus pin's number list whose count is not its member count"},
};

/// The catalogue's entry for number, or null.
constexpr const MessageSpec* findMessage(std::string_view number) {
    for (const MessageSpec& entry : messages) {
        if (number == entry.number) {
            return &entry;
        }
    }
    return nullptr;
}

/// True when the message number carries the place it is about as its
/// arguments 0 (path) and 1 (line).
constexpr bool carriesPlace(std::string_view number) {
    const MessageSpec* entry = findMessage(number);
    return entry != nullptr && std::string_view(entry->arguments).starts_with("path line");
}

} // namespace kxj
