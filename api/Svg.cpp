// Drawing a symbol as an SVG picture.
#include "tarvex/Svg.h"

#include "SymbolImpl.h"

#include "Render.h"

namespace tarvex {

std::string writeSvg(const Symbol& symbol, const SvgOptions& options) {
    useBuiltInSettingsUnlessSet();
    lib::RenderOptions render;
    render.hidden = options.hidden;
    render.title = options.title.empty() ? symbol.cellName() : options.title;
    return lib::renderSvg(*symbol.impl().loaded.symbol, render);
}

} // namespace tarvex
