// The message catalogue: every entry is documented, its text uses only the
// arguments it declares, and the printed text is the catalogue's.
#include "Messages.h"
#include "TarvexMessages.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

namespace {

// Counts the whitespace-separated words in the entry's arguments string, so "a b" gives 2 and an
// empty string gives 0.
int argumentCount(const kxj::MessageSpec& entry) {
    std::istringstream words(entry.arguments);
    int count = 0;
    for (std::string word; words >> word;) {
        ++count;
    }
    return count;
}

} // namespace

TEST(MessageCatalogue, EveryEntryIsDocumentedAndUsesOnlyItsArguments) {
    std::set<std::string> numbers;
    // Bound by reference because the lookup below compares addresses; a copy of the entry would
    // never match.
    for (const kxj::MessageSpec& entry : kxj::messages) {
        SCOPED_TRACE(entry.number);
        EXPECT_TRUE(numbers.insert(entry.number).second) << "number given twice";
        EXPECT_NE(std::string(entry.doc), "");
        // Comparing pointers shows that the lookup reaches this very entry, not another one with
        // the same number.
        EXPECT_EQ(kxj::findMessage(entry.number), &entry);
        const std::string text = entry.text;
        for (std::size_t at = text.find('{'); at != std::string::npos;
             at = text.find('{', at + 1)) {
            // Guards the two reads that follow. A brace too near the end of the text stops the
            // whole test here, so later entries are not checked.
            ASSERT_LT(at + 2, text.size());
            EXPECT_EQ(text[at + 2], '}');
            // Placeholders count from zero: {1} needs at least two declared arguments.
            EXPECT_LT(text[at + 1] - '0', argumentCount(entry)) << text;
        }
        // Filled in, the text holds every argument it names and no placeholder.
        UxMessage message("kxj", entry.number, "ARG0", "ARG1", "ARG2");
        const std::string printed = tarvex::lib::messageText(message);
        EXPECT_EQ(printed.find('{'), std::string::npos) << printed;
        // These words belong to the fallback text for an unknown number, as case 555 below shows.
        EXPECT_EQ(printed.find("of catalogue"), std::string::npos) << printed;
    }
    EXPECT_EQ(kxj::findMessage("123"), nullptr);
}

TEST(MessageCatalogue, TextsWithTheirArguments) {
    struct Case {
        const char* number;
        std::vector<const char*> arguments;
        std::string text;
    };
    // In 249 only the third argument is printed, since the first two are its file and line. In 901
    // the second argument is printed before the first.
    const Case cases[] = {
        {"319", {"OUT"}, "pin named NC has pin type \"OUT\"; its pin type is set to NC"},
        {"249",
         {"lib/a.1", "12", "OCL"},
         "pin type \"OCL\" is in no translation table; it is kept as it is"},
        {"901",
         {"A", "1,2", "4"},
         "pin number \"1,2\" of bus A does not give one number per member (4 members); it is "
         "written back as it stands"},
        // A number the catalogue does not hold still shows what it carries.
        {"555", {"x", "y"}, "message 555 of catalogue kxj: x, y"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        // Pads a short list with null up to the three arguments passed below: 319 gives "OUT",
        // null, null.
        const auto arg = [&](std::size_t k) {
            return k < c.arguments.size() ? c.arguments[k] : nullptr;
        };
        UxMessage message("kxj", c.number, arg(0), arg(1), arg(2));
        EXPECT_EQ(tarvex::lib::messageText(message), c.text);
    }
}

TEST(MessageCatalogue, MessagesThatCarryTheirPlaceAreAboutIt) {
    for (const char* number : {"247", "248", "249"}) {
        SCOPED_TRACE(number);
        EXPECT_TRUE(kxj::carriesPlace(number));
        UxStatus status;
        status.addMessage(new UxMessage("kxj", number, "lib/other.1", "7", "X"));
        // The path passed here differs from the message's own, so the checks show which one wins.
        const auto diagnostics = tarvex::lib::diagnosticsOf("lib/this.1", status);
        ASSERT_EQ(diagnostics.size(), 1u);
        EXPECT_EQ(diagnostics[0].file, "lib/other.1");
        EXPECT_EQ(diagnostics[0].line, 7);
    }
    EXPECT_FALSE(kxj::carriesPlace("239"));
    EXPECT_FALSE(kxj::carriesPlace("901"));
}
