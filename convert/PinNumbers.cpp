// Pin-number tables for the export: from a CSV file, or from the ports' own "$PN" numbers.
#include "PinNumbers.h"

#include "JsonFile.h"
#include "NqGraphics.h"
#include "NqPort.h"
#include "TarvexMessages.h"
#include "TarvexWriter.h"

#include <algorithm>
#include <cassert>

namespace tarvex::lib {

namespace {

bool isBlankText(const std::string& text) {
    return text.find_first_not_of(" \t") == std::string::npos;
}

/// The first fault of a table read from CSV that the export could not use:
/// a NUL byte (which would end a text early), a column without a name (its
/// values would be written as attributes without one), or a value in a
/// column past the named ones. Empty columns after the last name are
/// allowed: spreadsheets pad rows with them.
std::string checkPinTable(const UxTableEx& table, const std::vector<int>& rowLines, int& line) {
    UxString cell;
    int named = 0;
    for (int column = 0; column < table.getColumnCount(); ++column) {
        table.getCell(0, column, &cell);
        if (!isBlankText(cell.str())) {
            named = column + 1;
        }
    }
    for (int row = 0; row < table.getRowCount(); ++row) {
        line = rowLines[static_cast<std::size_t>(row)];
        for (int column = 0; column < table.getColumnCount(); ++column) {
            table.getCell(row, column, &cell);
            const std::string where = "column " + std::to_string(column + 1);
            if (cell.str().find('\0') != std::string::npos) {
                return where + " holds a NUL character";
            }
            if (row == 0 && column < named && isBlankText(cell.str())) {
                return where + " has no name: the first row names every column";
            }
            if (row > 0 && column >= named && !cell.str().empty()) {
                return "a value in " + where + ", which the first row does not name";
            }
        }
    }
    return "";
}

} // namespace

bool readPinTable(const std::string& text, UxTableEx& table, std::string& error) {
    UxTableEx read;
    std::vector<int> rowLines;
    UxCsvResult result = uxReadCsv(text, read, &rowLines);
    if (!result.ok) {
        error = std::to_string(result.line) + ": " + result.error;
        return false;
    }
    int line = 0;
    std::string why = checkPinTable(read, rowLines, line);
    if (!why.empty()) {
        error = std::to_string(line) + ": " + why;
        return false;
    }
    table = read;
    return true;
}

bool loadPinTable(const std::string& path, UxTableEx& table, std::string& error) {
    std::string text;
    std::string why;
    if (!readWholeFile(path, text, why)) {
        error = path + ": " + why;
        return false;
    }
    if (!readPinTable(text, table, why)) {
        error = path + ":" + why;
        return false;
    }
    return true;
}

namespace {

void reportBusNumbersMismatch(const NqPortBundled& bus, const std::string& number,
                              UxStatus& status) {
    std::string count = std::to_string(bus.getMemberCount());
    auto* message = new UxMessage(kxj::catalogue, kxj::BusNumbersMismatch, bus.getName()->getChar(),
                                  number.c_str(), count.c_str());
    message->setLine(bus.getSourceLine());
    status.addMessage(message);
}

/// The displayed ports of symbol, the symbol's own children in order, each
/// once: the pins a walk of the writer numbers.
template <class Visit> void forEachDisplayedPort(const NqSymbol& symbol, Visit visit) {
    for (const UxObject* item : symbol.children().items()) {
        // Ports and the common graphics by their exact type, to spare a
        // dynamic_cast for each of a large symbol's children.
        const NqPort* port = nullptr;
        if (uxIsExactly<NqPortReference>(*item) || uxIsExactly<NqPortBundled>(*item)) {
            port = static_cast<const NqPort*>(item);
        } else if (uxIsExactly<NqLine2D>(*item) || uxIsExactly<NqPolyLine>(*item) ||
                   uxIsExactly<NqArc>(*item) || uxIsExactly<NqCommentText>(*item) ||
                   uxIsExactly<NqProperty>(*item)) {
            continue;
        } else {
            port = dynamic_cast<const NqPort*>(item);
        }
        // The writer skips pins that are not displayed without asking the table.
        if (port != nullptr && port->getDisplayAttrSymbolPort() != nullptr &&
            port->isDisplayed(true)) {
            visit(*port);
        }
    }
}

const NqPortBundled* asBus(const NqPort& port) {
    return uxIsExactly<NqPortBundled>(port)     ? static_cast<const NqPortBundled*>(&port)
           : uxIsExactly<NqPortReference>(port) ? nullptr
                                                : dynamic_cast<const NqPortBundled*>(&port);
}

std::string pinNumberOf(const NqPort& port) {
    NqProperty* property = nullptr;
    if (port.getProperty("$PN", property) && property != nullptr) {
        return property->value().str();
    }
    return "";
}

} // namespace

void reportBusNumbersMismatch(const NqPortBundled& bus, UxStatus& status) {
    reportBusNumbersMismatch(bus, pinNumberOf(bus), status);
}

PortPinNumbers::PortPinNumbers(const NqSymbol& symbol, UxStatus& status) {
    forEachDisplayedPort(symbol, [this, &status](const NqPort& portRef) {
        const NqPort* port = &portRef;
        std::string number = pinNumberOf(*port);
        const NqPortBundled* bundle = asBus(*port);
        if (bundle == nullptr) {
            addPin(port->getName()->str(), std::move(number));
            return;
        }
        // The members by index and name, without making their objects.
        const auto members = static_cast<std::size_t>(bundle->getMemberCount());
        std::vector<std::string> numbers;
        if (!TarvexWriter::busMemberNumbers(number, members, bundle->getOrderFlag() != 0,
                                            numbers)) {
            reportBusNumbersMismatch(*bundle, number, status);
        }
        UxString key;
        for (std::size_t k = 0; k < members; ++k) {
            bundle->getMemberFullName(static_cast<int>(k), &key);
            addPin(std::move(key.str()),
                   k < numbers.size() ? std::move(numbers[k]) : std::string());
        }
    });
}

void PortPinNumbers::addPin(std::string key, std::string number) {
    pins_.push_back(Pin{std::move(key), std::move(number)});
}

int PortPinNumbers::take(std::size_t pin) const {
    pins_[pin].taken = true;
    next_ = pin + 1;
    return static_cast<int>(pin) + 1;
}

int PortPinNumbers::findRow(const char* key, int, int, int) const {
    if (key == nullptr) {
        return -1;
    }
    const std::string_view wanted(key);
    if (inOrder_ && next_ < pins_.size() && pins_[next_].key == wanted) {
        return take(next_);
    }
    if (inOrder_) {
        // Every row before next_ has been handed out, in order.
        inOrder_ = false;
        for (std::size_t pin = 0; pin < pins_.size(); ++pin) {
            rowsByKey_[pins_[pin].key].pins.push_back(pin);
        }
        for (auto& [name, rows] : rowsByKey_) {
            while (rows.next < rows.pins.size() && pins_[rows.pins[rows.next]].taken) {
                ++rows.next;
            }
        }
    }
    auto found = rowsByKey_.find(wanted);
    if (found == rowsByKey_.end() || found->second.next >= found->second.pins.size()) {
        return -1;
    }
    return take(found->second.pins[found->second.next++]);
}

void PortPinNumbers::getCell(int row, int column, UxString* out) const {
    assert(out != nullptr && "getCell needs an output string");
    if (out == nullptr) {
        return;
    }
    if (row < 0 || column < 0 || column > 1 || static_cast<std::size_t>(row) > pins_.size()) {
        out->empty();
        return;
    }
    if (row == 0) {
        *out = column == 0 ? "key" : "#";
        return;
    }
    const Pin& pin = pins_[static_cast<std::size_t>(row) - 1];
    *out = std::string_view(column == 0 ? pin.key : pin.number);
}

} // namespace tarvex::lib
