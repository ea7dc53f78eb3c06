// The whole public interface of the library.
#pragma once

#include "tarvex/Check.h"
#include "tarvex/Diagnostics.h"
#include "tarvex/Error.h"
#include "tarvex/Json.h"
#include "tarvex/KiCad.h"
#include "tarvex/Library.h"
#include "tarvex/Output.h"
#include "tarvex/Records.h"
#include "tarvex/Settings.h"
#include "tarvex/Svg.h"
#include "tarvex/Symbol.h"
#include "tarvex/Version.h"
#include "tarvex/ViewLogic.h"
