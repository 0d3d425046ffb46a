#pragma once
// Puts the printing sub-hooks into the session hook's slots (the line printer, the report printer); called once by the
// program before any session opens.
void registerPrintingHooks();
