// The gallery page of a library: every symbol drawn, on one page with a search box.
#include "Gallery.h"

#include "Render.h"

namespace tarvex::cli {

std::string urlPathOf(std::string_view relativePath) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(relativePath.size());
    for (char ch : relativePath) {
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

namespace {

constexpr const char* kStyle = R"(
:root{color-scheme:light;font-family:system-ui,sans-serif;background:#eef1f4;color:#1f2933}
body{margin:0}
header{position:sticky;top:0;z-index:1;display:flex;flex-wrap:wrap;gap:.5rem 1.5rem;
align-items:center;padding:.8rem 1.5rem;background:#fff;border-bottom:1px solid #d3d9df}
h1{font-size:1.2rem;margin:0;overflow-wrap:anywhere}
.summary,#count{color:#52606d;font-size:.9rem}
#q{font:inherit;padding:.35rem .6rem;min-width:16rem;border:1px solid #9aa5b1;border-radius:4px}
main{display:grid;grid-template-columns:repeat(auto-fill,minmax(210px,1fr));gap:1rem;
padding:1.2rem 1.5rem}
.card{margin:0;background:#fff;border:1px solid #d3d9df;border-radius:6px;overflow:hidden;
display:flex;flex-direction:column}
.card[hidden]{display:none}
.card a.picture{display:block;height:180px;padding:6px;border-bottom:1px solid #eef1f4}
.card img{width:100%;height:100%;object-fit:contain}
.card figcaption{padding:.5rem .7rem;font-size:.85rem;line-height:1.35}
.name{display:block;font-weight:600;font-size:.95rem;overflow-wrap:anywhere}
.folder{display:block;color:#7b8794;overflow-wrap:anywhere}
.warnings{color:#b7791f;font-weight:600}
.broken a.picture{position:relative}
.broken a.picture::after{content:attr(data-missing);position:absolute;inset:0;display:flex;
align-items:center;justify-content:center;color:#c62828;text-align:center;padding:0 1rem}
.failed .picture{display:flex;align-items:center;justify-content:center;height:180px;
color:#c62828;padding:0 1rem;text-align:center;overflow-wrap:anywhere}
#none{padding:0 1.5rem;color:#52606d}
)";

constexpr const char* kScript = R"(
(function () {
  var box = document.getElementById('q');
  var cards = Array.prototype.slice.call(document.querySelectorAll('.card'));
  var count = document.getElementById('count');
  var none = document.getElementById('none');
  function apply() {
    var text = box.value.trim().toLowerCase();
    var shown = 0;
    cards.forEach(function (card) {
      var name = (card.getAttribute('data-name') || '').toLowerCase();
      var match = text === '' || name.indexOf(text) !== -1;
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

std::string plural(int n, const char* word) {
    return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

} // namespace

std::string galleryHtml(const std::string& title, const std::vector<BatchItem>& items) {
    int pins = 0, warned = 0, failed = 0;
    for (const BatchItem& item : items) {
        pins += item.pins;
        warned += item.warnings > 0 ? 1 : 0;
        failed += item.failed ? 1 : 0;
    }
    std::string html;
    html.reserve(2048 + items.size() * 400);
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
    html += "</span>\n<input id=\"q\" type=\"search\" placeholder=\"Filter by name\" "
            "aria-label=\"Filter by name\" autocomplete=\"off\">\n<span id=\"count\"></span>\n"
            "</header>\n<main id=\"cards\">\n";
    for (const BatchItem& item : items) {
        std::string name = escapeXml(item.cell);
        std::string folder;
        if (size_t slash = item.input.rfind('/'); slash != std::string::npos) {
            folder = escapeXml(item.input.substr(0, slash + 1));
        }
        html += item.failed ? "<figure class=\"card failed\" data-name=\""
                            : "<figure class=\"card\" data-name=\"";
        html += name;
        html += "\">\n";
        if (item.failed) {
            html += "<div class=\"picture\">";
            html += escapeXml(item.error.empty() ? "could not be drawn" : item.error);
            html += "</div>\n";
        } else {
            std::string url = escapeXml(urlPathOf(item.output));
            html += "<a class=\"picture\" href=\"" + url + "\"><img src=\"" + url + "\" alt=\"" +
                    name + "\" loading=\"lazy\"></a>\n";
        }
        html += "<figcaption><span class=\"name\">" + name + "</span>";
        if (!folder.empty()) {
            html += "<span class=\"folder\">" + folder + "</span>";
        }
        html += "<span class=\"pins\">" + plural(item.pins, "pin") + "</span>, ";
        if (item.warnings > 0) {
            html += "<span class=\"warnings\">" + plural(item.warnings, "warning") + "</span>";
        } else {
            html += "<span class=\"no-warnings\">no warnings</span>";
        }
        html += "</figcaption>\n</figure>\n";
    }
    html += "</main>\n<p id=\"none\" hidden>No symbol matches the filter.</p>\n<script>";
    html += kScript;
    html += "</script>\n</body>\n</html>\n";
    return html;
}

} // namespace tarvex::cli
