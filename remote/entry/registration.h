#pragma once
// Enters the edit-field hook (ZR_CREATEGET), the multi-line field (ZR_CREATEMULTIGET), the simple
// editor (ZR_CREATESIMPLEEDITOR) and the colour picker (ZR_CREATECOLORTRIANGLE) in the component
// factory's table and the field's accessibility interface in the accessibility factory. Call once
// before the first session starts.
void registerEntryHooks();
