#pragma once
// Enters the edit-field hook (ZR_CREATEGET) and the browse hooks (ZR_CREATETCBROWSE,
// ZR_CREATEGETDADOS, ZR_CREATESELBR) in the component factory's table and the field's
// accessibility interface in the accessibility factory. Call once before the first session starts.
void registerEntryHooks();
