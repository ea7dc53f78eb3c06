// Reading back what the KiCad writer wrote.
#include "KicadTestSupport.h"

#include "CliTestSupport.h"

#include "tarvex/Settings.h"
#include "tarvex/Symbol.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace kicadtest {

// Turns KiCad text into a tree of Sx items and answers the tests' questions about it.
// convertFixture reads a file and hands it to convert, which reads the symbol, writes it for KiCad
// and parses the result through parseSx and the recursive parseItem. The look-ups of Converted
// then walk the parsed library. They return pointers into its vectors, so the Converted must be
// kept in a variable and left unchanged while they are used.
const std::string& Sx::head() const {
    static const std::string none;
    // A quoted first item is a text, not a head, so ("pin" ...) is not found as a pin. Atoms,
    // empty lists and lists that start with a list give "".
    return list && !items.empty() && !items[0].list && !items[0].quoted ? items[0].atom : none;
}

std::vector<const Sx*> Sx::all(const std::string& name) const {
    std::vector<const Sx*> out;
    // Looks only at direct children; deeper items are reached step by step, as pins() does through
    // the units.
    for (const Sx& item : items) {
        if (item.head() == name) {
            out.push_back(&item);
        }
    }
    return out;
}

const Sx& Sx::one(const std::string& name) const {
    static const Sx none;
    std::vector<const Sx*> found = all(name);
    // EXPECT records the failure but goes on, so a chain such as one("font").one("size").num(1)
    // ends with 0 on the static empty item instead of crashing.
    EXPECT_FALSE(found.empty()) << "no (" << name << " ...) in (" << head() << " ...)";
    return found.empty() ? none : *found[0];
}

bool Sx::flag(const std::string& word) const {
    for (const Sx& item : items) {
        // Quoted atoms do not count, so a pin named "hide" is not a hidden one. Words inside
        // nested lists are not seen either: ask the list that holds the word.
        if (!item.list && !item.quoted && item.atom == word) {
            return true;
        }
    }
    return false;
}

double Sx::num(std::size_t k) const {
    EXPECT_LT(k, items.size()) << "(" << head() << " ...)";
    // Item 0 is the head, so the first value is num(1). Text that is no number gives 0 without
    // failing the test.
    return k < items.size() ? std::strtod(items[k].atom.c_str(), nullptr) : 0;
}

const std::string& Sx::str(std::size_t k) const {
    static const std::string none;
    EXPECT_LT(k, items.size()) << "(" << head() << " ...)";
    return k < items.size() ? items[k].atom : none;
}

namespace {

// Reads one item from at and leaves at just behind it. On failure out may be half filled and error
// says why.
bool parseItem(const std::string& text, std::size_t& at, Sx& out, std::string& error, int depth) {
    auto blank = [&] {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\n' || text[at] == '\t')) {
            ++at;
        }
    };
    blank();
    if (at >= text.size()) {
        error = "ends early";
        return false;
    }
    // Bounds the recursion, so that deeply nested input gives an error and not a stack overflow.
    // The outermost item has depth 0, so depth 200 is still read.
    if (depth > 200) {
        error = "nested too deep";
        return false;
    }
    char c = text[at];
    if (c == '(') {
        out.list = true;
        ++at;
        while (true) {
            blank();
            if (at >= text.size()) {
                error = "unclosed list";
                return false;
            }
            if (text[at] == ')') {
                ++at;
                return true;
            }
            // The child is added first and filled in place. The reference to it stays good because
            // the recursion only grows the child's own items.
            out.items.emplace_back();
            if (!parseItem(text, at, out.items.back(), error, depth + 1)) {
                return false;
            }
        }
    }
    // The loop above takes the ) of its own list, so this one can only stand where the outermost
    // item should begin.
    if (c == ')') {
        error = "unexpected ) at " + std::to_string(at);
        return false;
    }
    if (c == '"') {
        out.quoted = true;
        for (++at; at < text.size() && text[at] != '"'; ++at) {
            // Without the cast, bytes from 0x80 up would be negative where char is signed, and
            // UTF-8 text would be taken for control characters.
            if (text[at] == '\n' || static_cast<unsigned char>(text[at]) < 0x20) {
                error = "control character in a string at " + std::to_string(at);
                return false;
            }
            if (text[at] == '\\') {
                // A backslash at the very end leaves at equal to the size, which the check after
                // the loop reports as an unclosed string.
                if (++at >= text.size()) {
                    break;
                }
                char e = text[at];
                if (e != '"' && e != '\\' && e != 'n') {
                    error = std::string("unknown escape \\") + e + " at " + std::to_string(at);
                    return false;
                }
                out.atom += e == 'n' ? '\n' : e;
                // The loop's own step then moves past the escaped character, so an escaped quote
                // does not end the string.
                continue;
            }
            out.atom += text[at];
        }
        if (at >= text.size()) {
            error = "unclosed string";
            return false;
        }
        ++at;
        return true;
    }
    std::size_t start = at;
    while (at < text.size() && text[at] != ' ' && text[at] != '\n' && text[at] != '(' &&
           text[at] != ')' && text[at] != '"') {
        ++at;
    }
    // The ending character is not consumed: a ) right after the atom is left for the enclosing
    // list.
    out.atom = text.substr(start, at - start);
    return true;
}

} // namespace

bool parseSx(const std::string& text, Sx& out, std::string& error) {
    // Clears what an earlier parse left, as lists append to items.
    out = Sx();
    std::size_t at = 0;
    if (!parseItem(text, at, out, error, 0)) {
        return false;
    }
    while (at < text.size() && (text[at] == '\n' || text[at] == ' ')) {
        ++at;
    }
    if (at != text.size()) {
        error = "text after the end at " + std::to_string(at);
        return false;
    }
    return true;
}

const Sx* Converted::unit(int unit) const {
    std::vector<const Sx*> top = symbols();
    if (top.empty()) {
        return nullptr;
    }
    // Unit 3 of ls04 is named "ls04_3_1". The name is compared in its written, escaped form, since
    // both parts come from the library.
    std::string name = top[0]->str(1) + "_" + std::to_string(unit) + "_1";
    for (const Sx* u : top[0]->all("symbol")) {
        if (u->str(1) == name) {
            return u;
        }
    }
    return nullptr;
}

std::vector<const Sx*> Converted::pins() const {
    std::vector<const Sx*> out;
    std::vector<const Sx*> top = symbols();
    if (!top.empty()) {
        for (const Sx* u : top[0]->all("symbol")) {
            for (const Sx* p : u->all("pin")) {
                out.push_back(p);
            }
        }
    }
    return out;
}

const Sx* Converted::pin(const std::string& name) const {
    for (const Sx* p : pins()) {
        if (p->one("name").str(1) == name) {
            return p;
        }
    }
    return nullptr;
}

std::vector<std::string> Converted::numbers() const {
    std::vector<std::string> out;
    for (const tarvex::Message& m : messages) {
        out.push_back(m.number);
    }
    return out;
}

Converted convert(const std::string& viewLogic, const std::string& name,
                  const tarvex::KicadOptions& options) {
    Converted out;
    tarvex::Expected<void> settings = tarvex::useSettingsFile("");
    EXPECT_TRUE(settings.ok());
    tarvex::Expected<tarvex::Symbol> symbol = tarvex::readSymbolText(viewLogic, name);
    if (!symbol) {
        out.error = symbol.error().message;
        return out;
    }
    tarvex::Expected<std::string> text = tarvex::writeKicad(*symbol, options);
    // Taken after writeKicad, so that the writer's own warnings are included, and before its
    // result is checked, so that a refused symbol keeps its messages too.
    out.messages = symbol->messages();
    if (!text) {
        out.error = text.error().message;
        return out;
    }
    // ok only says that the writer gave a text. Text that does not parse fails the test below but
    // leaves ok true.
    out.ok = true;
    out.text = *text;
    std::string error;
    EXPECT_TRUE(parseSx(out.text, out.library, error)) << error << "\n" << out.text;
    return out;
}

Converted convertFixture(const std::string& path, const tarvex::KicadOptions& options) {
    std::string file = std::string(TARVEX_FIXTURES) + "/kicad/" + path;
    // "gates/ls04.1" gives "ls04.1". Without a slash rfind gives npos, npos + 1 wraps to 0, and
    // the whole path is the name.
    std::string name = path.substr(path.rfind('/') + 1);
    return convert(clitest::readFile(file), name, options);
}

const Sx* property(const Sx& symbol, const std::string& name) {
    for (const Sx* p : symbol.all("property")) {
        if (p->str(1) == name) {
            return p;
        }
    }
    return nullptr;
}

} // namespace kicadtest
