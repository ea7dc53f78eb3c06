// Utilities of the data model: pin types, vector names, settings lists, sheet size.
#pragma once

#include "UxListString.h"
#include "UxString.h"
#include "UxTypes.h"

/// Host pin types. Numbers 1 to 12 have fixed names; a text that no name
/// covers is kept, under a number of 1000 or more given on first use (the
/// same text always gets the same number), so that no pin type is lost.
enum NqPinType : int {
    NqPinTypeNone = 0,
    NqPinTypeIn = 1,      ///< "IN"
    NqPinTypeOut = 2,     ///< "OUT"
    NqPinTypeBi = 3,      ///< "BI"
    NqPinTypeTri = 4,     ///< "TRI"
    NqPinTypeOc = 5,      ///< "OC"
    NqPinTypeOe = 6,      ///< "OE"
    NqPinTypePwr = 7,     ///< "PWR"
    NqPinTypeGnd = 8,     ///< "GND"
    NqPinTypePas = 9,     ///< "PAS"
    NqPinTypeAnalog = 10, ///< "ANALOG"
    NqPinTypeNc = 11,     ///< "NC"
    NqPinTypeClk = 12,    ///< "CLK"
    NqPinTypeFirstCustom = 1000,
};

class NqUtil {
  public:
    /// The number of a pin-type text: a fixed name (ignoring letter case), an
    /// empty text 0, any other text a custom number (registered when
    /// create is true; 0 otherwise). Safe to call from several threads.
    static int getPinTypeFromText(const UxString* text, Domain domain, bool create);
    /// The text of a pin-type number into out: the fixed name, the custom
    /// text, or empty for 0 and unknown numbers.
    static void getPinTypeText(int code, UxString* out, Domain domain);

    /// Appends to out the names of the children of the settings node at path
    /// (a translation's list of texts); nothing when there is no such node.
    /// The new strings are handed to out, which should own its elements.
    /// The flag is unused.
    static void getFromGlobalData(UxListString* out, const char* path, bool unused);

    /// The host's vector names: base<left> when right is -1 (one bit), else
    /// base<left..right>. The two flags are unused: the form depends on nothing else.
    static void formatVectorBitName(UxString* out, const char* base, int left, int right,
                                    bool unused1, bool unused2);
    /// Puts name into the host's form: a low-assertion backslash written after
    /// a bit part moves in front of it (D<0>\ becomes D\<0>). out may be name.
    static void formatPinNameToDM(const UxString* name, UxString* out, void* unused);

    /// The host's default sheet, in host units: 850 by 1100 (8.5 by 11 inches).
    static void getDefaultSheetSize(int& width, int& height);
};
