// Writing a symbol as a ViewLogic symbol file, and pin-number tables.
#include "tarvex/ViewLogic.h"

#include "SymbolImpl.h"

#include "PinNumbers.h"
#include "Pipeline.h"
#include "StreamSink.h"
#include "UxTableEx.h"

namespace tarvex {

struct PinTable::Impl {
    UxTableEx table;
};

PinTable::PinTable(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here, where Impl is complete. A moved-from table has no Impl left and may only be
// assigned to or destroyed.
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

namespace {

// Borrows the table from options, so it is good only while they live. nullptr tells the export
// that there is no table.
const UxTableEx* tableOf(const ViewLogicOptions& options) {
    return options.pinTable ? &options.pinTable->impl().table : nullptr;
}

} // namespace

std::string writeViewLogic(Symbol& symbol, const ViewLogicOptions& options) {
    useBuiltInSettingsUnlessSet();
    lib::LoadedSymbol& loaded = symbol.impl().loaded;
    // The status outlives this call while the stop flag belongs to the caller, so the flag is set
    // for the export and taken away after it. Otherwise a later use of the status could read a
    // flag that no longer exists.
    loaded.status->setStopFlag(options.stop);
    std::string text = lib::exportSymbol(*loaded.symbol, tableOf(options), *loaded.status);
    loaded.status->setStopFlag(nullptr);
    return text;
}

void writeViewLogic(Symbol& symbol, std::ostream& out, const ViewLogicOptions& options) {
    useBuiltInSettingsUnlessSet();
    lib::LoadedSymbol& loaded = symbol.impl().loaded;
    // Set and cleared around the export as in the version that returns a string.
    loaded.status->setStopFlag(options.stop);
    api::StreamSink sink(out);
    lib::exportSymbol(*loaded.symbol, tableOf(options), *loaded.status, sink);
    loaded.status->setStopFlag(nullptr);
}

} // namespace tarvex
