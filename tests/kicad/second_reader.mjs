// A second reader of KiCad symbol libraries: kicadts (from the npm registry)
// parses each file given and prints what it found, one JSON line per file:
// {"file", "symbols": [[symbol, unit, type, shape, name, number], ...]} or
// {"file", "error"}. Usage: node second_reader.mjs NODE_MODULES FILE...
import { readFileSync } from "node:fs"
import { join } from "node:path"
import { pathToFileURL } from "node:url"

const { parseKicadSym } = await import(
  pathToFileURL(join(process.argv[2], "kicadts", "dist", "index.js")).href)

for (const file of process.argv.slice(3)) {
  try {
    const library = parseKicadSym(readFileSync(file, "utf8"))
    const pins = []
    for (const symbol of library.symbols) {
      pins.push([symbol.libraryId, "", "", "", "", ""])
      for (const unit of symbol.getChildren().filter((c) => c.token === "symbol")) {
        for (const pin of unit.getChildren().filter((c) => c.token === "pin")) {
          pins.push([symbol.libraryId, unit.libraryId, pin.pinElectricalType,
                     pin.pinGraphicStyle, pin.name, pin.number ?? pin._sxNumber?.value ?? null])
        }
      }
    }
    console.log(JSON.stringify({ file, symbols: pins }))
  } catch (e) {
    console.log(JSON.stringify({ file, error: String(e && e.message ? e.message : e) }))
  }
}
