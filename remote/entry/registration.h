#pragma once
// Enters the edit-field, list-box and item-frame-list hooks (ZR_CREATEGET, ZR_CREATELISTBOX,
// ZR_CREATELISTBOXEX) in the component factory's table and the field's and list's accessibility
// interfaces in the accessibility factory. Call once before the first session starts.
void registerEntryHooks();
