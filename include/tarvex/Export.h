// Symbol visibility of the public library.
#pragma once

/// Marks what the public library exports; everything else in it stays hidden.
#if defined(TARVEX_BUILDING_PUBLIC_LIBRARY)
#define TARVEX_PUBLIC __attribute__((visibility("default")))
#else
#define TARVEX_PUBLIC
#endif
