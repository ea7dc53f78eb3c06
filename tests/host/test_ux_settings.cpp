// Look-up in the settings tree by "/" paths, and the status and messages.
#include "UxObjFind.h"
#include "UxStatus.h"
#include "UxStringTokenizer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Returns the new node rather than the parent, so calls nest into a path: child(child(root, "a"),
// "b") puts b below a. The node is handed to the parent as a raw pointer, and no test deletes it.
UxTreeNode* child(UxTreeNode* parent, const char* name, const char* value = "") {
    auto* node = new UxTreeNode(name);
    node->setNodeValue(value);
    parent->addChild(node, 1, -1);
    return node;
}

/// Installs a small settings tree for one test and puts the previous one back.
class SettingsTest : public ::testing::Test {
  protected:
    // The settings tree is shared by all finders in the process, so the one in place is kept in
    // previous_ while the test runs. Nested child calls read from the inside out: KXJ, then
    // Import, then ViewLogic.
    void SetUp() override {
        auto root = std::make_unique<UxTreeNode>("root");
        UxTreeNode* viewlogic = child(child(child(root.get(), "KXJ"), "Import"), "ViewLogic");
        child(viewlogic, "gridratio", "10");
        UxTreeNode* table = child(child(root.get(), "PropertyFile"), "PackagePinType");
        // IN and in are siblings that differ only in case, so a look-up that folded case would
        // give one of them the other's value.
        child(table, "IN", "I");
        child(table, "in", "lower");
        previous_ = UxObjFind::setSettings(std::move(root));
    }
    // setSettings returns the test's tree as a unique_ptr that nobody keeps, so the tree is
    // destroyed here. Node pointers found during a test must not outlive it.
    void TearDown() override { UxObjFind::setSettings(std::move(previous_)); }

  private:
    std::unique_ptr<UxTreeNode> previous_;
};

TEST_F(SettingsTest, FindsNodesByPath) {
    const struct {
        const char* path;
        const char* value; // null: no node
    } cases[] = {
        {"KXJ/Import/ViewLogic/gridratio", "10"},
        {"/KXJ//Import/ViewLogic/gridratio/", "10"}, // empty segments are skipped
        {"KXJ/Import/ViewLogic/GridRatio", nullptr}, // names are byte-exact
        {"PropertyFile/PackagePinType/IN", "I"},
        {"PropertyFile/PackagePinType/in", "lower"},
        {"KXJ/Import/Missing", nullptr},
        {"KXJ/Import/ViewLogic/gridratio/deeper", nullptr},
    };
    UxStatus status;
    UxTreeNode stale("stale");
    for (const auto& c : cases) {
        UxTreeNode* node = &stale; // must be overwritten, also when nothing is found
        const bool found = UxObjFind::findObj(c.path, node, &status, false);
        EXPECT_EQ(found, c.value != nullptr) << c.path;
        if (c.value == nullptr) {
            EXPECT_EQ(node, nullptr) << c.path;
        } else {
            // An assertion, not an expectation, because the next line dereferences node.
            ASSERT_NE(node, nullptr) << c.path;
            EXPECT_EQ(node->getNodeValue()->str(), c.value) << c.path;
        }
        // A finder built with null searches the same tree.
        UxTreeNode* again = nullptr;
        EXPECT_EQ(UxObjFind(nullptr).getObj(c.path, again, &status, false), found) << c.path;
        EXPECT_EQ(again, node) << c.path;
    }
    // Three of the paths are missing and each was looked up twice with this one status. A single
    // message would make isOk(false) false.
    EXPECT_TRUE(status.isOk(false)); // a missing setting is not a problem to report
    UxTreeNode* node = nullptr;
    EXPECT_FALSE(UxObjFind::findObj(nullptr, node, &status, false));
    // An empty path has no segments to follow, so the search succeeds at its starting point, the
    // root. A null path is a failure instead.
    EXPECT_TRUE(UxObjFind::findObj("", node, &status, false));
    EXPECT_EQ(node, UxObjFind::getSettings());
}

TEST_F(SettingsTest, FinderOverItsOwnRoot) {
    UxTreeNode local("local");
    child(child(&local, "a"), "b", "x");
    UxTreeNode* node = nullptr;
    // The root's own name is not part of the path: it is "a/b", not "local/a/b". The status may be
    // null.
    ASSERT_TRUE(UxObjFind(&local).getObj("a/b", node, nullptr, false));
    EXPECT_EQ(node->getNodeValue()->str(), "x");
    // KXJ is in the installed settings, but a finder with its own root does not fall back to them.
    EXPECT_FALSE(UxObjFind(&local).getObj("KXJ", node, nullptr, false));
}

TEST(SettingsRootTest, NeverAbsent) {
    // Passing null installs an empty root instead of leaving none, so callers can use getSettings
    // without a null check. This test has no fixture, so it holds the old tree and puts it back
    // itself.
    std::unique_ptr<UxTreeNode> old = UxObjFind::setSettings(nullptr);
    ASSERT_NE(UxObjFind::getSettings(), nullptr);
    EXPECT_EQ(UxObjFind::getSettings()->getChildCount(), 0);
    UxTreeNode* node = nullptr;
    EXPECT_FALSE(UxObjFind::findObj("KXJ/Import", node, nullptr, false));
    UxObjFind::setSettings(std::move(old));
}

TEST(UxStatusTest, MessagesAndFailure) {
    UxStatus status;
    EXPECT_TRUE(status.isOk(false));
    status.addMessage(new UxMessage("kxj", "247", "/tmp/a.sym", "3"));
    // With true only a failure counts, with false a message counts too. One message therefore
    // gives true and false here, and setFailed then turns isOk(true) false as well.
    EXPECT_TRUE(status.isOk(true));
    EXPECT_FALSE(status.isOk(false));
    EXPECT_EQ(status.setFailed(), &status);
    EXPECT_FALSE(status.isOk(true));
    ASSERT_EQ(status.getMessageCount(), 1);
    // Indexes start at 0. A message past the end is null, while an argument past the end is an
    // empty string, so only the former needs a null check.
    EXPECT_EQ(status.getMessage(1), nullptr);
    const UxMessage* m = status.getMessage(0);
    EXPECT_EQ(m->getCatalogue().str(), "kxj");
    EXPECT_EQ(m->getNumber().str(), "247");
    // The first two constructor values are the catalogue and the number; just the remaining two
    // count as arguments.
    EXPECT_EQ(m->getArgumentCount(), 2);
    EXPECT_EQ(m->getArgument(0).str(), "/tmp/a.sym");
    EXPECT_EQ(m->getArgument(2).str(), "");
    EXPECT_EQ(m->getArgument(7).str(), "");
    EXPECT_EQ(UxMessage("kxj", "239").getArgumentCount(), 0);
}

TEST(UxStringTokenizerTest, Pieces) {
    const struct {
        const char* text;
        // A set of single characters, not one separator string: ",;" splits "a,b;c" at both. An
        // empty set splits nothing.
        const char* delimiters;
        // The four line feeds in "\nVCC\n\nGND\n" make five pieces, three of them empty. With true
        // only VCC and GND remain; with false even an empty text yields one empty token.
        bool skipEmpty;
        bool returnDelimiters;
        std::vector<std::string> tokens;
    } cases[] = {
        {"VCC\nGND", "\n", true, false, {"VCC", "GND"}},
        {"\nVCC\n\nGND\n", "\n", true, false, {"VCC", "GND"}},
        {"\nVCC\n\nGND\n", "\n", false, false, {"", "VCC", "", "GND", ""}},
        {"", "\n", true, false, {}},
        {"", "\n", false, false, {""}},
        {"a,b;c", ",;", true, false, {"a", "b", "c"}},
        {"a,b", ",", true, true, {"a", ",", "b"}},
        {",a", ",", true, true, {",", "a"}},
        {"abc", "", true, false, {"abc"}},
    };
    for (const auto& c : cases) {
        UxStringTokenizer tokenizer(c.text, c.delimiters, c.skipEmpty, c.returnDelimiters);
        std::vector<std::string> got;
        UxString token;
        while (tokenizer.getNextToken(&token))
            got.push_back(token.str());
        EXPECT_EQ(got, c.tokens) << '"' << c.text << "\" skipEmpty=" << c.skipEmpty;
        // At the end the token is left as it was, so a caller has to go by the return value and
        // not by the text.
        token = "kept";
        EXPECT_FALSE(tokenizer.getNextToken(&token));
        EXPECT_EQ(token.str(), "kept");
    }
}

} // namespace
