// Writing a symbol as a ViewLogic symbol file, and pin-number tables.
#include "tarvex/ViewLogic.h"

#include "SymbolImpl.h"

#include "PinNumbers.h"
#include "UxTableEx.h"

namespace tarvex {

struct PinTable::Impl {
    UxTableEx table;
};

PinTable::PinTable(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
PinTable::PinTable(PinTable&& other) noexcept = default;
PinTable& PinTable::operator=(PinTable&& other) noexcept = default;
PinTable::~PinTable() = default;

Expected<PinTable> PinTable::load(const std::string& path) {
    auto impl = std::make_unique<Impl>();
    std::string error;
    if (!lib::loadPinTable(path, impl->table, error)) {
        return Error{error};
    }
    return PinTable(std::move(impl));
}

std::string writeViewLogic(Symbol& symbol, const ViewLogicOptions& options) {
    useBuiltInSettingsUnlessSet();
    lib::LoadedSymbol& loaded = symbol.impl().loaded;
    loaded.status->setStopFlag(options.stop);
    std::string text = lib::exportSymbol(
        *loaded.symbol, options.pinTable ? &options.pinTable->impl().table : nullptr,
        *loaded.status);
    loaded.status->setStopFlag(nullptr);
    return text;
}

} // namespace tarvex
