// Resets of the module-lifetime statics kept in the lm/ sources; called by
// LM_Phapi::ModuleReset only.
#pragma once

void LmAllocatorReset();
void LmLeakRecordsReset();
void LmTextBufferReset();
