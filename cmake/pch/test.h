// What every test source includes, compiled once for the test programs without windows.
#pragma once

#include <gtest/gtest.h>

#include "std.h"
