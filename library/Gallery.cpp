// The gallery page of a library: every symbol drawn, on one page with a search box.
#include "Gallery.h"

#include "Messages.h"
#include "NqPort.h"
#include "Render.h"

#include <algorithm>
#include <cmath>

namespace tarvex::lib {

// Percent-encodes byte by byte, so a UTF-8 letter of two bytes becomes two escapes. The slash
// stays as it is to keep the folders apart, while '%' itself is escaped, so a file name that
// already looks encoded still leads to the right file. For example, "a b/c#1" gives "a%20b/c%231".
std::string urlPathOf(std::string_view relativePath) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(relativePath.size());
    for (char ch : relativePath) {
        // Unsigned, because where char is signed a byte from 0x80 up would be negative and the
        // shift below would index before the start of kHex.
        auto c = static_cast<unsigned char>(ch);
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                     c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
        if (plain) {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    return out;
}

// Gathers what the card's search can find, one entry per line: properties and pin labels whose
// display attribute is set, the others being left out. The name and value are joined by '=' so
// that a query can ask for both at once. The page splits queries at white space, so no query word
// can match across two entries.
std::string searchTextOf(const NqSymbol& symbol) {
    std::string out;
    for (const UxObject* child : symbol.children().items()) {
        if (const NqProperty* property = asProperty(*child)) {
            if (property->getDisplayAttr()) {
                out += property->getName()->str();
                out += '=';
                out += property->value().str();
                out += '\n';
                // And as the picture shows it, in its file's form.
                if (property->fileFormHolds()) {
                    // Added beside the first form, not in its place, so that either spelling finds
                    // the card.
                    out += property->getFileForm()->name.str();
                    out += '=';
                    out += property->getFileForm()->value.str();
                    out += '\n';
                }
            }
        } else if (const NqPort* port = asPort(*child)) {
            if (port->getDisplayAttrSymbolPort()) {
                out += pinLabelOf(*port);
                out += '\n';
            }
        }
    }
    return out;
}

// The pointer starts out null, so a symbol for which the lookup sets nothing gives an empty
// string, and galleryHtml then leaves the device line off the card.
std::string deviceOf(const NqSymbol& symbol) {
    NqProperty* device = nullptr;
    symbol.getProperty("DEVICE", device);
    return device ? device->value().str() : std::string();
}

std::string cardMessage(const Diagnostic& message) {
    std::string out;
    if (message.line > 0) {
        out = "line " + std::to_string(message.line) + ": ";
    }
    return out + message.text + " [" + message.catalogue + " " + message.number + "]";
}

namespace {

/// The width of a card of one column, and of the gaps between columns, in
/// pixels; the page's grid uses the same numbers.
constexpr double kColumn = 220;
constexpr double kGap = 16;
/// Room for a picture on a card of one column (less the card's padding), and
/// the height the usual picture should keep within.
constexpr double kPictureWidth = kColumn - 14;
constexpr double kPictureHeight = 260;
/// The most columns a card spans; a wider picture scrolls on its card.
constexpr int kMaxSpan = 4;

} // namespace

// Finds the one scale, in pixels per unit, that all pictures share, so that their sizes can be
// compared across cards. It fits the upper quartile of the widths and of the heights, not the
// largest, so that a few huge symbols do not shrink the rest. With a usual width of 300 and height
// of 200, the scale is the smaller of 206/300 and 260/200, about 0.69.
double galleryScale(const std::vector<BatchItem>& items) {
    std::vector<double> widths, heights;
    for (const BatchItem& item : items) {
        // Only sizes above zero are gathered, which keeps the divisions below defined.
        if (!item.failed && item.pictureWidth > 0 && item.pictureHeight > 0) {
            widths.push_back(item.pictureWidth);
            heights.push_back(item.pictureHeight);
        }
    }
    // Must come before usual(), where size() - 1 would wrap around for an empty vector.
    if (widths.empty()) {
        return 1;
    }
    // Picks the element three quarters of the way up without a full sort: of four values the one
    // at index 2, of a single value that one. It reorders the vector, which is harmless as both
    // are local.
    auto usual = [](std::vector<double>& v) {
        auto at = v.begin() + static_cast<std::ptrdiff_t>((v.size() - 1) * 3 / 4);
        std::nth_element(v.begin(), at, v.end());
        return *at;
    };
    // The smaller ratio wins, so that a picture of the usual width and height fits in both
    // directions.
    double scale = std::min(kPictureWidth / usual(widths), kPictureHeight / usual(heights));
    // A library of tiny symbols is not blown up past three pixels a unit, nor
    // one of huge symbols shrunk to nothing.
    return std::clamp(scale, 0.2, 3.0);
}

namespace {

// The 220px and 16px of the grid must match kColumn and kGap, and the picture's padding of 6px and
// the card's border of 1px, on both sides, make up the 14 taken off in kPictureWidth. The rule for
// hidden cards is needed because the card's own display:flex would otherwise override the hidden
// attribute and the search would hide nothing.
constexpr const char* kStyle = R"(
:root{color-scheme:light;font-family:system-ui,sans-serif;background:#eef1f4;color:#1f2933}
body{margin:0}
header{position:sticky;top:0;z-index:1;display:flex;flex-wrap:wrap;gap:.5rem 1.5rem;
align-items:center;padding:.8rem 1.5rem;background:#fff;border-bottom:1px solid #d3d9df}
h1{font-size:1.2rem;margin:0;overflow-wrap:anywhere}
.summary,#count,.scale{color:#52606d;font-size:.9rem}
#q{font:inherit;padding:.35rem .6rem;min-width:min(26rem,90vw);border:1px solid #9aa5b1;border-radius:4px}
main{display:grid;grid-template-columns:repeat(auto-fill,minmax(220px,1fr));gap:16px;
padding:1.2rem 1.5rem;align-items:start}
.card{margin:0;background:#fff;border:1px solid #d3d9df;border-radius:6px;overflow:hidden;
display:flex;flex-direction:column;min-width:0}
.card[hidden]{display:none}
.card a.picture{display:flex;align-items:center;justify-content:center;min-height:120px;
padding:6px;border-bottom:1px solid #eef1f4;overflow:auto}
.card img{display:block;flex:none;max-width:none}
.card figcaption{padding:.5rem .7rem;font-size:.85rem;line-height:1.35}
.name{display:block;font-weight:600;font-size:.95rem;overflow-wrap:anywhere}
.device{display:block;overflow-wrap:anywhere}
.folder{display:block;color:#7b8794;overflow-wrap:anywhere}
.warnings{color:#b7791f;font-weight:600}
.messages{margin:.3rem 0 0;padding:0 0 0 1.1rem;color:#8a4b08;max-height:9.5rem;overflow:auto;
overflow-wrap:anywhere}
.broken a.picture{position:relative}
.broken a.picture::after{content:attr(data-missing);position:absolute;inset:0;display:flex;
align-items:center;justify-content:center;color:#c62828;text-align:center;padding:0 1rem}
.failed .picture{display:flex;align-items:center;justify-content:center;height:120px;
color:#c62828;padding:0 1rem;text-align:center;overflow-wrap:anywhere}
#none{padding:0 1.5rem;color:#52606d}
)";

// Goes into the page unescaped, so it must not contain a closing script tag. The query is kept in
// the address after '#', so a copied link repeats the search; replaceState fires no hashchange, so
// typing does not set off a second pass. Plus signs become spaces before decoding, which lets an
// encoded plus survive. Pictures that failed before the script ran are found by their zero natural
// width, later ones by the error event.
constexpr const char* kScript = R"(
(function () {
  var box = document.getElementById('q');
  var cards = Array.prototype.slice.call(document.querySelectorAll('.card'));
  var haystacks = cards.map(function (card) {
    return (card.getAttribute('data-search') || '').toLowerCase();
  });
  var count = document.getElementById('count');
  var none = document.getElementById('none');
  // Every word of the query must be found on the card.
  function apply() {
    var words = box.value.toLowerCase().split(/\s+/).filter(function (w) { return w !== ''; });
    var shown = 0;
    cards.forEach(function (card, k) {
      var match = words.every(function (w) { return haystacks[k].indexOf(w) !== -1; });
      card.hidden = !match;
      if (match) { shown++; }
    });
    count.textContent = shown + ' of ' + cards.length + ' shown';
    none.hidden = shown !== 0;
  }
  function fromAddress() {
    var m = /(?:^#|[#&])q=([^&]*)/.exec(location.hash) || /[?&]q=([^&]*)/.exec(location.search);
    if (!m) { return; }
    var text = m[1].replace(/\+/g, ' ');
    try { text = decodeURIComponent(text); } catch (e) { /* keep it as written */ }
    box.value = text;
  }
  // A picture that cannot be loaded says so instead of showing nothing.
  function broken(img) {
    var card = img.closest('.card');
    card.classList.add('broken');
    img.parentNode.setAttribute('data-missing', 'picture missing: ' + img.getAttribute('src'));
  }
  Array.prototype.forEach.call(document.querySelectorAll('.card img'), function (img) {
    if (img.complete && img.naturalWidth === 0 && img.getAttribute('src')) { broken(img); }
    img.addEventListener('error', function () { broken(img); });
  });
  box.addEventListener('input', function () {
    apply();
    try { history.replaceState(null, '', '#q=' + encodeURIComponent(box.value)); } catch (e) {}
  });
  window.addEventListener('hashchange', function () { fromAddress(); apply(); });
  fromAddress();
  apply();
})();
)";

// Just adds an s, so the word must have a regular plural; zero takes it too, as in "0 pins".
std::string plural(int n, const char* word) {
    return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

std::string pixels(double value) {
    return std::to_string(static_cast<long long>(std::max(1.0, std::round(value))));
}

} // namespace

// Totals and scale come first because the header shows them and each card's size depends on the
// scale; the cards then follow in the order of items. The script finds its elements by the ids q,
// count and none, the class card and the attribute data-search, so these must change together with
// kScript.
std::string galleryHtml(const std::string& title, const std::vector<BatchItem>& items) {
    int pins = 0, warned = 0, failed = 0;
    for (const BatchItem& item : items) {
        pins += item.pins;
        // Counts symbols with warnings, not the warnings: three on one symbol add 1.
        warned += item.warnings > 0 ? 1 : 0;
        failed += item.failed ? 1 : 0;
    }
    double scale = galleryScale(items);
    std::string html;
    html.reserve(2048 + items.size() * 600);
    html += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
            "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>";
    html += escapeXml(title);
    html += " - symbols</title>\n<style>";
    html += kStyle;
    html += "</style>\n</head>\n<body>\n<header>\n<h1>";
    html += escapeXml(title);
    html += "</h1>\n<span class=\"summary\">";
    html += plural(static_cast<int>(items.size()), "symbol") + ", " + plural(pins, "pin") + ", " +
            std::to_string(warned) + " with warnings";
    if (failed > 0) {
        html += ", " + std::to_string(failed) + " failed";
    }
    html += "</span>\n<span class=\"scale\">all at one scale: 100 units = " + pixels(100 * scale) +
            " px</span>\n";
    html += "<input id=\"q\" type=\"search\" "
            "placeholder=\"Search folder, name, DEVICE, properties, pins\" "
            "aria-label=\"Search folder, name, DEVICE, properties and pins\" "
            "autocomplete=\"off\">\n<span id=\"count\"></span>\n"
            "</header>\n<main id=\"cards\">\n";
    for (const BatchItem& item : items) {
        std::string name = escapeXml(item.cell);
        std::string folder;
        // Keeps the trailing slash, so "a/b/c" gives "a/b/"; an input without a slash leaves the
        // folder empty and its line off the card.
        if (size_t slash = item.input.rfind('/'); slash != std::string::npos) {
            folder = item.input.substr(0, slash + 1);
        }
        html += item.failed ? "<figure class=\"card failed\" data-name=\""
                            : "<figure class=\"card\" data-name=\"";
        html += name;
        html += "\" data-search=\"";
        // Joined by line breaks for the same reason as in searchTextOf, and escaped as a whole
        // since it stands inside a quoted attribute.
        html += escapeXml(folder + "\n" + item.cell + "\n" + item.device + "\n" + item.search);
        html += '"';
        double width = item.pictureWidth * scale, height = item.pictureHeight * scale;
        if (!item.failed && width + 14 > kColumn) {
            // Spanning n columns gives n * 220 + (n - 1) * 16 pixels, hence one gap is added
            // before dividing by column plus gap. A picture 300 wide needs 314, and 330 / 236
            // rounds up to 2 columns.
            int span = static_cast<int>(std::ceil((width + 14 + kGap) / (kColumn + kGap)));
            html += " style=\"grid-column:span " + std::to_string(std::min(span, kMaxSpan)) + "\"";
        }
        html += ">\n";
        // A failed card gets neither link nor image, so the script's check for missing pictures
        // passes it by.
        if (item.failed) {
            html += "<div class=\"picture\">";
            html += escapeXml(item.error.empty() ? "could not be drawn" : item.error);
            html += "</div>\n";
        } else {
            // Two layers in this order: first encoded as a URL, then escaped for the attribute
            // that holds it.
            std::string url = escapeXml(urlPathOf(item.output));
            html += "<a class=\"picture\" href=\"" + url + "\"><img src=\"" + url + "\" alt=\"" +
                    name + "\"";
            // The size applies the common scale and lets the browser reserve the space before the
            // lazy picture loads; without a known size the attributes are left out.
            if (width > 0 && height > 0) {
                html += " width=\"" + pixels(width) + "\" height=\"" + pixels(height) + "\"";
            }
            html += " loading=\"lazy\"></a>\n";
        }
        html += "<figcaption><span class=\"name\">" + name + "</span>";
        // Shown only where it tells more than the name above it.
        if (!item.device.empty() && item.device != item.cell) {
            html += "<span class=\"device\">" + escapeXml(item.device) + "</span>";
        }
        if (!folder.empty()) {
            html += "<span class=\"folder\">" + escapeXml(folder) + "</span>";
        }
        html += "<span class=\"pins\">" + plural(item.pins, "pin") + "</span>, ";
        if (item.warnings > 0) {
            html += "<span class=\"warnings\">" + plural(item.warnings, "warning") + "</span>";
            html += "<ul class=\"messages\">";
            // The list comes from messages and the number above it from warnings; messages of a
            // symbol whose warnings are zero are not shown.
            for (const Diagnostic& message : item.messages) {
                html += "<li>" + escapeXml(cardMessage(message)) + "</li>";
            }
            html += "</ul>";
        } else {
            html += "<span class=\"no-warnings\">no warnings</span>";
        }
        html += "</figcaption>\n</figure>\n";
    }
    // The script stands after the cards because it looks them up as soon as it runs.
    html += "</main>\n<p id=\"none\" hidden>No symbol matches the search.</p>\n<script>";
    html += kScript;
    html += "</script>\n</body>\n</html>\n";
    return html;
}

} // namespace tarvex::lib
