/*
 * Converts pin-type texts to numbers and back, builds vector and pin names, copies child names out
 * of a settings node and gives the default sheet size. A pin-type text is first compared with the
 * fixed table and only then looked up in a process-wide registry, which can add it under a new
 * number. Turning a number into text takes the same two stages, so a custom number has a text only
 * after a creating lookup in this process has registered it.
 */
#include "NqUtil.h"

#include "UxObjFind.h"
#include "UxStatus.h"
#include "UxTreeNode.h"

#include <array>
#include <cassert>
#include <climits>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

// The index is the pin-type number, so the order must match NqPinType; entry 0 only fills the
// place of NqPinTypeNone.
constexpr std::array<std::string_view, 13> kFixedPinTypes = {
    "", "IN", "OUT", "BI", "TRI", "OC", "OE", "PWR", "GND", "PAS", "ANALOG", "NC", "CLK"};

bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t k = 0; k < a.size(); ++k) {
        auto lower = [](char c) {
            return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        };
        if (lower(a[k]) != lower(b[k]))
            return false;
    }
    return true;
}

// Pin-type texts that no fixed name covers, numbered from NqPinTypeFirstCustom
// in the order they were first seen. Process-wide, so that a number read from
// one symbol means the same text in every other.
class CustomPinTypes {
  public:
    int find(const std::string& text, bool create) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto found = numbers_.find(text);
        if (found != numbers_.end())
            return found->second;
        // The size check keeps the sum below from overflowing int; a full registry answers 0, just
        // as for an unknown text when create is false.
        if (!create || texts_.size() >= static_cast<std::size_t>(INT_MAX - NqPinTypeFirstCustom))
            return 0;
        // The first text gets 1000, the second 1001; entries are never removed, so a number stays
        // valid.
        const int number = NqPinTypeFirstCustom + static_cast<int>(texts_.size());
        texts_.push_back(text);
        numbers_.emplace(text, number);
        return number;
    }

    bool text(int number, std::string& out) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (number < NqPinTypeFirstCustom)
            return false;
        const std::size_t k = static_cast<std::size_t>(number - NqPinTypeFirstCustom);
        if (k >= texts_.size())
            return false;
        // Copied while the lock is held, since a later push_back may move the stored strings.
        out = texts_[k];
        return true;
    }

  private:
    std::mutex mutex_;
    std::unordered_map<std::string, int> numbers_;
    std::vector<std::string> texts_;
};

CustomPinTypes& customPinTypes() {
    static CustomPinTypes registry;
    return registry;
}

} // namespace

int NqUtil::getPinTypeFromText(const UxString* text, Domain /*domain*/, bool create) {
    if (text == nullptr || text->str().empty())
        return NqPinTypeNone;
    // Starts at 1 to skip the empty entry; "pwr" matches "PWR" and gives 7.
    for (std::size_t k = 1; k < kFixedPinTypes.size(); ++k) {
        if (equalsNoCase(text->str(), kFixedPinTypes[k]))
            return static_cast<int>(k);
    }
    // Custom texts are kept exactly as given, letter case included.
    return customPinTypes().find(text->str(), create);
}

void NqUtil::getPinTypeText(int code, UxString* out, Domain /*domain*/) {
    assert(out != nullptr && "getPinTypeText needs an output string");
    if (out == nullptr)
        return;
    if (code > 0 && code < static_cast<int>(kFixedPinTypes.size())) {
        *out = std::string_view(kFixedPinTypes[static_cast<std::size_t>(code)]);
        return;
    }
    std::string text;
    // Codes from 13 to 999, like 0 and negative ones, fail here and leave out empty.
    if (customPinTypes().text(code, text))
        *out = std::move(text);
    else
        out->empty();
}

void NqUtil::getFromGlobalData(UxListString* out, const char* path, bool /*unused*/) {
    assert(out != nullptr && "getFromGlobalData needs a list");
    if (out == nullptr || path == nullptr)
        return;
    UxStatus status;
    UxTreeNode* node = nullptr;
    if (!UxObjFind::findObj(path, node, &status, false) || node == nullptr)
        return;
    UxPosition pos;
    node->initChildIter(pos);
    while (UxTreeNode* child = node->getNextChild(pos))
        out->add(new UxString(*child->getName()));
}

void NqUtil::formatVectorBitName(UxString* out, const char* base, int left, int right,
                                 bool /*unused1*/, bool /*unused2*/) {
    assert(out != nullptr && "formatVectorBitName needs an output string");
    if (out == nullptr)
        return;
    // With base "D", left 7 and right 0 the result is D<7..0>; with right -1 it is D<7>. A null
    // base leaves just the bit part.
    std::string name = base != nullptr ? base : "";
    name += '<';
    name += std::to_string(left);
    if (right != -1) {
        name += "..";
        name += std::to_string(right);
    }
    name += '>';
    *out = std::move(name);
}

void NqUtil::formatPinNameToDM(const UxString* name, UxString* out, void* /*unused*/) {
    assert(out != nullptr && "formatPinNameToDM needs an output string");
    if (out == nullptr)
        return;
    if (name == nullptr) {
        out->empty();
        return;
    }
    std::string s = name->str();
    // "D<0>\" -> "D\<0>": the backslash must stand before the bit part.
    if (s.size() >= 4 && s.back() == '\\' && s[s.size() - 2] == '>') {
        const std::size_t open = s.rfind('<', s.size() - 2);
        if (open != std::string::npos && open > 0) {
            s.pop_back();
            s.insert(open, 1, '\\');
        }
    }
    *out = std::move(s);
}

void NqUtil::getDefaultSheetSize(int& width, int& height) {
    width = 850;
    height = 1100;
}
