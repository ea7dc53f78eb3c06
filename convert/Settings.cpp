// The command's settings: built-in defaults and settings files in JSON.
#include "Settings.h"

#include "JsonFile.h"
#include "Pipeline.h"
#include "UxObjFind.h"

#include <cassert>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tarvex::lib {

namespace {

// The first text of each pin-type translation is the one the export writes
// for a pin that has no text of its own from its file; the others are only
// recognised on import. Single letters are common shorthands in older
// libraries. The visibilities "own" keep each pin's own (see TarvexWriter).
constexpr const char* kDefaultSettings = R"({
  "KXJ": {
    "Import": {
      "ViewLogic": { "gridratio": "1.0" }
    },
    "Export": {
      "ViewLogic": {
        "Visibility": { "PinName": "own", "PinType": "own", "PinNumber": "own" }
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
          "TRANSISTOR": ["TRANSISTOR", "Q", "BJT", "FET", "MOSFET", "NPN", "PNP"],
          "CONNECTOR": ["CONNECTOR", "CONN", "J"],
          "IO": ["IO", "PORT"],
          "TESTPOINT": ["TESTPOINT", "TP"],
          "SOURCE": ["SOURCE", "V"],
          "LABEL": ["LABEL", "LAB"],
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
          "OC": ["OC", "OPENCOLLECTOR", "OPEN_COLLECTOR", "OCL", "OD", "OPENDRAIN"],
          "OE": ["OE", "OPENEMITTER", "OPEN_EMITTER", "OS", "OPENSOURCE"],
          "PWR": ["PWR", "POWER", "P", "SUPPLY"],
          "GND": ["GND", "GROUND", "G"],
          "PAS": ["PAS", "PASSIVE", "TERMINAL"],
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

constexpr const char* describeNumber = "a number";

/// Builds the settings tree from the events of a JSON parse (or of a walk of a
/// parsed document), checking the shape as it goes, so that a document is read
/// in one pass and in time linear in its size: the keys of each object are
/// looked up in a hash table, where a parsed ordered document searches them
/// one by one. A key that an object holds twice keeps its first place and
/// takes its last value, as a parsed document does.
class TreeBuilder {
  public:
    using json = nlohmann::json;

    bool null() { return scalar(std::nullopt, "null"); }
    bool boolean(bool) { return scalar(std::nullopt, "true/false"); }
    bool number_integer(json::number_integer_t v) {
        return scalar(std::to_string(v), describeNumber);
    }
    bool number_unsigned(json::number_unsigned_t v) {
        return scalar(std::to_string(v), describeNumber);
    }
    bool number_float(json::number_float_t v, const std::string&) {
        // The text a parsed document prints for the number, as before.
        return scalar(json(v).dump(), describeNumber);
    }
    bool string(std::string& v) { return scalar(std::move(v), "a text"); }
    bool binary(json::binary_t&) { return scalar(std::nullopt, "binary data"); }
    bool start_object(std::size_t = 0) { return open(false); }
    bool end_object() { return close(); }
    bool start_array(std::size_t = 0) { return open(true); }
    bool end_array() { return close(); }
    bool key(std::string& name) {
        Frame& frame = frames_.back();
        frame.key = std::move(name);
        if (frame.key.empty()) {
            return fail(keyPath(frame) + ": empty key");
        }
        if (frame.key.find('/') != std::string::npos) {
            return fail(keyPath(frame) + ": a key may not hold \"/\" (settings paths split at "
                                         "it); nest objects instead");
        }
        return true;
    }
    bool parse_error(std::size_t byte, const std::string&, const nlohmann::detail::exception& e) {
        syntaxError_ = true;
        byte_ = byte;
        error_ = e.what();
        return false;
    }

    /// The finished tree, or null when the document was refused (see error).
    std::unique_ptr<UxTreeNode> take() { return done_ ? std::move(root_) : nullptr; }
    const std::string& error() const { return error_; }
    bool syntaxError() const { return syntaxError_; }
    std::size_t errorByte() const { return byte_; }

  private:
    struct Frame {
        UxTreeNode* node;
        bool array;
        std::string path;      // "" for the top level, as in "/KXJ/Import"
        std::string key;       // the key whose value comes next (objects)
        std::size_t index = 0; // the next item's index (arrays)
        std::unordered_map<std::string, UxTreeNode*> children;
    };

    // Paths are only made for a fault or a nested container, not for every key.
    static std::string keyPath(const Frame& frame) { return frame.path + "/" + frame.key; }

    bool fail(std::string what) {
        error_ = std::move(what);
        return false;
    }

    /// The node for the value of the current key: a new child, or the one of
    /// an earlier value of the same key, emptied.
    UxTreeNode* nodeForKey(Frame& frame) {
        auto [found, fresh] = frame.children.try_emplace(frame.key, nullptr);
        if (fresh) {
            found->second = new UxTreeNode(frame.key.c_str());
            frame.node->addChild(found->second, 1, -1);
        } else {
            UxTreeNode* node = found->second;
            node->setNodeValue("");
            while (const UxObject* first = node->children().getHead()) {
                node->deleteChild(const_cast<UxTreeNode*>(static_cast<const UxTreeNode*>(first)));
            }
        }
        return found->second;
    }

    /// A text, number or other non-container value; value null for the kinds
    /// a settings file may not hold.
    bool scalar(std::optional<std::string> value, const char* kind) {
        if (frames_.empty()) {
            return fail(std::string("/: expected an object at the top level, found ") + kind);
        }
        Frame& frame = frames_.back();
        if (frame.array) {
            if (kind != std::string_view("a text")) {
                return fail(frame.path + "/" + std::to_string(frame.index) +
                            ": expected a text, found " + kind);
            }
            ++frame.index;
            frame.node->addChild(new UxTreeNode(value->c_str()), 1, -1);
            return true;
        }
        if (!value) {
            return fail(keyPath(frame) +
                        ": expected a text, a number, an array of texts or an "
                        "object, found " +
                        kind);
        }
        nodeForKey(frame)->setNodeValue(value->c_str());
        return true;
    }

    bool open(bool array) {
        if (frames_.empty()) {
            if (array) {
                return fail("/: expected an object at the top level, found an array");
            }
            root_ = std::make_unique<UxTreeNode>();
            frames_.push_back(Frame{root_.get(), false, "", "", 0, {}});
            return true;
        }
        Frame& parent = frames_.back();
        if (parent.array) {
            return fail(parent.path + "/" + std::to_string(parent.index) +
                        ": expected a text, found " + (array ? "an array" : "an object"));
        }
        // The top level counts as level 1.
        if (!array && static_cast<int>(frames_.size()) >= kMaxDepth) {
            return fail(keyPath(parent) + ": nested deeper than " + std::to_string(kMaxDepth) +
                        " levels");
        }
        UxTreeNode* node = nodeForKey(parent);
        frames_.push_back(Frame{node, array, keyPath(parent), "", 0, {}});
        return true;
    }

    bool close() {
        frames_.pop_back();
        done_ = frames_.empty();
        return true;
    }

    std::unique_ptr<UxTreeNode> root_;
    std::vector<Frame> frames_;
    bool done_ = false;
    std::string error_;
    bool syntaxError_ = false;
    std::size_t byte_ = 0;
};

/// Hands the events of a parsed document to builder; stops where the builder
/// refuses, so that the walk goes no deeper than the builder allows.
bool walk(const nlohmann::ordered_json& value, TreeBuilder& builder) {
    using value_t = nlohmann::ordered_json::value_t;
    switch (value.type()) {
    case value_t::object:
        if (!builder.start_object()) {
            return false;
        }
        for (const auto& [key, item] : value.items()) {
            std::string name = key;
            if (!builder.key(name) || !walk(item, builder)) {
                return false;
            }
        }
        return builder.end_object();
    case value_t::array:
        if (!builder.start_array()) {
            return false;
        }
        for (const auto& item : value) {
            if (!walk(item, builder)) {
                return false;
            }
        }
        return builder.end_array();
    case value_t::string: {
        std::string text = value.get<std::string>();
        return builder.string(text);
    }
    case value_t::number_integer:
        return builder.number_integer(value.get<std::int64_t>());
    case value_t::number_unsigned:
        return builder.number_unsigned(value.get<std::uint64_t>());
    case value_t::number_float:
        return builder.number_float(value.get<double>(), std::string());
    case value_t::boolean:
        return builder.boolean(value.get<bool>());
    default:
        return builder.null();
    }
}

} // namespace

const nlohmann::ordered_json& defaultSettings() {
    static const nlohmann::ordered_json settings = nlohmann::ordered_json::parse(kDefaultSettings);
    return settings;
}

std::unique_ptr<UxTreeNode> settingsTreeFromJson(const nlohmann::ordered_json& json,
                                                 std::string& error) {
    TreeBuilder builder;
    if (!walk(json, builder)) {
        error = builder.error();
        return nullptr;
    }
    return builder.take();
}

std::unique_ptr<UxTreeNode> settingsTreeFromText(const std::string& text, std::string& error,
                                                 bool& syntaxError) {
    TreeBuilder builder;
    bool parsed = false;
    try {
        parsed = nlohmann::json::sax_parse(text, &builder);
    } catch (const nlohmann::json::exception& e) {
        error = "1:1: " + jsonErrorReason(e.what());
        syntaxError = true;
        return nullptr;
    }
    syntaxError = builder.syntaxError();
    if (!parsed) {
        error = syntaxError ? jsonSyntaxError(text, builder.errorByte(), builder.error().c_str())
                            : builder.error();
        return nullptr;
    }
    return builder.take();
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
        bool syntaxError = false;
        tree = settingsTreeFromText(text, why, syntaxError);
        if (!tree) {
            error = path + (syntaxError ? ":" : ": ") + why;
            return false;
        }
    }
    UxObjFind::setSettings(std::move(tree));
    return true;
}

} // namespace tarvex::lib
