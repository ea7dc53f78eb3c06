/*
 * Generates symbol files of several kinds and sizes and lays them out in a folder as benchmark
 * inputs. The text builders depend only on their arguments, so the same numbers give the same
 * bytes in each run. The first call of inputs() or outputFolder() creates the one shared
 * OwnedInputs, which writes the files, applies the settings and imports the large symbol to derive
 * its JSON model. That folder lives until the process ends, or longer if the user chose it. A
 * failure to write or import ends the process, so no measurement runs on partial inputs.
 */
#include "BenchInputs.h"

#include "ModelJson.h"
#include "Pipeline.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

namespace tarvex::bench {

namespace fs = std::filesystem;

namespace {

/// The "P", "L" and "A" records of one pin on the left (side 2) or right (side
/// 3) edge of a box from x 40 to `width` - 40.
void pin(std::ostringstream& out, int number, bool right, int y, int width, const std::string& name,
         int pinNumber, const char* pinType, bool low = false) {
    // hot is the outer end of the pin and end the one on the box. With width 110, a right pin runs
    // from x 110 to 70 and a left one from 0 to 40; left pins do not use width.
    const int hot = right ? width : 0;
    const int end = right ? width - 40 : 40;
    out << "P " << number << ' ' << hot << ' ' << y << ' ' << end << ' ' << y << " 0 "
        << (right ? 3 : 2) << ' ' << (low ? 1 : 0) << '\n';
    // The label sits 5 units inside the box: x 65 for that right pin, 45 for a left one.
    out << "L " << (right ? end - 5 : end + 5) << ' ' << y << " 8 0 " << (right ? 7 : 1) << " 0 1 "
        << (low ? 1 : 0) << ' ' << name << '\n';
    // A pinNumber of 0 or less leaves the number record out, and a null pinType does the same for
    // the type record below.
    if (pinNumber > 0) {
        out << "A " << (right ? hot - 20 : hot + 20) << ' ' << y + 2 << " 6 0 " << (right ? 7 : 1)
            << " 1 #=" << pinNumber << '\n';
    }
    if (pinType != nullptr) {
        out << "A " << (right ? hot - 20 : hot + 20) << ' ' << y - 8 << " 6 0 " << (right ? 7 : 1)
            << " 0 PINTYPE=" << pinType << '\n';
    }
}

void header(std::ostringstream& out, const std::string& name, int pins, int left, int top,
            int right, int bottom) {
    // The count goes in twice: 3 pins give "K 1003" and "i 3".
    out << "V 51\nK " << 1000 + pins << ' ' << name << "\n|R 0:16_9-24-07\nY 1\nD " << left << ' '
        << top << ' ' << right << ' ' << bottom << "\nZ 0\ni " << pins << '\n';
}

// These tables are indexed with k % 6, so each must keep six entries unless the index changes with
// it.
const char* const kGates[] = {"AND", "NAND", "OR", "NOR", "XOR", "XNOR"};
const char* const kPackages[] = {"DIP14", "SO14", "DIP16", "SO16", "TSSOP20", "PLCC28"};
const char* const kBusNames[] = {"D", "A", "Q", "DATA", "ADDR", "B"};

// k = 9 gives NOR2_9: 9 % 6 picks NOR, 2 + 9 % 3 makes 2 inputs and the height is 60. The pin
// numbers are shifted by (9 % 4) * 3 = 3, so A and B get 4 and 5 and the output Y gets 6.
std::string gate(int k) {
    std::ostringstream out;
    const int inputs = 2 + k % 3;
    const std::string gateName = kGates[k % 6];
    const std::string name = gateName + std::to_string(inputs) + "_" + std::to_string(k);
    const int height = 20 * inputs + 20;
    header(out, name, inputs + 1, 0, 0, 110, height);
    out << "U 20 " << height + 18 << " 8 0 1 3 REF=U?\nU 20 -12 8 0 1 0 CLASS=IC\n"
        << "U 0 -24 6 0 1 0 SIGNAL=GND;7\nU 0 -34 6 0 1 0 SIGNAL=VCC;14\n"
        << "U 0 -44 6 0 1 0 PKG_TYPE=" << kPackages[k % 6] << '\n';
    for (int i = 0; i < inputs; ++i) {
        pin(out, i + 1, false, 20 * i + 20, 110, std::string(1, static_cast<char>('A' + i)),
            i + 1 + (k % 4) * 3, "IN");
    }
    // NAND and NOR are known by their first letter; XNOR begins with X and has to be named. The
    // flag marks the output as low and draws the small circle in front of it.
    const bool inverted = gateName[0] == 'N' || gateName == "XNOR";
    pin(out, inputs + 1, true, height / 2, 110, "Y", inputs + 1 + (k % 4) * 3, "OUT", inverted);
    out << "l 2 40 0 40 " << height << "\nl 2 40 " << height << " 60 " << height
        << "\nl 2 40 0 60 0\n";
    out << "a 60 " << height << ' ' << 80 << ' ' << height / 2 << " 60 0\n";
    if (inverted) {
        out << "Q 3 1 0\nc 74 " << height / 2 << " 4\n";
    }
    // XOR and XNOR get a second arc left of the body.
    if (gateName[0] == 'X') {
        out << "a 34 " << height << " 40 " << height / 2 << " 34 0\n";
    }
    out << "T 44 " << height + 4 << " 6 0 1 " << inputs << "-input " << gateName << "\nE\n";
    return out.str();
}

// The kind follows k % 3, the value k % 6 and the package whether k is odd. k = 2 gives I_2 of
// class IND with the value 100N in package 0603.
std::string passive(int k) {
    static const char* const kinds[] = {"RES", "CAP", "IND"};
    static const char* const values[] = {"10K", "4.7K", "100N", "22P", "1U", "330"};
    std::ostringstream out;
    const std::string kind = kinds[k % 3];
    const std::string name = kind.substr(0, 1) + "_" + std::to_string(k);
    header(out, name, 2, 0, 0, 100, 20);
    out << "U 30 30 8 0 1 3 REF=" << kind[0] << "?\nU 30 -12 8 0 1 1 VALUE=" << values[k % 6]
        << "\nU 30 -24 6 0 1 0 CLASS=" << kind
        << "\nU 30 -36 6 0 1 0 PKG_TYPE=" << (k % 2 ? "0805" : "0603") << '\n';
    out << "P 1 0 10 20 10 0 2 0\nA 8 12 6 0 1 1 #=1\nP 2 100 10 80 10 0 3 0\nA 88 12 6 0 7 1 "
           "#=2\n";
    // Each body starts at x 20 and ends at x 80 on y 10, where the two pins end. The number after
    // "l" is the count of points that follow, so it has to change with them.
    if (kind == "RES") {
        out << "l 8 20 10 30 10 35 16 45 4 55 16 65 4 70 10 80 10\n";
    } else if (kind == "CAP") {
        out << "l 2 20 10 46 10\nl 2 46 0 46 20\nl 2 54 0 54 20\nl 2 54 10 80 10\n";
    } else {
        out << "a 20 10 30 20 40 10\na 40 10 50 20 60 10\na 60 10 70 20 80 10\n";
    }
    out << "E\n";
    return out.str();
}

// Between 2 and 25 pins, all on the left edge and numbered from 1. k = 4 gives CONN6_4 with 6 pins
// and a height of 140.
std::string connector(int k) {
    std::ostringstream out;
    const int pins = 2 + k % 24;
    const std::string name = "CONN" + std::to_string(pins) + "_" + std::to_string(k);
    const int height = 20 * pins + 20;
    header(out, name, pins, 0, 0, 60, height);
    out << "U 10 " << height + 10 << " 8 0 1 3 REF=J?\nU 10 -12 8 0 1 0 CLASS=CONN\n"
        << "U 10 -24 6 0 1 0 DESCRIPTION=header, " << pins << " ways, 2.54 mm pitch\n";
    out << "b 20 0 60 " << height << '\n';
    for (int i = 0; i < pins; ++i) {
        pin(out, i + 1, false, 20 * i + 20, 100, std::to_string(i + 1), i + 1, "PAS");
    }
    out << "E\n";
    return out.str();
}

std::string transistor(int k) {
    std::ostringstream out;
    const bool npn = k % 2 == 0;
    const std::string name = std::string(npn ? "NPN" : "PNP") + "_" + std::to_string(k);
    header(out, name, 3, 0, 0, 80, 80);
    out << "U 50 90 8 0 1 3 REF=Q?\nU 50 -12 8 0 1 1 PART=" << (npn ? "2N3904" : "2N3906")
        << "\nU 50 -24 6 0 1 0 CLASS=TRANSISTOR\n";
    // Written out in full because pin() knows only the left and right edges, while C comes in from
    // y 80 and E from y 0. The records run B, C, E but carry the pin numbers 2, 3 and 1.
    out << "P 1 0 40 30 40 0 2 0\nL 20 44 6 0 1 0 0 0 B\nA 10 42 6 0 1 1 #=2\n"
        << "P 2 60 80 60 60 0 0 0\nL 64 70 6 0 1 0 0 0 C\nA 62 74 6 0 1 1 #=3\n"
        << "P 3 60 0 60 20 0 1 0\nL 64 10 6 0 1 0 0 0 E\nA 62 6 6 0 1 1 #=1\n";
    out << "l 2 30 20 30 60\nl 2 30 48 60 60\nl 2 30 32 60 20\n";
    // The arrow head is a closed outline: its fourth point repeats the first.
    out << (npn ? "l 4 52 22 60 20 56 28 52 22\n" : "l 4 34 34 30 32 38 28 34 34\n");
    out << "c 45 40 25\nE\n";
    return out.str();
}

// k = 6 gives perSide 10: the inputs D0 to D7 at y 20 to 160, then OE at 180 and CLK at 200. As 6
// % 3 is 0, the outputs are a single bus pin Q[7:0]; k = 7 would give separate pins Q0 to Q8.
std::string boxedPart(int k) {
    std::ostringstream out;
    const int perSide = 4 + k % 21;
    const std::string name = "IC" + std::to_string(k);
    const int height = 20 * perSide + 20;
    header(out, name, 2 * perSide, 0, 0, 200, height);
    const std::string bus = kBusNames[k % 6];
    out << "U 60 " << height + 16 << " 8 0 1 3 REF=U?\nU 60 " << height + 4
        << " 8 0 1 3 PART=" << name
        << "\nU 20 -12 8 0 1 0 CLASS=IC\nU 20 -24 6 0 1 0 PKG_TYPE=" << kPackages[k % 6]
        << "\nU 20 -36 6 0 1 0 VECTOR=" << bus << ";0;" << perSide - 3 << '\n';
    out << "b 40 0 160 " << height << '\n';
    // Serves as record number and as pin number, so it must go up after each pin, or two pins
    // would share one.
    int number = 1;
    for (int i = 0; i < perSide - 2; ++i) {
        pin(out, number, false, 20 * i + 20, 200, bus + std::to_string(i), number, "IN");
        ++number;
    }
    pin(out, number, false, height - 40, 200, "OE", number, "IN", true);
    ++number;
    pin(out, number, false, height - 20, 200, "CLK", number, "CLK");
    ++number;
    // One record stands for perSide - 2 outputs and lists a pin number for each, such as
    // [40:41:42]. Starting at 40 keeps them apart from the single numbers, which end at perSide +
    // 2 in this branch.
    if (k % 3 == 0) {
        out << "P " << number << " 200 20 160 20 0 3 0\nL 155 20 8 0 7 0 1 0 Q[" << perSide - 3
            << ":0]\nA 180 22 6 0 7 1 #=[";
        for (int i = 0; i < perSide - 2; ++i) {
            out << (i ? ":" : "") << 40 + i;
        }
        out << "]\n";
        ++number;
    } else {
        for (int i = 0; i < perSide - 2; ++i) {
            pin(out, number, true, 20 * i + 20, 200, "Q" + std::to_string(i), number, "TRI");
            ++number;
        }
    }
    pin(out, number, true, height - 20, 200, "RESET", number, "IN", true);
    out << "T 60 " << height / 2 << " 8 0 5 " << name << "\nE\n";
    return out.str();
}

void writeFile(const fs::path& path, const std::string& text, FileSet& set) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << text;
    // Closed before the test, since an error in writing the buffered rest shows only then.
    out.close();
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::exit(1);
    }
    set.files.push_back(path.string());
    // Counts the text rather than the file; the binary mode above keeps the two equal.
    set.bytes += static_cast<std::int64_t>(text.size());
}

} // namespace

// Each pin has a row of its own, 20 units high, and brings along a mix of graphics chosen by k
// modulo 2, 3, 4, 7 and 10. k = 0 gets a low IN pin on the left, a line, a Q record, an arc, a
// text and a 24-point line; k = 1 gets an untyped pin on the right, a line, two circles and a
// text.
std::string largeSymbolText(int pins) {
    std::ostringstream out;
    const int height = 20 * pins + 40;
    header(out, "LARGE", pins, 0, 0, 400, height);
    out << "U 10 " << height + 10 << " 8 0 1 3 REF=U?\n";
    out << "U 10 " << height + 20 << " 8 0 1 0 DESCRIPTION=a generated part for measuring\n";
    out << "b 40 0 360 " << height << '\n';
    for (int k = 0; k < pins; ++k) {
        const int y = 20 * k + 20;
        // 37 and 300 have no common factor, so x runs through 300 different places between 40 and
        // 339 before it repeats: 40, 77, 114 and so on.
        const int x = 40 + (k * 37) % 300;
        const bool right = k % 2 == 1;
        pin(out, k + 1, right, y, 400, "P" + std::to_string(k), k + 1, k % 3 == 0 ? "IN" : nullptr,
            k % 7 == 0);
        out << "l 2 " << x << ' ' << y << ' ' << x + 20 << ' ' << y + 10 << '\n';
        if (k % 4 == 0) {
            out << "Q 3 0 1\n";
        }
        if (k % 2 == 0) {
            out << "a " << x << ' ' << y << ' ' << x + 5 << ' ' << y + 5 << ' ' << x + 10 << ' '
                << y << '\n';
        } else {
            out << "c " << x + 15 << ' ' << y << " 4\n";
        }
        out << "T " << x << ' ' << y + 4 << " 6 " << k % 4 << ' ' << 1 + k % 9 << " NOTE " << k
            << '\n';
        if (k % 4 == 1) {
            out << "c " << x + 25 << ' ' << y << " 3\n";
        }
        if (k % 10 == 0) {
            // Written as the point count and used as the loop bound, so the record cannot disagree
            // with itself.
            constexpr int points = 24;
            out << "l " << points;
            for (int p = 0; p < points; ++p) {
                out << ' ' << x + 5 * p << ' ' << y + (p % 2) * 5;
            }
            out << '\n';
        }
    }
    out << "E\n";
    return out.str();
}

// Out of eight symbols in a row, two are gates, two passives, one a connector, one a transistor
// and two boxed parts. k must not be negative, because its remainders index the tables. It ends
// the name of each part, which keeps the names distinct.
std::string librarySymbolText(int k) {
    switch (k % 8) {
    case 0:
    case 1:
        return gate(k);
    case 2:
    case 3:
        return passive(k);
    case 4:
        return connector(k);
    case 5:
        return transistor(k);
    default:
        return boxedPart(k);
    }
}

// Few records that stand for many signals: 2 pins of width 8 give B0[7:0] and B1[7:0], 16 signals
// in all. The pins carry no number records.
std::string busSymbolText(int pins, int width) {
    std::ostringstream out;
    header(out, "BUSES", pins, 0, 0, 200, 20 * pins + 20);
    for (int k = 0; k < pins; ++k) {
        const int y = 20 * k + 20;
        out << "P " << k + 1 << " 0 " << y << " 40 " << y << " 0 2 0\nL 45 " << y
            << " 8 0 1 0 1 0 B" << k << '[' << width - 1 << ":0]\n";
    }
    out << "E\n";
    return out.str();
}

// The pins share the name GND and differ in number, side and position, so the name alone cannot
// tell them apart.
std::string sameNameSymbolText(int pins) {
    std::ostringstream out;
    header(out, "SUPPLY", pins, 0, 0, 200, 20 * pins + 20);
    out << "U 10 " << 20 * pins + 30 << " 8 0 1 3 REF=U?\n";
    for (int k = 0; k < pins; ++k) {
        pin(out, k + 1, k % 2 == 1, 20 * k + 20, 200, "GND", k + 1, "GND");
    }
    out << "E\n";
    return out.str();
}

namespace {

struct OwnedInputs : Inputs {
    OwnedInputs() {
        // TARVEX_BENCH_INPUTS keeps the inputs in a folder of one's choice, for profiling.
        if (const char* keep = std::getenv("TARVEX_BENCH_INPUTS"); keep != nullptr && *keep != 0) {
            // Whatever the chosen folder held is deleted first, so that files of an earlier run do
            // not mix with the new ones. It must not be a folder with anything worth keeping.
            root = keep;
            kept = true;
            fs::remove_all(root);
            fs::create_directories(root);
        } else {
            // A string of its own, because mkdtemp writes the chosen name into it.
            std::string pattern = (fs::temp_directory_path() / "tarvex-bench-XXXXXX").string();
            if (mkdtemp(pattern.data()) == nullptr) {
                std::perror("mkdtemp");
                std::exit(1);
            }
            root = pattern;
        }
        writeFile(root / "large.1", largeSymbolText(kLargePins), large);
        libraryDir = root / "lib";
        // Spreads the symbols over 20 folders: number 23 becomes lib/family3/part23.1.
        for (int k = 0; k < kLibrarySymbols; ++k) {
            writeFile(libraryDir / ("family" + std::to_string(k % 20)) /
                          ("part" + std::to_string(k) + ".1"),
                      librarySymbolText(k), library);
        }
        writeFile(root / "bus.1", busSymbolText(kBusPins, kBusWidth), bus);
        writeFile(root / "same.1", sameNameSymbolText(kSameNamePins), sameName);
        writeFile(root / "tiny.1", passive(2), tiny);

        std::string error;
        // Has to come before the import, which follows these settings.
        if (!tarvex::lib::applySettings("", error)) {
            std::fprintf(stderr, "settings: %s\n", error.c_str());
            std::exit(1);
        }
        tarvex::lib::LoadedSymbol symbol;
        if (!tarvex::lib::importSymbol(large.files[0], {}, symbol, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            std::exit(1);
        }
        // Made from the import of large.1, so both files describe the same symbol and can be
        // compared in a measurement.
        writeFile(root / "large.json", tarvex::lib::modelJsonText(symbol), largeJson);
    }
    ~OwnedInputs() {
        // With an error code, a failed removal does not throw out of the destructor. The output
        // folders lie under root and go with it.
        std::error_code ec;
        if (!kept)
            fs::remove_all(root, ec);
    }
    bool kept = false;
};

OwnedInputs& owned() {
    // Built on the first call, once even with several threads, and destroyed at normal exit, which
    // removes the folder.
    static OwnedInputs in;
    return in;
}

} // namespace

const Inputs& inputs() {
    return owned();
}

// Empties the folder on each call, so results of an earlier round under the same name are gone.
// Callers that need both at once must use different names.
fs::path outputFolder(const std::string& name) {
    fs::path dir = owned().root / "out" / name;
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::create_directories(dir);
    return dir;
}

} // namespace tarvex::bench
