// The gallery page of a library: one card per symbol.
#pragma once

#include "BatchRun.h"

#include <string>
#include <string_view>
#include <vector>

namespace tarvex::cli {

/// A relative path as a URL path: every byte but letters, digits, "-", ".",
/// "_", "~" and the "/" between folders percent-encoded, so that names with
/// "#", "?", "%", blanks or non-ASCII bytes still reach their file.
std::string urlPathOf(std::string_view relativePath);

/// The static index.html of a gallery: a grid of cards (picture, cell name,
/// folder, pin count, warnings) in the order of items, and a search box that
/// filters the cards by cell name. It needs no server and no network: the
/// filter is inline script, and an initial query comes from "#q=TEXT" or
/// "?q=TEXT" in the page's address. Every text is escaped. Items that failed
/// get a card with the reason instead of a picture.
std::string galleryHtml(const std::string& title, const std::vector<BatchItem>& items);

} // namespace tarvex::cli
