#pragma once
// Enters the edit-field, list-box, item-frame-list and browse hooks (ZR_CREATEGET,
// ZR_CREATELISTBOX, ZR_CREATELISTBOXEX, ZR_CREATETCBROWSE, ZR_CREATEGETDADOS, ZR_CREATESELBR), the
// multi-line field (ZR_CREATEMULTIGET), the simple editor (ZR_CREATESIMPLEEDITOR) and the colour
// picker (ZR_CREATECOLORTRIANGLE) in the component factory's table and the field's and list's
// accessibility interfaces in the accessibility factory. Call once before the first session starts.
void registerEntryHooks();
