// Small host models and settings for the writer tests.
#pragma once

#include "NqLibDMPI.h"
#include "NqSymbol.h"
#include "TarvexWriter.h"
#include "UxObjFind.h"
#include "UxStatus.h"
#include "UxTableEx.h"
#include "UxTreeNode.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace writertest {

using Lines = std::vector<std::string>;

/// The node at a "/" path below root, created where missing.
inline UxTreeNode* settingsNode(UxTreeNode* root, std::string_view path) {
    UxTreeNode* node = root;
    while (!path.empty()) {
        std::size_t slash = path.find('/');
        std::string name(path.substr(0, slash));
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        UxTreeNode* next = node->findChild(name.c_str());
        if (next == nullptr) {
            next = new UxTreeNode(name.c_str());
            node->addChild(next, 1, -1);
        }
        node = next;
    }
    return node;
}

/// Sets the value of a settings key of the installed tree.
inline void setSetting(const char* path, const char* value) {
    settingsNode(UxObjFind::getSettings(), path)->setNodeValue(value);
}

/// Gives the host pin type hostName the ViewLogic texts, first one first.
inline void setPinTypeTranslation(const char* hostName, std::vector<const char*> texts) {
    std::string path = std::string("PropertyFile/PackagePinType/Translation/ViewLogic/") + hostName;
    UxTreeNode* node = settingsNode(UxObjFind::getSettings(), path);
    for (const char* text : texts) {
        settingsNode(node, text);
    }
}

/// The lines of a writer's list, in order.
inline Lines linesOf(TarvexWriter& writer) {
    Lines lines;
    for (UxString* line : writer.getAsStrList()->items()) {
        lines.push_back(line->str());
    }
    return lines;
}

/// A cell "R1" holding one symbol, with the building interface, under a
/// settings tree of its own: the three pin visibilities 1, 2 and 3 and the
/// pin type IN translated to INPUT. The previous tree is put back afterwards.
class WriterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        previous_ = UxObjFind::setSettings(std::make_unique<UxTreeNode>("root"));
        setSetting("KXJ/Export/ViewLogic/Visibility/PinName", "1");
        setSetting("KXJ/Export/ViewLogic/Visibility/PinType", "2");
        setSetting("KXJ/Export/ViewLogic/Visibility/PinNumber", "3");
        setPinTypeTranslation("IN", {"INPUT", "I"});
        cell_ = std::make_unique<NqCell>("R1");
        symbol = new NqSymbol("R1");
        cell_->addChild(symbol, 1, -1);
        lib = std::make_unique<NqLibDMPI>(symbol);
    }
    void TearDown() override { UxObjFind::setSettings(std::move(previous_)); }

    /// Walks the symbol with a new writer and gives all its lines.
    Lines exportAll(UxTableEx* table = nullptr) {
        UxStatus status;
        TarvexWriter writer(&status, table);
        symbol->accept(writer);
        EXPECT_EQ(status.getMessageCount(), 0);
        return linesOf(writer);
    }

    /// The lines between the bounding box and the end record.
    Lines exportBody(UxTableEx* table = nullptr) {
        Lines lines = exportAll(table);
        EXPECT_GE(lines.size(), 8u);
        if (lines.size() < 8 || lines[6] != "Q 14 0 0" || lines.back() != "E\n") {
            ADD_FAILURE() << "unexpected frame";
            return lines;
        }
        return Lines(lines.begin() + 7, lines.end() - 1);
    }

    /// A pin built as the importer builds one: hot spot (0, 30), label at
    /// (25, 32) of height 8, a pin line of 20 toward +x (side 2), and a
    /// "PIN_TEXT" property holding pinText when it is not null.
    NqPort* addPin(const char* name, const char* pinType = nullptr, const char* pinText = nullptr,
                   int labelVisibility = 1) {
        UxString type(pinType != nullptr ? pinType : "");
        NqPort* port = lib->addSymbolPort(name, false, false, false, 0, 30, 0, 30, 25, 32, false,
                                          false, 0, 0, 0, 0, false, 8, 1, 0, DomainFile, nullptr, 0,
                                          pinType != nullptr ? &type : nullptr, nullptr);
        NqDisplayAttrSymbolPort* attr = port->getDisplayAttrSymbolPort();
        attr->setPinSide(2);
        attr->getPinShape()->buildPinLine("Line", attr, 0, 20, 0, DomainFile);
        if (pinText != nullptr) {
            lib->addDisplayProp("PIN_TEXT", pinText, 25, 32, 25, 32, 25, 32, false, 8, 1, 0,
                                labelVisibility, 14, DomainFile, port);
        }
        return port;
    }

    NqSymbol* symbol = nullptr;
    std::unique_ptr<NqLibDMPI> lib;

  private:
    std::unique_ptr<UxTreeNode> previous_;
    std::unique_ptr<NqCell> cell_;
};

} // namespace writertest
