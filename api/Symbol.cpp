// tarvex::Symbol, reading symbol files, and messages.
#include "tarvex/Symbol.h"

#include "tarvex/Version.h"

#include "SymbolImpl.h"

#include "NqSymbol.h"
#include "Render.h"
#include "SymbolFile.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace tarvex {

// A Symbol starts out with an Impl and a loaded symbol, and the methods dereference both without a
// test. The assert guards this only in builds that keep asserts.
Symbol::Symbol(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {
    assert(impl_ && impl_->loaded.symbol != nullptr);
}
// Moving takes the Impl along, so a moved-from Symbol may only be assigned to or destroyed. The
// special members are defined here because Impl is complete in this file.
Symbol::Symbol(Symbol&& other) noexcept = default;
Symbol& Symbol::operator=(Symbol&& other) noexcept = default;
Symbol::~Symbol() = default;

const std::string& Symbol::file() const {
    return impl_->file;
}

// A symbol loaded without a cell answers with its own name.
std::string Symbol::cellName() const {
    const lib::LoadedSymbol& loaded = impl_->loaded;
    return loaded.cell ? loaded.cell->getName()->str() : loaded.symbol->getName()->str();
}

int Symbol::pinCount() const {
    return lib::countPins(*impl_->loaded.symbol);
}

// Built anew from the status at each call, so messages added by a later export are included. Those
// about a temporary file are renamed to the file the caller knows.
std::vector<Message> Symbol::messages() const {
    return toMessages(lib::diagnosticsOf(impl_->file, *impl_->loaded.status), impl_->readPath,
                      impl_->file);
}

int Symbol::messageCount() const {
    return impl_->loaded.status->getMessageCount();
}

// The reference leads into what the Impl holds. Moving the Symbol hands over the same Impl, so the
// reference survives a move but must not be used after the final owner is gone.
NqSymbol& Symbol::hostSymbol() {
    return *impl_->loaded.symbol;
}

const NqSymbol& Symbol::hostSymbol() const {
    return *impl_->loaded.symbol;
}

// Leaves readPath empty, which means that messages need no renaming; readSymbolText fills it in
// afterwards.
Symbol makeSymbol(lib::LoadedSymbol loaded, std::string file) {
    auto impl = std::make_unique<Symbol::Impl>();
    impl->loaded = std::move(loaded);
    impl->file = std::move(file);
    return Symbol(std::move(impl));
}

Message toMessage(lib::Diagnostic d) {
    Message m;
    m.catalogue = std::move(d.catalogue);
    m.number = std::move(d.number);
    m.arguments = std::move(d.arguments);
    m.file = std::move(d.file);
    m.line = d.line;
    m.text = std::move(d.text);
    return m;
}

std::vector<Message> toMessages(std::vector<lib::Diagnostic> diagnostics,
                                const std::string& readPath, const std::string& file) {
    std::vector<Message> out;
    out.reserve(diagnostics.size());
    for (lib::Diagnostic& d : diagnostics) {
        // Only an exact match is renamed, so messages about other files keep their names. An empty
        // readPath switches this off, or messages without a file would be given one.
        if (!readPath.empty() && d.file == readPath) {
            d.file = file;
        }
        out.push_back(toMessage(std::move(d)));
    }
    return out;
}

std::string formatMessage(const Message& message) {
    std::string where = message.file;
    if (message.line > 0) {
        where += ":" + std::to_string(message.line);
    }
    return where + ": warning: " + message.text + " [" + message.catalogue + " " + message.number +
           "]";
}

Expected<Symbol> readSymbolFile(const std::string& path, const ReadOptions& options) {
    useBuiltInSettingsUnlessSet();
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(path, ec);
    lib::LoadedSymbol loaded;
    std::string error;
    // A pipe can be read only once: the import takes it as it comes.
    if (!ec && std::filesystem::is_fifo(status)) {
        // No test object is passed and no second look follows: the bytes are gone once read, so
        // the import's own error has to do.
        if (!lib::importSymbol(path, options.ignore, loaded, error, {}, nullptr, options.stop)) {
            return Error{error};
        }
        return makeSymbol(std::move(loaded), path);
    }
    // Anything but a regular file is refused without being opened.
    if (ec || !std::filesystem::is_regular_file(status)) {
        lib::FileTest test = lib::testSymbolFile(path);
        if (test.kind != lib::FileKind::Symbol) {
            return Error{path + ": " + test.reason};
        }
    }
    // The file is tested on the bytes the import reads. When the import fails
    // or the test refuses the file, the test of the whole file says why, as
    // it would have before the import.
    lib::SymbolFileTest test;
    const bool imported =
        lib::importSymbol(path, options.ignore, loaded, error, {}, &test, options.stop);
    // Comes before the whole-file test below, which would delay the return after a stop.
    if (!imported && options.stop != nullptr && options.stop->load() != 0) {
        return Error{error}; // stopped: no time for a second look at the file
    }
    // finish() is asked only after a successful import. If it refuses but the whole-file test
    // accepts, the imported symbol is returned: the test of the whole file has the last word.
    if (!imported || test.finish().kind != lib::FileKind::Symbol) {
        lib::FileTest whole = lib::testSymbolFile(path);
        if (whole.kind != lib::FileKind::Symbol) {
            return Error{path + ": " + whole.reason};
        }
        // The file did pass as a symbol file, so the import's error is the real reason.
        if (!imported) {
            return Error{error};
        }
    }
    return makeSymbol(std::move(loaded), path);
}

namespace {

/// A file of this process's own in the temporary folder, removed with it.
class TemporaryFile {
  public:
    TemporaryFile() {
        std::error_code ec;
        std::filesystem::path folder = std::filesystem::temp_directory_path(ec);
        std::string pattern = (ec ? std::filesystem::path("/tmp") : folder) / "tarvex-XXXXXX";
        // mkstemp replaces the X's in pattern with the name it chose and creates the file. On
        // failure path_ stays empty, which is what readSymbolText tests.
        int fd = mkstemp(pattern.data());
        if (fd >= 0) {
            fd_ = fd;
            path_ = pattern;
        }
    }
    ~TemporaryFile() {
        if (fd_ >= 0) {
            close(fd_);
            std::remove(path_.c_str());
        }
    }
    // A copy would close the same descriptor and remove the same file a second time.
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    const std::string& path() const { return path_; }

    /// Writes data whole; false on failure.
    bool write(std::string_view data) {
        // One write may take only part of the data: if 4 of 10 bytes go through, the next round
        // starts with the other 6.
        while (!data.empty()) {
            ssize_t n = ::write(fd_, data.data(), data.size());
            if (n <= 0) {
                return false;
            }
            data.remove_prefix(static_cast<std::size_t>(n));
        }
        return true;
    }

  private:
    int fd_ = -1;
    std::string path_;
};

} // namespace

Expected<Symbol> readSymbolText(std::string_view text, const std::string& name,
                                const ReadOptions& options) {
    useBuiltInSettingsUnlessSet();
    // The translator reads from a path, so the text goes through a file.
    TemporaryFile file;
    if (file.path().empty() || !file.write(text)) {
        return Error{name + ": cannot make a temporary file for the text"};
    }
    lib::LoadedSymbol loaded;
    std::string error;
    if (!lib::importSymbol(file.path(), options.ignore, loaded, error, cellNameOf(name), nullptr,
                           options.stop)) {
        // The caller never saw the temporary path, so an error that begins with it is put under
        // name instead.
        if (error.starts_with(file.path())) {
            error.replace(0, file.path().size(), name);
        }
        return Error{error};
    }
    Symbol symbol = makeSymbol(std::move(loaded), name);
    // Kept as text for matching in messages(); the file itself is removed when this function
    // returns.
    symbol.impl().readPath = file.path();
    return symbol;
}

bool isSymbolFile(const std::string& path) {
    return lib::isSymbolFile(path);
}

std::string cellNameOf(const std::string& path) {
    return lib::cellNameOf(path);
}

const char* version() {
    return TARVEX_VERSION;
}

} // namespace tarvex
