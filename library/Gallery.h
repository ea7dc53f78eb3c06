// The gallery page of a library: one card per symbol.
#pragma once

#include "BatchRun.h"
#include "Messages.h"
#include "NqSymbol.h"
#include "UxStatus.h"

#include <string>
#include <string_view>
#include <vector>

namespace tarvex::lib {

/// A relative path as a URL path: every byte but letters, digits, "-", ".",
/// "_", "~" and the "/" between folders percent-encoded, so that names with
/// "#", "?", "%", blanks or non-ASCII bytes still reach their file.
std::string urlPathOf(std::string_view relativePath);

/// What the gallery's search looks in for a symbol, besides its folder and
/// cell name: each displayed body property as NAME=VALUE (hidden ones too)
/// and each pin's name as its label shows it, one per line.
std::string searchTextOf(const NqSymbol& symbol);

/// The value of the symbol's DEVICE property, or empty.
std::string deviceOf(const NqSymbol& symbol);

/// A message as a card shows it: «line 12: TEXT [kxj 239]» (without the line
/// when the message has none).
std::string cardMessage(const Diagnostic& message);

/// The scale, in pixels per symbol unit, at which a gallery shows all of the
/// pictures: one scale, so that a grid unit has the same size on every card,
/// chosen so that the usual symbol of the library (three in four) fits a
/// card of one column; larger ones span more columns. Pictures of failed
/// items do not count.
double galleryScale(const std::vector<BatchItem>& items);

/// The static index.html of a gallery: a grid of cards (picture, cell name,
/// DEVICE, folder, pin count, each warning) in the order of items, every
/// picture at galleryScale, and a search box that filters the cards by
/// folder, cell name, DEVICE and the other property values and pin names
/// (searchTextOf); several words must all match. It needs no server and no
/// network: the filter is inline script, and an initial query comes from
/// "#q=TEXT" or "?q=TEXT" in the page's address. Every text is escaped.
/// Items that failed get a card with the reason instead of a picture.
std::string galleryHtml(const std::string& title, const std::vector<BatchItem>& items);

} // namespace tarvex::lib
