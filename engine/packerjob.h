#pragma once

// What a job hands each of its packers at Init: the settings it runs with, its copy of the feather
// setting, its featherless lines, its own feather masks, its pass-mask planes and its interleave phase.

#include "headdata/datatransfer.h"

namespace engine {

class CPrint;

// The packer's view of `print`; it refers to the engine's members, which outlive the packers.
PackerJob PackerJobOf(CPrint& print);
// The engine's pass-mask planes as the packers read them (the current plane and row offset included).
PassMaskPlanes PassMaskPlanesOf(const CPrint& print);

} // namespace engine
