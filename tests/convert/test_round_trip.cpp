// What a conversion keeps: a symbol read from a file comes back as the file
// had it, and the converted file imports as the same model.
#include "CliTestSupport.h"
#include "ModelJson.h"
#include "Pipeline.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace tarvex::lib;
using nlohmann::json;

namespace {

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

class RoundTrip : public ::testing::Test {
  protected:
    void SetUp() override { useSettings(""); }

    /// Replaces the settings by the built-in ones with the given visibility
    /// texts (empty: as built in).
    void useSettings(const std::string& pinName, const std::string& pinType = "",
                     const std::string& pinNumber = "") {
        std::string error;
        ASSERT_TRUE(applySettings("", error)) << error;
        const char* keys[] = {"PinName", "PinType", "PinNumber"};
        const std::string* values[] = {&pinName, &pinType, &pinNumber};
        for (int k = 0; k < 3; ++k) {
            if (values[k]->empty()) {
                continue;
            }
            UxStatus status;
            UxTreeNode* node = nullptr;
            std::string path = std::string("KXJ/Export/ViewLogic/Visibility/") + keys[k];
            ASSERT_TRUE(UxObjFind::findObj(path.c_str(), node, &status, false));
            node->setNodeValue(values[k]->c_str());
        }
    }

    /// Imports the symbol file at path.
    static LoadedSymbol load(const std::string& path) {
        LoadedSymbol symbol;
        std::string error;
        EXPECT_TRUE(importSymbol(path, {}, symbol, error)) << error;
        return symbol;
    }

    /// The model of the file at path, without the import's messages.
    static json modelOf(const std::string& path) {
        json model = symbolToJson(load(path));
        model.erase("messages");
        return model;
    }

    /// Converts the symbol file text (named name) and gives the result;
    /// messages, when given, receives the import's warnings.
    std::string convert(const std::string& text, const std::string& name = "part.1",
                        std::vector<std::string>* messages = nullptr) {
        std::string path = dir_.file("in/" + name);
        clitest::writeFile(path, text);
        LoadedSymbol symbol = load(path);
        if (symbol.symbol == nullptr) {
            return "";
        }
        if (messages != nullptr) {
            for (const auto& m : symbol.status->messages()) {
                std::string line = m->getNumber().str() + " @" + std::to_string(m->getLine());
                for (int k = 0; k < m->getArgumentCount(); ++k) {
                    line += " " + m->getArgument(k).str();
                }
                messages->push_back(line);
            }
        }
        return exportSymbol(*symbol.symbol, nullptr, *symbol.status);
    }

    /// Writes text as the file name in a folder of its own (round n), so that
    /// the cell name stays the same from one conversion to the next.
    std::string place(const std::string& text, const std::string& name, int round) {
        std::string path = dir_.file(std::to_string(round) + "/" + name);
        clitest::writeFile(path, text);
        return path;
    }

    clitest::SettingsGuard guard_;
    clitest::TempDir dir_;
};

// Files shaped like the parts of real libraries: logic parts with power-pin
// declarations and multi-part pin numbers, a connector with hidden labels, a
// ground symbol, a transistor with pins on three sides, a title block with
// texts in every rotation, a buffer with open-collector and power pins, a bus
// part whose vector declarations name the bits D0 to D3.
const char* const kRealFiles[] = {"hc00.1",  "conn6.1",  "gnd.1", "npn.1",
                                  "title.1", "buffer.1", "bus.1"};

TEST_F(RoundTrip, AConvertedFileImportsAsTheSameModel) {
    for (const char* name : kRealFiles) {
        SCOPED_TRACE(name);
        std::string original = clitest::fixture(name);
        std::string first = convert(clitest::readFile(original), name);
        std::string converted = place(first, name, 1);
        EXPECT_EQ(modelOf(converted).dump(1), modelOf(original).dump(1));
        std::string second = convert(first, name);
        EXPECT_EQ(second, first);
    }
}

// Every text the import moves for the host's anchor comes back where the file
// had it: comment texts, body properties, pin labels and pin attributes on
// each side of the symbol, in every rotation code.
TEST_F(RoundTrip, EveryTextComesBackAtItsPlaceInEveryRotation) {
    std::string file = "V 51\nK 1 rot\nY 1\nD 0 0 200 200\n";
    int pin = 0;
    for (int rotation = 0; rotation <= 7; ++rotation) {
        std::string r = std::to_string(rotation);
        file += "T 10 " + std::to_string(20 + 10 * rotation) + " 8 " + r + " 3 NOTE " + r + "\n";
        file += "U 100 " + std::to_string(20 + 10 * rotation) + " 10 " + r + " 3 3 TAG" + r + "=V" +
                r + "\n";
    }
    // One pin per side and rotation; hot spots on the edges of the box.
    const int hot[4][4] = {{0, 200, 0, 190}, {0, 0, 0, 10}, {0, 0, 10, 0}, {200, 0, 190, 0}};
    for (int side = 0; side < 4; ++side) {
        for (int rotation = 0; rotation <= 7; ++rotation) {
            ++pin;
            const int along = 20 * rotation;
            const bool vertical = side < 2;
            int hx = hot[side][0] + (vertical ? along : 0),
                hy = hot[side][1] + (vertical ? 0 : along);
            int ex = hot[side][2] + (vertical ? along : 0),
                ey = hot[side][3] + (vertical ? 0 : along);
            std::string r = std::to_string(rotation), n = std::to_string(pin);
            std::string at = std::to_string(ex + 2) + " " + std::to_string(ey + 3);
            file += "P " + n + " " + std::to_string(hx) + " " + std::to_string(hy) + " " +
                    std::to_string(ex) + " " + std::to_string(ey) + " 0 " + std::to_string(side) +
                    " 0\n";
            file += "L " + at + " 8 " + r + " 3 0 1 0 S" + std::to_string(side) + "R" + r + "\n";
            file += "A " + at + " 8 " + r + " 3 0 PINTYPE=ANALOG\n";
            file += "A " + std::to_string(ex - 4) + " " + std::to_string(ey - 5) + " 8 " + r +
                    " 9 3 #=" + n + "\n";
        }
    }
    file += "E\n";

    std::string converted = convert(file, "rot.1");
    auto written = linesOf(converted);
    std::set<std::string> lines(written.begin(), written.end());
    for (const std::string& line : linesOf(file)) {
        if (line.size() > 1 && std::string("TUPLA").find(line[0]) != std::string::npos) {
            EXPECT_EQ(lines.count(line), 1u) << line;
        }
    }
    std::string original = place(file, "rot.1", 1);
    EXPECT_EQ(modelOf(place(converted, "rot.1", 2)).dump(1), modelOf(original).dump(1));
}

TEST_F(RoundTrip, BlockTypeComesBack) {
    struct Case {
        const char* record; // "" for a file without one
        const char* written;
        int warnings;
    };
    const Case cases[] = {
        {"Y 0\n", "Y 0", 0}, {"Y 1\n", "Y 1", 0}, {"Y 2\n", "Y 2", 0}, {"Y 3\n", "Y 3", 0},
        {"Y 4\n", "Y 4", 0}, {"", "Y 0", 0},      {"Y 7\n", "Y 0", 1}, // unsupported, reported
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        std::vector<std::string> messages;
        auto lines = linesOf(
            convert(std::string("V 51\n") + c.record + "D 0 0 10 10\nE\n", "part.1", &messages));
        ASSERT_GE(lines.size(), 5u);
        EXPECT_EQ(lines[4], c.written);
        EXPECT_EQ(messages.size(), static_cast<std::size_t>(c.warnings));
    }
}

// Power-pin and no-connect declarations go back in their own form, one record
// per declaration, in their order; a value changed in the model goes in the
// host's form, since the file's form would no longer say the same.
TEST_F(RoundTrip, DeclarationsComeBackInTheirFileForm) {
    const std::string file = "V 51\nY 1\nD 0 0 10 10\n"
                             "U 0 -50 10 0 3 0 SIGNAL=VDD;14\n"
                             "U 0 -60 10 0 3 0 SIGNAL=GND;7\n"
                             "U 0 -70 10 0 3 0 signal=VCC;1;5\n"
                             "U 0 -80 10 0 3 0 NC=5,6\n"
                             "U 0 -90 10 0 3 0 CLASS=R\n"
                             "U 0 -100 10 0 3 0 SIGNAL=GND\n"
                             "E\n";
    std::string converted = convert(file);
    EXPECT_NE(converted.find("U 0 -50 10 0 3 0 SIGNAL=VDD;14\nQ 2 0 0\n"
                             "U 0 -60 10 0 3 0 SIGNAL=GND;7\nQ 2 0 0\n"
                             "U 0 -70 10 0 3 0 signal=VCC;1;5\nQ 2 0 0\n"
                             "U 0 -80 10 0 3 0 NC=5,6\nQ 2 0 0\n"
                             "U 0 -90 10 0 3 0 CLASS=R\nQ 2 0 0\n"
                             "U 0 -100 10 0 3 0 SIGNAL=GND\n"),
              std::string::npos)
        << converted;

    std::string path = dir_.file("in/part.1");
    json model = symbolToJson(load(path));
    for (json& property : model["properties"]) {
        if (property["name"] == "POWER_PINS_1") {
            property["value"] = "(GND:7,8)";
        } else if (property["name"] == "CLASS") {
            property["value"] = "CAP"; // R is not one of CAP's texts
        }
    }
    LoadedSymbol edited;
    std::string error;
    ASSERT_TRUE(symbolFromJson(model, edited, error)) << error;
    std::string text = exportSymbol(*edited.symbol, nullptr, *edited.status);
    EXPECT_NE(text.find("U 0 -50 10 0 3 0 SIGNAL=VDD;14\n"), std::string::npos) << text;
    EXPECT_NE(text.find("U 0 -60 10 0 3 0 POWER_PINS_1=(GND:7,8)\n"), std::string::npos) << text;
    EXPECT_NE(text.find("U 0 -90 10 0 3 0 CLASS=CAP\n"), std::string::npos) << text;
}

// The classes and pin types of real libraries are known to the built-in
// tables and keep their texts; one that no table lists keeps its text too,
// with a warning that names the line.
TEST_F(RoundTrip, ClassesAndPinTypesKeepTheirTexts) {
    struct Case {
        const char* record;
        const char* warning; // "" for none
    };
    const Case cases[] = {
        {"U 0 -20 10 0 3 0 CLASS=DIODE", ""},   {"U 0 -20 10 0 3 0 CLASS=TESTPOINT", ""},
        {"U 0 -20 10 0 3 0 CLASS=MECH", ""},    {"U 0 -20 10 0 3 0 CLASS=IO", ""},
        {"U 0 -20 10 0 3 0 CLASS=NPN", ""},     {"U 0 -20 10 0 3 0 CLASS=CONN", ""},
        {"U 0 -20 10 0 3 0 CLASS=PNP", ""},     {"U 0 -20 10 0 3 0 CLASS=LAB", ""},
        {"U 0 -20 10 0 3 0 CLASS=V", ""},       {"U 0 -20 10 0 3 0 CLASS=Widget", "248 @3"},
        {"A 12 10 8 0 3 0 PINTYPE=OCL", ""},    {"A 12 10 8 0 3 0 PINTYPE=POWER", ""},
        {"A 12 10 8 0 3 0 PINTYPE=GROUND", ""}, {"A 12 10 8 0 3 0 PINTYPE=TERMINAL", ""},
        {"A 12 10 8 0 3 0 PINTYPE=I", ""},      {"A 12 10 8 0 3 0 PINTYPE=Sense", "249 @6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        const bool pinAttribute = c.record[0] == 'A';
        std::string file = "V 51\nY 1\n";
        file += pinAttribute ? "D 0 0 10 10\n" : std::string(c.record) + "\n";
        file += "P 1 0 10 10 10 0 2 0\nL 12 10 8 0 3 0 0 0 X\n";
        file += pinAttribute ? std::string(c.record) + "\n" : "";
        file += "E\n";
        std::vector<std::string> messages;
        std::string converted = convert(file, "part.1", &messages);
        EXPECT_NE(converted.find(std::string(c.record) + "\n"), std::string::npos) << converted;
        if (*c.warning == '\0') {
            EXPECT_TRUE(messages.empty()) << messages.front();
        } else {
            ASSERT_EQ(messages.size(), 1u);
            std::string text = std::string(c.record).substr(std::string(c.record).find('=') + 1);
            EXPECT_EQ(messages[0], std::string(c.warning) + " " + dir_.file("in/part.1") + " " +
                                       std::string(c.warning).substr(5) + " " + text);
        }
    }
}

// A pin keeps its label's own text while it still names the pin (letter
// case, quotes, backslashes), and its "P" and "L" low flags as the file set
// them; repeated property names go back as the file named them.
TEST_F(RoundTrip, LabelsLowFlagsAndRepeatedNamesComeBackAsWritten) {
    const std::string file = "V 51\nK 1 part\nY 1\nD 0 0 80 60\n"
                             "U 0 -20 10 0 3 0 REF=U1\n"
                             "U 0 -30 10 0 3 0 REF=U2\n"
                             "U 0 -40 10 0 3 0 REF_1=U3\n"
                             "P 1 0 50 10 50 0 2 0\nL 15 50 8 0 3 0 1 0 clk\n"
                             "P 2 0 40 10 40 0 2 0\nL 15 40 8 0 3 0 1 1 Reset\n"
                             "P 3 0 30 10 30 0 2 1\nL 15 30 8 0 3 0 1 0 OE\n"
                             "P 4 0 20 10 20 0 2 1\nL 15 20 8 0 3 0 1 1 WR\n"
                             "P 5 80 50 70 50 0 3 0\nL 65 50 8 0 9 0 1 0 it's\n"
                             "P 6 80 40 70 40 0 3 0\nL 65 40 8 0 9 0 1 0 A\\B\n"
                             "P 7 80 30 70 30 0 3 0\nL 65 30 8 0 9 0 0 0 d[3:0]\n"
                             "E\n";
    std::string converted = convert(file);
    auto written = linesOf(converted);
    std::set<std::string> lines(written.begin(), written.end());
    for (const std::string& line : linesOf(file)) {
        if (line.size() > 1 && std::string("UPL").find(line[0]) != std::string::npos) {
            EXPECT_EQ(lines.count(line), 1u) << line << "\n" << converted;
        }
    }
    std::string original = place(file, "part.1", 1);
    EXPECT_EQ(modelOf(place(converted, "part.1", 2)).dump(1), modelOf(original).dump(1));
    EXPECT_EQ(convert(converted), converted);

    // A label edited in the model so that it no longer names the pin gives
    // way to the pin's name.
    json model = symbolToJson(load(original));
    for (json& port : model["ports"]) {
        for (json& property : port["properties"]) {
            if (property["name"] == "PIN_TEXT" && property["value"] == "clk") {
                property["value"] = "clock";
            }
        }
    }
    LoadedSymbol edited;
    std::string error;
    ASSERT_TRUE(symbolFromJson(model, edited, error)) << error;
    std::string text = exportSymbol(*edited.symbol, nullptr, *edited.status);
    EXPECT_NE(text.find("L 15 50 8 0 3 0 1 0 CLK\n"), std::string::npos) << text;
}

// Vector declarations stay, and the labels they make bits of keep their text;
// without the declaration a label would no longer name the bit, and the bit
// is written in bracket form.
TEST_F(RoundTrip, VectorDeclarationsAndTheirLabelsComeBack) {
    const std::string file = "V 51\nK 1 part\nY 1\nD 0 0 80 60\n"
                             "U 0 -20 10 0 3 0 VECTOR=D;0;7\n"
                             "U 0 -30 10 0 3 0 VECTOR=A;0;1\n"
                             "P 1 0 50 10 50 0 2 0\nL 15 50 8 0 3 0 1 0 D0\n"
                             "P 2 0 40 10 40 0 2 0\nL 15 40 8 0 3 0 1 0 D05\n"
                             "P 3 0 30 10 30 0 2 0\nL 15 30 8 0 3 0 1 0 DATA3\n"
                             "P 4 0 20 10 20 0 2 1\nL 15 20 8 0 3 0 1 1 A1\n"
                             "P 5 80 50 70 50 0 3 0\nL 65 50 8 0 9 0 1 0 Q[1]\n"
                             "E\n";
    std::string converted = convert(file);
    auto written = linesOf(converted);
    std::set<std::string> lines(written.begin(), written.end());
    for (const std::string& line : linesOf(file)) {
        if (line.size() > 1 && std::string("UPL").find(line[0]) != std::string::npos) {
            EXPECT_EQ(lines.count(line), 1u) << line << "\n" << converted;
        }
    }
    std::string original = place(file, "part.1", 1);
    json before = modelOf(original);
    EXPECT_EQ(modelOf(place(converted, "part.1", 2)).dump(1), before.dump(1));
    EXPECT_EQ(convert(converted), converted);

    json model = symbolToJson(load(original));
    json& properties = model["properties"];
    for (std::size_t k = 0; k < properties.size(); ++k) {
        if (properties[k]["name"] == "VECTOR") {
            properties.erase(k);
            break;
        }
    }
    LoadedSymbol edited;
    std::string error;
    ASSERT_TRUE(symbolFromJson(model, edited, error)) << error;
    std::string text = exportSymbol(*edited.symbol, nullptr, *edited.status);
    for (const char* line : {"L 15 50 8 0 3 0 1 0 D[0]\n", "L 15 40 8 0 3 0 1 0 D[5]\n",
                             "L 15 30 8 0 3 0 1 0 DATA3\n", "L 15 20 8 0 3 0 1 1 A1\n"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line << text;
    }
}

// Every line-style code comes back, also those the host's five styles share
// (4 and 6 draw as 1, 7 as 2) or do not know; a style changed in the model is
// written as the host style's own code.
TEST_F(RoundTrip, LineStyleCodesComeBack) {
    std::string file = "V 51\nK 1 part\nY 1\nD 0 0 100 100\n";
    std::vector<std::string> drawn;
    for (int code = -1; code <= 9; ++code) {
        int y = 10 * (code + 1);
        drawn.push_back("l 2 0 " + std::to_string(y) + " 50 " + std::to_string(y) + "\nQ 3 1 " +
                        std::to_string(code) + "\n");
    }
    drawn.push_back("l 3 0 0 10 10 20 0\nQ 2 0 6\n");
    drawn.push_back("a 60 10 70 20 80 10\nQ 5 2 7\n");
    drawn.push_back("c 90 90 5\nQ 2 0 4\n");
    for (const std::string& graphic : drawn) {
        file += graphic;
    }
    file += "E\n";
    std::string converted = convert(file);
    for (const std::string& graphic : drawn) {
        EXPECT_NE(converted.find(graphic), std::string::npos) << graphic << converted;
    }
    std::string original = place(file, "part.1", 1);
    EXPECT_EQ(modelOf(place(converted, "part.1", 2)).dump(1), modelOf(original).dump(1));
    EXPECT_EQ(convert(converted), converted);

    json model = symbolToJson(load(original));
    model["graphics"][5]["style"] = 2; // was code 4, host style 1
    LoadedSymbol edited;
    std::string error;
    ASSERT_TRUE(symbolFromJson(model, edited, error)) << error;
    std::string text = exportSymbol(*edited.symbol, nullptr, *edited.status);
    EXPECT_NE(text.find("l 2 0 50 50 50\nQ 3 1 2\n"), std::string::npos) << text;
}

// A site that sets a visibility gets the fixed placement: every label with
// that visibility, every pin type and pin number at its label; "own" keeps
// each pin's own.
TEST_F(RoundTrip, SiteVisibilitiesPlaceEveryPinAlike) {
    struct Case {
        const char* pinName;
        const char* pinType;
        const char* pinNumber;
        const char* pin; // the records of conn6's pin 1
    };
    const Case cases[] = {
        {"own", "own", "own",
         "L 12 60 8 0 3 0 0 0 1\nA 12 60 8 0 3 0 PINTYPE=ANALOG\nA 5 62 8 0 9 3 #=1\n"},
        {"1", "own", "own",
         "L 12 60 8 0 3 0 1 0 1\nA 12 60 8 0 3 0 PINTYPE=ANALOG\nA 5 62 8 0 9 3 #=1\n"},
        {"-1", "own", "own",
         "L 12 60 8 0 3 0 0 0 1\nA 12 60 8 0 3 0 PINTYPE=ANALOG\nA 5 62 8 0 9 3 #=1\n"},
        {"own", "1", "0",
         "L 12 60 8 0 3 0 0 0 1\nA 12 60 9 0 3 1 PINTYPE=ANALOG\nA 12 60 9 0 3 0 #=1\n"},
        {"0", "0", "1",
         "L 12 60 8 0 3 0 0 0 1\nA 12 60 9 0 3 0 PINTYPE=ANALOG\nA 12 60 9 0 3 1 #=1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pinName) + " " + c.pinType + " " + c.pinNumber);
        useSettings(c.pinName, c.pinType, c.pinNumber);
        std::string converted = convert(clitest::readFile(clitest::fixture("conn6.1")), "conn6.1");
        EXPECT_NE(converted.find(std::string("P 1 0 60 10 60 0 2 0\n") + c.pin), std::string::npos)
            << converted;
    }
}

} // namespace
