#pragma once
// Enters the hooks of the panels, calendars, charts and other controls in the component factory's
// table. Call once before the first session starts.
void registerControlHooks();
