#pragma once
#include "FlashAlg"
