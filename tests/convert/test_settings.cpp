// Settings files: their shape, the built-in defaults, and how a refused file is reported.
#include "CliTestSupport.h"
#include "NqUtil.h"
#include "Pipeline.h"
#include "Settings.h"
#include "UxListString.h"
#include "UxObjFind.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

using namespace tarvex::lib;
using clitest::SettingsGuard;

namespace {

const char* kPinTypes = "PropertyFile/PackagePinType/Translation/ViewLogic";
const char* kClasses = "PropertyFile/PackageClass/Translation/ViewLogic";

std::string valueAt(const char* path) {
    UxStatus status;
    UxTreeNode* node = nullptr;
    if (!UxObjFind::findObj(path, node, &status, false) || node == nullptr) {
        return "<missing>";
    }
    return node->getNodeValue()->str();
}

std::vector<std::string> childNames(const char* path) {
    UxStatus status;
    UxTreeNode* node = nullptr;
    std::vector<std::string> names;
    if (UxObjFind::findObj(path, node, &status, false) && node != nullptr) {
        for (const UxObject* child : node->children().items()) {
            names.push_back(static_cast<const UxTreeNode*>(child)->getName()->str());
        }
    }
    return names;
}

// The translation the import finds for a ViewLogic text: the first
// translation that lists it, ignoring case.
std::string importTranslation(const char* table, const std::string& text) {
    for (const std::string& translation : childNames(table)) {
        std::string path = std::string(table) + "/" + translation;
        for (const std::string& viewLogic : childNames(path.c_str())) {
            UxString a(viewLogic);
            if (a.compareNoCase(text.c_str(), false) == 0) {
                return translation;
            }
        }
    }
    return "";
}

} // namespace

TEST(CliSettings, DefaultsHoldTheValuesTheTranslatorReads) {
    SettingsGuard guard;
    std::string error;
    ASSERT_TRUE(applySettings("", error)) << error;
    EXPECT_EQ(valueAt("KXJ/Import/ViewLogic/gridratio"), "1.0");
    EXPECT_EQ(valueAt("KXJ/Export/ViewLogic/Visibility/PinName"), "own");
    EXPECT_EQ(valueAt("KXJ/Export/ViewLogic/Visibility/PinType"), "own");
    EXPECT_EQ(valueAt("KXJ/Export/ViewLogic/Visibility/PinNumber"), "own");
}

// The export writes the first ViewLogic text of a pin type's translation; the
// import must read that text back as the same pin type, or every conversion
// would change the pin types.
TEST(CliSettings, EveryHostPinTypeSurvivesExportAndImport) {
    SettingsGuard guard;
    std::string error;
    ASSERT_TRUE(applySettings("", error)) << error;
    for (int code = NqPinTypeIn; code <= NqPinTypeClk; ++code) {
        UxString name;
        NqUtil::getPinTypeText(code, &name, DomainHost);
        UxListString texts(true);
        NqUtil::getFromGlobalData(&texts, (std::string(kPinTypes) + "/" + name.str()).c_str(),
                                  false);
        ASSERT_GT(texts.getSize(), 0) << name.str() << " has no ViewLogic text";
        EXPECT_EQ(importTranslation(kPinTypes, texts.getAt(0)->str()), name.str());
    }
}

// A text listed under two translations would always go to the first one.
TEST(CliSettings, NoViewLogicTextIsListedTwice) {
    SettingsGuard guard;
    std::string error;
    ASSERT_TRUE(applySettings("", error)) << error;
    for (const char* table : {kPinTypes, kClasses}) {
        std::map<std::string, std::string> owner;
        for (const std::string& translation : childNames(table)) {
            std::string path = std::string(table) + "/" + translation;
            for (std::string text : childNames(path.c_str())) {
                for (char& c : text) {
                    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                }
                auto [it, fresh] = owner.emplace(text, translation);
                EXPECT_TRUE(fresh)
                    << table << ": " << text << " under " << it->second << " and " << translation;
            }
        }
        // FAB must translate to itself so that its PACK_IGNORE is added again.
        if (std::string(table) == kClasses) {
            EXPECT_EQ(importTranslation(table, "fab"), "FAB");
        }
    }
}

TEST(CliSettings, DocumentShapeBecomesTheTree) {
    SettingsGuard guard;
    std::string error;
    auto tree = settingsTreeFromJson(
        nlohmann::ordered_json::parse(
            R"({"Z": {"b": 2.5, "a": "x", "list": ["ONE", "two"]}, "A": {"n": -3}})"),
        error);
    ASSERT_TRUE(tree) << error;
    UxObjFind::setSettings(std::move(tree));
    // File order, not name order.
    EXPECT_EQ(childNames(""), (std::vector<std::string>{"Z", "A"}));
    EXPECT_EQ(childNames("Z"), (std::vector<std::string>{"b", "a", "list"}));
    EXPECT_EQ(valueAt("Z/b"), "2.5");
    EXPECT_EQ(valueAt("Z/a"), "x");
    EXPECT_EQ(valueAt("A/n"), "-3");
    EXPECT_EQ(childNames("Z/list"), (std::vector<std::string>{"ONE", "two"}));
}

TEST(CliSettings, RefusedShapesNameTheirPath) {
    struct Case {
        const char* document;
        const char* error;
    };
    const Case cases[] = {
        {R"([1])", "/: expected an object at the top level, found an array"},
        {R"("text")", "/: expected an object at the top level, found a text"},
        {R"({"KXJ": {"Import": null}})", "/KXJ/Import: expected a text, a number, an array of "
                                         "texts or an object, found null"},
        {R"({"KXJ": {"Import": true}})", "/KXJ/Import: expected a text, a number, an array of "
                                         "texts or an object, found true/false"},
        {R"({"T": {"IN": ["IN", 5]}})", "/T/IN/1: expected a text, found a number"},
        {R"({"T": {"IN": [["IN"]]}})", "/T/IN/0: expected a text, found an array"},
        {R"({"KXJ/Import": {}})", "/KXJ/Import: a key may not hold \"/\""},
        {R"({"A": {"": "1"}})", "/A/: empty key"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(settingsTreeFromJson(nlohmann::ordered_json::parse(c.document), error), nullptr)
            << c.document;
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.document << "\n  gave: " << error;
    }
}

TEST(CliSettings, HostileNestingIsRefusedNotFollowed) {
    std::string deep;
    for (int k = 0; k < 100000; ++k) {
        deep += "{\"a\":";
    }
    deep += "1";
    for (int k = 0; k < 100000; ++k) {
        deep += "}";
    }
    std::string error;
    EXPECT_EQ(settingsTreeFromJson(nlohmann::ordered_json::parse(deep), error), nullptr);
    EXPECT_NE(error.find("nested deeper than"), std::string::npos) << error;
}

TEST(CliSettings, AFileThatIsNotJsonIsRefusedWithLineAndColumn) {
    SettingsGuard guard;
    clitest::TempDir dir;
    std::string path = dir.file("site.json");
    clitest::writeFile(path, "{\n  \"KXJ\": {\n    \"Import\": tru\n  }\n}\n");
    std::string error;
    EXPECT_FALSE(applySettings(path, error));
    EXPECT_EQ(error.rfind(path + ":3:", 0), 0u) << error;

    EXPECT_FALSE(applySettings(dir.file("none.json"), error));
    EXPECT_EQ(error.rfind(dir.file("none.json") + ": cannot open", 0), 0u) << error;
}

// What `tarvex settings` prints is a settings file that gives the same results.
TEST(CliSettings, PrintedDefaultsWorkAsASettingsFile) {
    clitest::TempDir dir;
    auto printed = clitest::runTarvex({"settings", "-o", dir.file("site.json")});
    ASSERT_EQ(printed.exitCode, 0) << printed.err;
    auto plain = clitest::runTarvex({"convert", clitest::fixture("gate.3")});
    auto withFile = clitest::runTarvex(
        {"convert", clitest::fixture("gate.3"), "--settings", dir.file("site.json")});
    ASSERT_EQ(withFile.exitCode, 0) << withFile.err;
    EXPECT_EQ(withFile.out, plain.out);

    // An edited copy is used instead of the built-in settings.
    std::string text = clitest::readFile(dir.file("site.json"));
    auto json = nlohmann::ordered_json::parse(text);
    json["KXJ"]["Export"]["ViewLogic"]["Visibility"]["PinType"] = "1";
    json["PropertyFile"]["PackagePinType"]["Translation"]["ViewLogic"]["IN"] = {"INPUT", "IN"};
    clitest::writeFile(dir.file("edited.json"), json.dump());
    auto edited = clitest::runTarvex(
        {"convert", clitest::fixture("gate.3"), "--settings", dir.file("edited.json")});
    ASSERT_EQ(edited.exitCode, 0) << edited.err;
    // A set pin-type visibility places every pin type at its label (size
    // 8 x 1.145); pin B's INPUT is still an IN and keeps its text; pin A's I
    // is no longer listed and stays a pin type of its own, written as the text
    // the file had. The numbers keep their own places.
    EXPECT_NE(edited.out.find("L 35 20 8 0 1 0 1 0 B\nA 35 20 9 0 1 1 PINTYPE=INPUT\n"),
              std::string::npos)
        << edited.out;
    EXPECT_NE(edited.out.find("L 35 60 8 0 1 0 1 0 A\nA 35 60 9 0 1 1 PINTYPE=I\n"
                              "A 20 62 8 0 7 1 #=1\n"),
              std::string::npos)
        << edited.out;
    EXPECT_NE(edited.err.find("warning: pin type \"I\" is in no translation table"),
              std::string::npos)
        << edited.err;
}

TEST(CliSettings, ARefusedFileStopsTheCommandBeforeItReads) {
    clitest::TempDir dir;
    clitest::writeFile(dir.file("bad.json"), R"({"KXJ": {"Import": {"ViewLogic": [1]}}})");
    auto result = clitest::runTarvex({"convert", dir.file("missing-input.1"), "--settings",
                                      dir.file("bad.json"), "-o", dir.file("out.1")});
    EXPECT_EQ(result.exitCode, 1);
    // The settings are refused first: the missing input is never reached.
    EXPECT_EQ(result.err, "tarvex: " + dir.file("bad.json") +
                              ": /KXJ/Import/ViewLogic/0: expected a text, found a number\n");
    EXPECT_FALSE(std::filesystem::exists(dir.file("out.1")));
}

// A settings text is read in one pass: a quarter of a million keys in one
// table are all there, in file order (a reading that searches the keys of an
// object on every insert would not finish in the test's time).
TEST(CliSettings, ATableOfManyKeysIsReadWhole) {
    SettingsGuard guard;
    constexpr int kKeys = 200000;
    std::string text = R"({"PropertyFile": {"PackagePinType": {"Translation": {"ViewLogic": {)";
    for (int k = 0; k < kKeys; ++k) {
        text += (k == 0 ? "" : ",") + std::string("\"T") + std::to_string(k) + "\": [\"V" +
                std::to_string(k) + "\"]";
    }
    text += "}}}}}";
    std::string error;
    bool syntaxError = true;
    auto tree = settingsTreeFromText(text, error, syntaxError);
    ASSERT_TRUE(tree) << error;
    UxObjFind::setSettings(std::move(tree));
    std::vector<std::string> names = childNames(kPinTypes);
    ASSERT_EQ(names.size(), static_cast<std::size_t>(kKeys));
    EXPECT_EQ(names.front(), "T0");
    EXPECT_EQ(names[kKeys / 2], "T" + std::to_string(kKeys / 2));
    EXPECT_EQ(names.back(), "T" + std::to_string(kKeys - 1));
    EXPECT_EQ(childNames((std::string(kPinTypes) + "/T199999").c_str()),
              std::vector<std::string>{"V199999"});
}

// Read from text or from a parsed document, a settings file gives the same
// tree: a key given twice keeps its first place and its last value, and the
// same shapes are refused with the same paths.
TEST(CliSettings, TextAndDocumentReadAlike) {
    struct Case {
        const char* document;
        const char* tree; // names and values, depth first; empty when refused
        const char* error;
    };
    const Case cases[] = {
        {R"({"A": "1", "B": {"x": 2}, "A": {"y": ["P", "Q"]}})", "A{y{P,Q}},B{x=2}", ""},
        {R"({"A": {"x": 1, "z": 2}, "A": "3"})", "A=3", ""},
        {R"({"N": 2.5, "M": -7, "U": 18446744073709551615})", "N=2.5,M=-7,U=18446744073709551615",
         ""},
        {R"({"K": {"I": ["IN", {"x": 1}]}})", "", "/K/I/1: expected a text, found an object"},
        {R"({"K": [null]})", "", "/K/0: expected a text, found null"},
        {R"(5)", "", "/: expected an object at the top level, found a number"},
        {R"({"A": {"B/C": 1}})", "", "/A/B/C: a key may not hold \"/\""},
    };
    std::function<std::string(const UxTreeNode&)> show = [&](const UxTreeNode& node) {
        std::string out;
        for (const UxObject* object : node.children().items()) {
            const auto* child = static_cast<const UxTreeNode*>(object);
            out += (out.empty() ? "" : ",") + child->getName()->str();
            if (!child->getNodeValue()->str().empty()) {
                out += "=" + child->getNodeValue()->str();
            }
            if (child->getChildCount() > 0) {
                out += "{" + show(*child) + "}";
            }
        }
        return out;
    };
    for (const Case& c : cases) {
        std::string fromText, fromDocument;
        bool syntaxError = true;
        auto a = settingsTreeFromText(c.document, fromText, syntaxError);
        auto b = settingsTreeFromJson(nlohmann::ordered_json::parse(c.document), fromDocument);
        EXPECT_FALSE(syntaxError) << c.document;
        ASSERT_EQ(a != nullptr, *c.tree != '\0') << c.document << ": " << fromText;
        ASSERT_EQ(b != nullptr, *c.tree != '\0') << c.document << ": " << fromDocument;
        if (a) {
            EXPECT_EQ(show(*a), c.tree) << c.document;
            EXPECT_EQ(show(*b), c.tree) << c.document;
        } else {
            EXPECT_EQ(fromText.rfind(c.error, 0), 0u) << c.document << "\n  gave: " << fromText;
            EXPECT_EQ(fromDocument, fromText) << c.document;
        }
    }
}
