#pragma once
#include "FlashAlg64"
