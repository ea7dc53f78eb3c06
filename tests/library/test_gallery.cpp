// Tests of the gallery page: escaping, links to the pictures, and the page in
// a real headless browser (when chromium is installed).
#include "CliTestSupport.h"
#include "Gallery.h"
#include "Pipeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using namespace tarvex::lib;

namespace {

using clitest::readFile;
using clitest::TempDir;
using clitest::writeFile;

BatchItem item(std::string input, std::string cell, int pins = 2, int warnings = 0) {
    BatchItem i;
    // This has to come before the next line, which moves input away.
    i.output = input + ".svg";
    i.input = std::move(input);
    i.cell = std::move(cell);
    i.pins = pins;
    i.warnings = warnings;
    return i;
}

// Slashes, dots, letters and digits pass through, so a path keeps its folders. The percent sign is
// escaped as well, or a name such as 100%.svg would be read as a broken escape. A character
// outside ASCII is escaped byte by byte in upper-case hex: the two bytes c3 a9 become %C3%A9.
TEST(GalleryPage, UrlPathsReachEveryFileName) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"a/b/and2.1.svg", "a/b/and2.1.svg"},
        {"x #1?.svg", "x%20%231%3F.svg"},
        {"100%.svg", "100%25.svg"},
        {"caf\xc3\xa9.svg", "caf%C3%A9.svg"},
        {"q\"'<>&.svg", "q%22%27%3C%3E%26.svg"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(urlPathOf(c.in), c.out);
    }
}

// The same hostile strings land in the title, in attributes, in a link and in plain text. A link
// needs percent escapes and the other places need HTML entities, so each place is checked for its
// own form.
TEST(GalleryPage, EscapesEverythingItShows) {
    BatchItem nasty = item("dir\"x/<b>.1", "<script>alert('x')</script>&\"", 3, 2);
    BatchItem failed = item("bad.1", "bad", 0);
    failed.failed = true;
    // A failed item has no picture file, so its output is empty and the card must show the error
    // instead.
    failed.output.clear();
    failed.error = "bad.1: cannot read <file> & \"more\"";
    std::string html = galleryHtml("lib <&> \"x\"", {nasty, failed});

    // One script element: the page's own.
    size_t scripts = 0;
    // The cell name itself holds a script tag. Were it copied unescaped anywhere on the page, the
    // count would rise above one.
    for (size_t at = html.find("<script"); at != std::string::npos;
         at = html.find("<script", at + 1)) {
        ++scripts;
    }
    EXPECT_EQ(scripts, 1u);
    EXPECT_NE(html.find("<title>lib &lt;&amp;&gt; &quot;x&quot; - symbols</title>"),
              std::string::npos);
    EXPECT_NE(html.find("data-name=\"&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;&amp;&quot;\""),
              std::string::npos)
        << html;
    // In a link the quote becomes %22 and the angle brackets %3C and %3E, while the slash stays a
    // folder separator.
    EXPECT_NE(html.find("src=\"dir%22x/%3Cb%3E.1.svg\""), std::string::npos) << html;
    EXPECT_NE(html.find("<span class=\"folder\">dir&quot;x/</span>"), std::string::npos);
    EXPECT_NE(html.find("3 pins</span>, <span class=\"warnings\">2 warnings</span>"),
              std::string::npos);
    // The failed file has a card with the reason and no picture.
    EXPECT_NE(html.find("<figure class=\"card failed\" data-name=\"bad\" "), std::string::npos);
    // What the search looks in is escaped too.
    EXPECT_NE(html.find("data-search=\"dir&quot;x/\n&lt;script&gt;"), std::string::npos) << html;
    EXPECT_NE(html.find("cannot read &lt;file&gt; &amp; &quot;more&quot;"), std::string::npos);
    // The failed file counts as a symbol and adds no pins: 3 + 0 = 3. The warnings part counts
    // symbols that have warnings, not the warnings, so two on one symbol give 1.
    EXPECT_NE(html.find("2 symbols, 3 pins, 1 with warnings, 1 failed"), std::string::npos);
}

TEST(GalleryPage, EveryPictureAtOneScale) {
    // A resistor, two gates and a large part: a unit is as many pixels on
    // every card, and the small symbols are not blown up to fill theirs.
    std::vector<BatchItem> items = {item("r.1", "r"), item("a.1", "a"), item("b.1", "b"),
                                    item("big.1", "big")};
    const double sizes[][2] = {{110, 30}, {150, 120}, {160, 130}, {900, 700}};
    for (size_t k = 0; k < items.size(); ++k) {
        items[k].pictureWidth = sizes[k][0];
        items[k].pictureHeight = sizes[k][1];
    }
    // One factor for the whole page, worked out from all the items. The checks keep it above 0.2
    // and, through 160 * scale <= 210, at no more than 1.3125.
    double scale = galleryScale(items);
    EXPECT_GT(scale, 0.2);
    std::string html = galleryHtml("lib", items);
    // The groups are the link, the width and the height in whole pixels. Pictures come in the
    // order of the items, so the running count also picks the row of sizes to compare with.
    std::regex img("<img src=\"([^\"]*)\"[^>]* width=\"([0-9]+)\" height=\"([0-9]+)\"");
    size_t seen = 0;
    for (auto it = std::sregex_iterator(html.begin(), html.end(), img);
         it != std::sregex_iterator(); ++it, ++seen) {
        double width = std::stod((*it)[2]), height = std::stod((*it)[3]);
        // Rounding to whole pixels may move a side by up to half a pixel.
        EXPECT_NEAR(width, sizes[seen][0] * scale, 0.5) << (*it)[1];
        EXPECT_NEAR(height, sizes[seen][1] * scale, 0.5) << (*it)[1];
    }
    EXPECT_EQ(seen, 4u) << html;
    // The usual symbol fits a card of one column; the large one spans more.
    EXPECT_LE(160 * scale, 210);
    // With no folder, properties or pin labels, the search text is just the name between newlines.
    // The style attribute follows it directly and carries the column span.
    EXPECT_NE(html.find("data-name=\"big\" data-search=\"\nbig\n\n\" style=\"grid-column:span"),
              std::string::npos)
        << html;
    EXPECT_EQ(std::count(html.begin(), html.end(), '\0'), 0);
    // A card that fits one column gets no style attribute.
    EXPECT_EQ(html.find("data-name=\"r\" data-search=\"\nr\n\n\" style"), std::string::npos);
}

// Each message is shown as its line number, its text and, in brackets, its first two fields. The
// text is escaped like the names are, since it can quote names and tags from the symbol file.
TEST(GalleryPage, CardsShowEachWarning) {
    BatchItem warned = item("gates/nand.1", "nand", 3, 2);
    Diagnostic nc, nameless;
    nc = {"kxj", "319", {"IN"}, "nand.1", 12, "pin named NC has pin type \"IN\""};
    nameless = {"kxj", "239", {}, "nand.1", 20, "a <pin> without a name"};
    warned.messages = {nc, nameless};
    std::string html = galleryHtml("lib", {warned});
    EXPECT_NE(html.find("<li>line 12: pin named NC has pin type &quot;IN&quot; [kxj 319]</li>"),
              std::string::npos)
        << html;
    EXPECT_NE(html.find("<li>line 20: a &lt;pin&gt; without a name [kxj 239]</li>"),
              std::string::npos);
}

TEST(GalleryPage, SearchTextHoldsPropertiesAndPinLabels) {
    std::string error;
    ASSERT_TRUE(applySettings("", error)) << error;
    // The checks below dereference symbol.symbol, so a failed import has to end the test here.
    LoadedSymbol symbol;
    ASSERT_TRUE(importSymbol(std::string(TARVEX_FIXTURES) + "/render/counter.1", {}, symbol, error))
        << error;
    std::string search = searchTextOf(*symbol.symbol);
    // The search text has one entry to a line. A newline on both sides makes a part match a whole
    // entry: LOAD would not be found inside a longer label that ends in LOAD.
    for (const char* part : {"DEVICE=CNT24\n", "PKG_TYPE=SO28\n", "REFDES=U?\n", "\nCOUNT[23:00]\n",
                             "\nLOAD\n", "\nRESET\n", "\nD[23:00]\n",
                             // both forms of a declaration the import rewrote
                             "\nSIGNAL=VCC;28\n", "\nPOWER_PINS=(VCC:28)\n"}) {
        EXPECT_NE(search.find(part), std::string::npos) << part << "\n" << search;
    }
    // The origin the import keeps is no property a user sees.
    EXPECT_EQ(search.find("QMV_VRTO"), std::string::npos);
    EXPECT_EQ(deviceOf(*symbol.symbol), "CNT24");
}

// The library folder is not empty, but its one file is no symbol. The command must fail without
// leaving a page that shows nothing.
TEST(GalleryCommand, EmptyLibrarySaysSoAndFails) {
    TempDir temp;
    fs::path lib = temp.path() / "lib", out = temp.path() / "gallery";
    writeFile(lib / "docs" / "readme.txt", "not a symbol\n");
    auto run = clitest::runTarvex({"gallery", lib.string(), "-o", out.string()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("no symbol files"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(out / "index.html"));
}

// ---- The page in a real browser.

const char* kChromium = "/usr/bin/chromium";

// Makes a small symbol whose pins are labelled IN1, IN2 and so on, 20 units apart: pin 3 lies at y
// = 60 with the label IN3. Text passed as more goes in as it is, so it must be whole lines that
// end in a newline.
std::string symbolText(const std::string& name, int pins, const std::string& more = "") {
    std::string text = "V 51\nK 1 " + name + "\nY 1\nD 0 0 100 100\nU 10 110 8 0 1 1 REF=U?\n" +
                       more + "b 20 0 80 100\n";
    for (int k = 1; k <= pins; ++k) {
        std::string y = std::to_string(20 * k);
        text += "P " + std::to_string(k) + " 0 " + y + " 20 " + y + " 0 2 0\n";
        text += "L 25 " + y + " 8 0 2 0 1 0 IN" + std::to_string(k) + "\n";
    }
    return text + "E\n";
}

/// The page's DOM after its script ran, as chromium dumps it.
std::string dumpDom(const fs::path& page, const std::string& suffix) {
    // Each call gets a fresh profile, which stays in scope until pclose has waited for the browser
    // to end.
    TempDir profile;
    std::string command = std::string("timeout 120 ") + kChromium +
                          " --headless --disable-gpu --no-first-run"
                          " --disable-background-networking --disable-component-update"
                          " --disable-sync --user-data-dir='" +
                          profile.path().string() + "'";
    if (geteuid() == 0) {
        command += " --no-sandbox"; // chromium refuses to run as root otherwise
    }
    // The virtual time budget gives the page's script time to run before the dump. The path is
    // escaped, which also turns a single quote into %27 and keeps it from ending the shell's
    // quoting. The suffix is added as it is, because its # or ? must stay a separator; callers
    // escape the query after it.
    command += " --window-size=1200,3000 --virtual-time-budget=5000 --dump-dom"
               " 'file://" +
               urlPathOf(page.string()) + suffix + "' 2>/dev/null";
    std::string dom;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        // Without a browser the text is empty, and cardsOf finds no cards in it.
        return dom;
    }
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) {
        dom.append(buf, n);
    }
    pclose(pipe);
    return dom;
}

/// An attribute value as the browser serialised it, unescaped (browsers differ
/// in whether they escape < and > there).
std::string unescape(std::string text) {
    // The ampersand comes last. Done first, it would turn &amp;lt; into &lt; and then into <,
    // though the text meant was &lt;.
    for (auto [from, to] : {std::pair{"&lt;", "<"},
                            {"&gt;", ">"},
                            {"&quot;", "\""},
                            {"&#39;", "'"},
                            {"&amp;", "&"}}) {
        // The search goes on behind the character just put in, so &amp;amp; becomes &amp; and is
        // not unescaped a second time.
        for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + 1)) {
            text.replace(at, std::string(from).size(), to);
        }
    }
    return text;
}

// Names in page order. A card is either shown or hidden; broken is a separate mark, so a name in
// it is also in one of the other two.
struct Cards {
    std::vector<std::string> shown, hidden, broken;
};

Cards cardsOf(const std::string& dom) {
    Cards cards;
    // The groups are the card's further classes, its name, and the rest of the tag, where the
    // hidden attribute is looked for.
    std::regex card("<figure class=\"card([^\"]*)\" data-name=\"([^\"]*)\"([^>]*)>");
    for (auto it = std::sregex_iterator(dom.begin(), dom.end(), card); it != std::sregex_iterator();
         ++it) {
        std::string name = unescape((*it)[2]);
        bool hidden = (*it)[3].str().find("hidden") != std::string::npos;
        (hidden ? cards.hidden : cards.shown).push_back(name);
        if ((*it)[1].str().find("broken") != std::string::npos) {
            cards.broken.push_back(name);
        }
    }
    return cards;
}

TEST(GalleryBrowser, ShowsOneCardPerSymbolAndFilters) {
    if (access(kChromium, X_OK) != 0) {
        GTEST_SKIP() << "no " << kChromium;
    }
    TempDir temp;
    fs::path lib = temp.path() / "lib", out = temp.path() / "gallery";
    writeFile(
        lib / "gates" / "alpha.1",
        symbolText("alpha", 2, "U 10 -10 8 0 1 3 DEVICE=74HC00\nU 10 -20 8 0 1 0 PKG=SO14\n"));
    writeFile(lib / "gates" / "alphabet.2", symbolText("alphabet", 3));
    writeFile(lib / "beta.1", symbolText("beta", 1));
    // The text inside says odd, but the card is named after the file without its .1, which is what
    // the special query below expects.
    writeFile(lib / "odd names" / "q #1 & <x>.1", symbolText("odd", 2));
    writeFile(lib / "readme.txt", "not a symbol\n");
    auto run = clitest::runTarvex({"gallery", lib.string(), "-o", out.string()});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    fs::path page = out / "index.html";
    ASSERT_TRUE(fs::is_regular_file(page));

    Cards all = cardsOf(dumpDom(page, ""));
    EXPECT_EQ(all.shown.size(), 4u) << readFile(page);
    EXPECT_TRUE(all.hidden.empty());
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(all.broken.empty()) << all.broken.front(); // every picture loaded

    // The query matches parts of words, so alphabet is found too; beta and the oddly named symbol
    // are hidden.
    Cards alpha = cardsOf(dumpDom(page, "#q=alpha"));
    EXPECT_EQ(alpha.shown, (std::vector<std::string>{"alpha", "alphabet"}));
    EXPECT_EQ(alpha.hidden.size(), 2u);

    // Letter case does not matter, and the query may come as ?q=.
    Cards beta = cardsOf(dumpDom(page, "?q=BETA"));
    EXPECT_EQ(beta.shown, (std::vector<std::string>{"beta"}));

    // The query is escaped to q%20%231%20%26%20%3Cx%3E, and the page must decode it before it
    // matches.
    Cards special = cardsOf(dumpDom(page, "#q=" + urlPathOf("q #1 & <x>")));
    EXPECT_EQ(special.shown, (std::vector<std::string>{"q #1 & <x>"}));

    // The search looks at folder, DEVICE, other property values and pin
    // names too, and every word must match.
    struct Query {
        const char* query;
        std::vector<std::string> shown;
    } queries[] = {
        {"74hc00", {"alpha"}},       {"so14", {"alpha"}},
        {"IN3", {"alphabet"}},       {"gates/", {"alpha", "alphabet"}},
        {"gates in3", {"alphabet"}}, {"gates beta", {}},
    };
    // IN3 is found only in alphabet, the one symbol with three pins. The query gates beta finds
    // nothing, since beta lies outside the gates folder.
    for (const Query& q : queries) {
        EXPECT_EQ(cardsOf(dumpDom(page, "#q=" + urlPathOf(q.query))).shown, q.shown) << q.query;
    }

    // The check for loaded pictures does see a missing one.
    fs::remove(out / "beta.1.svg");
    // This comes last because it damages the output: the page still links to the picture that was
    // removed.
    Cards missing = cardsOf(dumpDom(page, ""));
    EXPECT_EQ(missing.broken, (std::vector<std::string>{"beta"}));
}

} // namespace
