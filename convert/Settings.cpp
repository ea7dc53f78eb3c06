// The command's settings: built-in defaults and settings files in JSON.
#include "Settings.h"

#include "JsonFile.h"
#include "Pipeline.h"
#include "UxObjFind.h"

#include <cassert>

namespace tarvex::cli {

namespace {

// The first text of each pin-type translation is the one the export writes;
// the others are only recognised on import. Single letters are common
// shorthands in older libraries.
constexpr const char* kDefaultSettings = R"({
  "KXJ": {
    "Import": {
      "ViewLogic": { "gridratio": "1.0" }
    },
    "Export": {
      "ViewLogic": {
        "Visibility": { "PinName": "1", "PinType": "0", "PinNumber": "1" }
      }
    }
  },
  "PropertyFile": {
    "PackageClass": {
      "Translation": {
        "ViewLogic": {
          "IC": ["IC"],
          "RES": ["RES", "RESISTOR", "R"],
          "CAP": ["CAP", "CAPACITOR", "C"],
          "IND": ["IND", "INDUCTOR", "L"],
          "DIODE": ["DIODE", "D", "LED", "ZENER"],
          "TRANSISTOR": ["TRANSISTOR", "Q", "BJT", "FET", "MOSFET"],
          "CONNECTOR": ["CONNECTOR", "CONN", "J"],
          "CRYSTAL": ["CRYSTAL", "XTAL", "Y"],
          "SWITCH": ["SWITCH", "SW"],
          "RELAY": ["RELAY", "K"],
          "FUSE": ["FUSE", "F"],
          "DISCRETE": ["DISCRETE"],
          "MECHANICAL": ["MECHANICAL", "MECH"],
          "FAB": ["FAB"]
        }
      }
    },
    "PackagePinType": {
      "Translation": {
        "ViewLogic": {
          "IN": ["IN", "I", "INPUT"],
          "OUT": ["OUT", "O", "OUTPUT"],
          "BI": ["BI", "B", "BIDIR", "INOUT", "IO"],
          "TRI": ["TRI", "T", "TRISTATE", "3STATE"],
          "OC": ["OC", "OPENCOLLECTOR", "OPEN_COLLECTOR", "OD", "OPENDRAIN"],
          "OE": ["OE", "OPENEMITTER", "OPEN_EMITTER", "OS", "OPENSOURCE"],
          "PWR": ["PWR", "POWER", "P", "SUPPLY"],
          "GND": ["GND", "GROUND", "G"],
          "PAS": ["PAS", "PASSIVE"],
          "ANALOG": ["ANALOG", "A", "ANA"],
          "NC": ["NC", "NOCONNECT", "NO_CONNECT"],
          "CLK": ["CLK", "CLOCK"]
        }
      }
    }
  }
})";

// Deeper documents are refused rather than risking the stack on a hostile
// file; real settings are five levels deep.
constexpr int kMaxDepth = 64;

std::string describe(const nlohmann::ordered_json& value) {
    switch (value.type()) {
    case nlohmann::ordered_json::value_t::null:
        return "null";
    case nlohmann::ordered_json::value_t::boolean:
        return "true/false";
    case nlohmann::ordered_json::value_t::array:
        return "an array";
    case nlohmann::ordered_json::value_t::object:
        return "an object";
    case nlohmann::ordered_json::value_t::string:
        return "a text";
    default:
        return "a number";
    }
}

bool fill(UxTreeNode& node, const nlohmann::ordered_json& object, const std::string& path,
          int depth, std::string& error) {
    assert(object.is_object());
    if (depth > kMaxDepth) {
        error = (path.empty() ? "/" : path) + ": nested deeper than " + std::to_string(kMaxDepth) +
                " levels";
        return false;
    }
    for (const auto& [key, value] : object.items()) {
        std::string here = path + "/" + key;
        if (key.empty()) {
            error = here + ": empty key";
            return false;
        }
        if (key.find('/') != std::string::npos) {
            error = here + ": a key may not hold \"/\" (settings paths split at it); nest "
                           "objects instead";
            return false;
        }
        auto child = std::make_unique<UxTreeNode>(key.c_str());
        if (value.is_string()) {
            child->setNodeValue(value.get_ref<const std::string&>().c_str());
        } else if (value.is_number()) {
            child->setNodeValue(value.dump().c_str());
        } else if (value.is_object()) {
            if (!fill(*child, value, here, depth + 1, error)) {
                return false;
            }
        } else if (value.is_array()) {
            for (std::size_t k = 0; k < value.size(); ++k) {
                if (!value[k].is_string()) {
                    error = here + "/" + std::to_string(k) + ": expected a text, found " +
                            describe(value[k]);
                    return false;
                }
                child->addChild(new UxTreeNode(value[k].get_ref<const std::string&>().c_str()), 1,
                                -1);
            }
        } else {
            error = here + ": expected a text, a number, an array of texts or an object, found " +
                    describe(value);
            return false;
        }
        node.addChild(child.release(), 1, -1);
    }
    return true;
}

} // namespace

const nlohmann::ordered_json& defaultSettings() {
    static const nlohmann::ordered_json settings = nlohmann::ordered_json::parse(kDefaultSettings);
    return settings;
}

std::unique_ptr<UxTreeNode> settingsTreeFromJson(const nlohmann::ordered_json& json,
                                                 std::string& error) {
    if (!json.is_object()) {
        error = "/: expected an object at the top level, found " + describe(json);
        return nullptr;
    }
    auto root = std::make_unique<UxTreeNode>();
    if (!fill(*root, json, "", 1, error)) {
        return nullptr;
    }
    return root;
}

bool applySettings(const std::string& path, std::string& error) {
    std::unique_ptr<UxTreeNode> tree;
    if (path.empty()) {
        tree = settingsTreeFromJson(defaultSettings(), error);
        assert(tree && "the built-in settings must be a valid settings document");
    } else {
        std::string text;
        std::string why;
        if (!readWholeFile(path, text, why)) {
            error = path + ": " + why;
            return false;
        }
        nlohmann::ordered_json json;
        if (!parseJsonText(text, json, why)) {
            error = path + ":" + why;
            return false;
        }
        tree = settingsTreeFromJson(json, why);
        if (!tree) {
            error = path + ": " + why;
            return false;
        }
    }
    UxObjFind::setSettings(std::move(tree));
    return true;
}

} // namespace tarvex::cli
