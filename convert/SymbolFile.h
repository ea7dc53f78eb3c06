// Telling symbol files from the other files of a library folder: the one
// test that every command uses.
#pragma once

#include <string>
#include <string_view>

namespace tarvex::lib {

/// What a file is, as far as the commands care.
enum class FileKind {
    Symbol,     ///< its first record is "V", and nothing in it belongs to a schematic sheet
    Schematic,  ///< a symbol's header, but nets, junctions, segments, instances or connections
    Empty,      ///< no bytes, or only white space
    NotSymbol,  ///< its first record is not "V"
    Unreadable, ///< it cannot be opened or read
    NotRegular, ///< a folder, a device or a socket: not opened
};

/// The kind of a file and, for every kind but Symbol, why, in words that
/// follow "PATH: " (such as "not a symbol file: its first record is not "V"
/// (it begins with "# Parts")").
struct FileTest {
    FileKind kind = FileKind::NotSymbol;
    std::string reason;
};

/// The content part of testSymbolFile, fed with the file's bytes as they are
/// read, in order and in pieces of any size; so that a file the import reads
/// anyway is tested on the bytes it reads rather than read a second time.
class SymbolFileTest {
  public:
    /// Looks at the next bytes of the file.
    void feed(std::string_view bytes);
    /// True once the bytes seen so far show that the file is not a symbol
    /// file: the rest need not be read.
    bool decided() const;
    /// The verdict, once every byte of the file has been fed (what
    /// testSymbolFile gives for a regular file that reads without error).
    FileTest finish();

  private:
    void testHeader(std::string_view head);

    std::string head_; // the first bytes, until the header is tested
    bool headerTested_ = false;
    FileTest header_{FileKind::Symbol, ""};
    FileTest schematic_{FileKind::Symbol, ""};
    // Where the scan for a schematic sheet's records stands.
    int line_ = 1;
    bool lineStart_ = true; // no byte but blanks seen on this line yet
    char letter_ = '\0';    // the line's first byte, when it may begin a sheet's record
};

/// Tells what the file at path is. The first record line decides (a
/// byte-order mark, blank lines, "K" and "|R" comment lines before it are
/// passed over, and "V" may be followed by a blank or a tab, as the import
/// takes such files too); a symbol file that holds a record of a schematic
/// sheet ("N", "J", "S", "I" or "C" at the start of a line) is a sheet.
/// Reads the file in pieces, never all of it at once; a pipe is not opened,
/// so that the test never waits for a writer.
FileTest testSymbolFile(const std::string& path);

/// Tells what a file that holds bytes is, as testSymbolFile does for the file
/// at a path, for a caller that has read the file whole already.
FileTest testSymbolText(std::string_view bytes);

/// True when testSymbolFile finds a symbol file at path.
bool isSymbolFile(const std::string& path);

} // namespace tarvex::lib
