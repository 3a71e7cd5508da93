// What every window test source includes, compiled once for the test programs that build windows.
#pragma once

#include <gtest/gtest.h>

#include "window.h"
