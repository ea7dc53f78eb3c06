// Drawing a symbol as an SVG picture.
#include "tarvex/Svg.h"

#include "SymbolImpl.h"

#include "Render.h"
#include "StreamSink.h"

namespace tarvex {

namespace {

lib::RenderOptions renderOptionsOf(const Symbol& symbol, const SvgOptions& options) {
    lib::RenderOptions render;
    render.hidden = options.hidden;
    // An empty title means that none was chosen, so the picture takes the cell name, which may
    // itself fall back to the name of the symbol.
    render.title = options.title.empty() ? symbol.cellName() : options.title;
    return render;
}

} // namespace

std::string writeSvg(const Symbol& symbol, const SvgOptions& options) {
    useBuiltInSettingsUnlessSet();
    return lib::renderSvg(*symbol.impl().loaded.symbol, renderOptionsOf(symbol, options));
}

// Same drawing as above, sent to out piece by piece as the renderer hands it over. Errors of the
// stream show only in its state.
void writeSvg(const Symbol& symbol, std::ostream& out, const SvgOptions& options) {
    useBuiltInSettingsUnlessSet();
    api::StreamSink sink(out);
    lib::renderSvg(*symbol.impl().loaded.symbol, renderOptionsOf(symbol, options), sink);
}

} // namespace tarvex
